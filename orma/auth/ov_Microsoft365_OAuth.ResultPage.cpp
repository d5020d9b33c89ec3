#include "orma/auth/ov_Microsoft365_OAuth.ResultPage.h"

#include "orma/auth/ov_Custom_OAuth.HtmlPages.h"
#include "orma/auth/ov_Microsoft365_OAuth.h"

namespace orma {
namespace {

QString Page(const QString& heading, const QString& outcome) {
    return BrowserPage(heading,
                       {outcome, QStringLiteral("Sie können diesen Tab jetzt schließen. Das Ergebnis "
                                                "zeigt Ihnen das Programm ORMA Admin Consent.")});
}

} // namespace

// Mirrors what the tool will do with the same query: an error is reported and nothing else taken, a
// consent needs "admin_consent" true and a tenant that is a tenant ID.
QString ConsentResultPage(const TRedirectQuery& query) {
    if (const auto error = query.Value(QStringLiteral("error")); error && !error->isEmpty())
        return Page(QStringLiteral("Berechtigungen nicht erteilt"),
                    QStringLiteral("Die Anmeldung wurde mit dem Fehlercode <code>%1</code> beendet.")
                        .arg(error->toHtmlEscaped()));
    const auto consent = query.Value(QStringLiteral("admin_consent"));
    const auto tenant = query.Value(QStringLiteral("tenant"));
    if (consent && ReadBoolean(*consent) == true && tenant && !IsTenantId(*tenant))
        return Page(QStringLiteral("Anmeldung fehlgeschlagen"),
                    QStringLiteral("Die Antwort enthielt keine gültige Mandanten-ID."));
    if (consent && ReadBoolean(*consent) == true && tenant)
        return Page(QStringLiteral("Berechtigungen erteilt"),
                    QStringLiteral("Die Berechtigungen für den Mailabruf durch ORMA wurden erteilt."));
    return Page(QStringLiteral("Anmeldung beendet"),
                QStringLiteral("Es wurden keine Berechtigungen erteilt."));
}

} // namespace orma
