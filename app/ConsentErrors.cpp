#include "app/ConsentErrors.h"

#include "orma/platform/PercentEncoding.h"

#include <QByteArray>
#include <array>
#include <utility>

namespace orma {
namespace {

// The codes of RFC 6749 §4.1.2.1 that the identity platform sends most.
const std::array<std::pair<const char*, const char*>, 6> kSentences{{
    {"access_denied", "Die Berechtigungen wurden nicht erteilt: Die Anmeldung wurde abgebrochen oder die "
                      "Zustimmung abgelehnt. Melden Sie sich erneut an und stimmen Sie zu, wenn Sie ORMA den "
                      "Mailabruf erlauben wollen."},
    {"consent_required", "Für diese Anmeldung ist die Zustimmung eines Administrators nötig. Melden Sie sich "
                         "mit einem Administratorkonto Ihrer Organisation an."},
    {"invalid_request", "Die Anmeldeanfrage wurde von Microsoft nicht angenommen. Versuchen Sie es erneut; "
                        "bleibt der Fehler, geben Sie die Details an den Support von ORMA weiter."},
    {"unauthorized_client",
     "Die Anwendung ORMA ist für diese Anmeldung nicht zugelassen. Geben Sie die Details "
     "an den Support von ORMA weiter."},
    {"server_error", "Bei Microsoft ist ein Fehler aufgetreten. Versuchen Sie es später erneut."},
    {"temporarily_unavailable",
     "Der Anmeldedienst von Microsoft ist vorübergehend nicht erreichbar. Versuchen "
     "Sie es in einigen Minuten erneut."},
}};

const char kGeneralSentence[] =
    "Die Anmeldung bei Microsoft ist mit diesem Fehler beendet worden; die "
    "Berechtigungen wurden nicht erteilt. Versuchen Sie es erneut; bleibt der Fehler, "
    "geben Sie den Fehlercode und die Details an den Support von ORMA weiter.";

QString SentenceFor(const QString& code) {
    for (const auto& [known, sentence] : kSentences)
        if (code == QLatin1String(known))
            return QString::fromUtf8(sentence);
    return QString::fromUtf8(kGeneralSentence);
}

// The description arrives as a query value: "+" stands for a blank there, "%" and two hexadecimal
// digits for a byte of UTF-8. A "%" that begins no such escape stays as it is.
QString Decoded(const QString& queryValue) {
    return QString::fromUtf8(PercentDecoded(queryValue.toUtf8(), true));
}

} // namespace

TErrorReport ConsentErrorReport(const QString& code, const QString& description) {
    return {code, SentenceFor(code), Decoded(description)};
}

} // namespace orma
