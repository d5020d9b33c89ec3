/*
 * Fills one HTML template with a heading and paragraphs; the two fixed pages are German texts
 * passed through it. No state is kept between calls, and each call returns a complete document as
 * text, which still has to be put into an HTTP answer.
 */
#include "orma/auth/ov_Custom_OAuth.HtmlPages.h"

#include <QStringList>

namespace orma {

// The template holds the outer paragraph tags and the join supplies only those between entries, so
// an empty list leaves one empty paragraph. Both texts go into a single arg call, which does not
// rescan what it has inserted: a "%2" within the heading stays as it is.
QString BrowserPage(const QString& heading, const QStringList& paragraphs) {
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width\"><title>%1 – ORMA Admin Consent</title>"
               "<style>body{font-family:\"Segoe UI\",\"Open Sans\",sans-serif;max-width:36em;"
               "margin:3em auto;padding:0 1em;color:#1f1f1f;line-height:1.5}h1{font-size:1.5em}"
               "code{background:#f0f0f0;padding:0 .25em}</style></head><body><h1>%1</h1><p>%2</p>"
               "</body></html>")
        .arg(heading, paragraphs.join(QLatin1String("</p><p>")));
}

QString SignInNoLongerCurrentPage() {
    return BrowserPage(
        QStringLiteral("Diese Anmeldung ist nicht mehr aktuell"),
        {QStringLiteral("Die Antwort gehört zu einer Anmeldung, die bereits abgeschlossen, geschlossen oder "
                        "abgebrochen wurde. ORMA Admin Consent hat sie nicht übernommen."),
         QStringLiteral("Wenn Sie die Berechtigungen erteilen möchten, klicken Sie in ORMA Admin Consent "
                        "erneut auf die Anmeldeschaltfläche. Diesen Tab können Sie schließen.")});
}

QString StartAddressUsedPage() {
    return BrowserPage(
        QStringLiteral("Diese Startadresse ist nicht mehr gültig"),
        {QStringLiteral("Jede Startadresse der Anmeldung gilt nur einmal und nur, solange die Anmeldung in "
                        "ORMA Admin Consent läuft. Diese wurde bereits verwendet oder gehört zu einer "
                        "beendeten Anmeldung."),
         QStringLiteral("Klicken Sie in ORMA Admin Consent auf „Browser erneut öffnen“ oder starten Sie die "
                        "Anmeldung neu. Diesen Tab können Sie schließen.")});
}

} // namespace orma
