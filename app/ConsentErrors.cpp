#include "app/ConsentErrors.h"

#include "orma/auth/ov_Microsoft365_OAuth.h"
#include "orma/platform/PercentEncoding.h"

#include <QByteArray>
#include <array>
#include <utility>

namespace orma {
namespace {

// The codes of RFC 6749 §4.1.2.1 that the identity platform sends most. "%1" names what to hand on:
// the code, and the details where there are any.
const std::array<std::pair<const char*, const char*>, 6> kSentences{{
    {"access_denied", "Die Berechtigungen wurden nicht erteilt: Die Anmeldung wurde abgebrochen oder die "
                      "Zustimmung verweigert. Wenn Sie ORMA den Mailabruf erlauben wollen, melden Sie sich "
                      "erneut an und stimmen Sie zu."},
    {"consent_required", "Die Berechtigungen kann nur ein Administrator erteilen. Melden Sie sich mit einem "
                         "Administratorkonto Ihrer Organisation an."},
    {"invalid_request", "Microsoft hat die Anmeldeanfrage nicht angenommen. Versuchen Sie es erneut; bleibt "
                        "der Fehler, geben Sie %1 an den Support von ORMA weiter."},
    {"unauthorized_client",
     "Die Anwendung ORMA ist für diese Anmeldung nicht zugelassen. Geben Sie %1 an den "
     "Support von ORMA weiter."},
    {"server_error", "Bei Microsoft ist ein Fehler aufgetreten. Versuchen Sie es später erneut."},
    {"temporarily_unavailable",
     "Der Anmeldedienst von Microsoft ist vorübergehend nicht erreichbar. Versuchen "
     "Sie es in einigen Minuten erneut."},
}};

const char kGeneralSentence[] =
    "Die Anmeldung bei Microsoft ist mit diesem Fehler beendet worden; die Berechtigungen wurden nicht "
    "erteilt. Versuchen Sie es erneut; bleibt der Fehler, geben Sie %1 an den Support von ORMA weiter.";

QString SentenceFor(const QString& code, bool withDetails) {
    const char* sentence = kGeneralSentence;
    for (const auto& [known, knownSentence] : kSentences)
        if (code == QLatin1String(known))
            sentence = knownSentence;
    QString text = QString::fromUtf8(sentence);
    if (text.contains(QLatin1String("%1")))
        text = text.arg(withDetails ? QStringLiteral("den Fehlercode und die Details")
                                    : QStringLiteral("den Fehlercode"));
    return text;
}

// The description arrives as a query value: "+" stands for a blank there, "%" and two hexadecimal
// digits for a byte of UTF-8. A "%" that begins no such escape stays as it is.
QString Decoded(const QString& queryValue) {
    return QString::fromUtf8(PercentDecoded(queryValue.toUtf8(), true));
}

} // namespace

TErrorReport ConsentErrorReport(const QString& code, const QString& description) {
    // The program's own message says all there is: it carries no code to explain and no details.
    if (code == NoValidTenantIdMessage())
        return {code, {}, {}};
    const QString details = Decoded(description);
    return {code, SentenceFor(code, !details.isEmpty()), details};
}

} // namespace orma
