/*
 * Builds the German HTML page that answers the consent redirect in the browser. The query decides
 * between three outcomes, tested in a fixed order (refused, granted, neither), and the chosen
 * heading and sentence fill one shared template. No state is read or changed besides the query
 * passed in.
 */
#include "orma/auth/ov_Microsoft365_OAuth.ResultPage.h"

#include "orma/auth/ov_Microsoft365_OAuth.h"

namespace orma {
namespace {

// One arg call replaces both markers in a single pass, so an error code that contains "%2" stays
// plain text. Nothing is escaped here; callers pass ready HTML.
QString Page(const QString& heading, const QString& outcome) {
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width\"><title>%1 – ORMA Admin Consent</title>"
               "<style>body{font-family:\"Segoe UI\",\"Open Sans\",sans-serif;max-width:36em;"
               "margin:3em auto;padding:0 1em;color:#1f1f1f;line-height:1.5}h1{font-size:1.5em}"
               "code{background:#f0f0f0;padding:0 .25em}</style></head><body><h1>%1</h1><p>%2</p>"
               "<p>Sie können diesen Tab jetzt schließen. Das Ergebnis zeigt Ihnen das Programm ORMA Admin "
               "Consent.</p>"
               "</body></html>")
        .arg(heading, outcome);
}

} // namespace

// Mirrors what the tool will do with the same query: an error is reported first, a consent needs
// "admin_consent" true and a tenant.
QString ConsentResultPage(const TRedirectQuery& query) {
    // An empty value counts as no error: "error=&admin_consent=True&tenant=x" gives the granted
    // page.
    if (const auto error = query.Value(QStringLiteral("error")); error && !error->isEmpty())
        return Page(QStringLiteral("Berechtigungen nicht erteilt"),
                    QStringLiteral("Die Anmeldung wurde mit dem Fehlercode <code>%1</code> beendet.")
                        .arg(error->toHtmlEscaped()));
    const auto consent = query.Value(QStringLiteral("admin_consent"));
    if (consent && ReadBoolean(*consent) == true && query.Value(QStringLiteral("tenant")))
        return Page(QStringLiteral("Berechtigungen erteilt"),
                    QStringLiteral("Die Berechtigungen für den Mailabruf durch ORMA wurden erteilt."));
    return Page(QStringLiteral("Anmeldung beendet"),
                QStringLiteral("Es wurden keine Berechtigungen erteilt."));
}

} // namespace orma
