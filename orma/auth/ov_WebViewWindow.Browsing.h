#pragma once
// What the web-view window's browsing follows, apart from the web engine: which addresses it opens
// itself and which it hands to the system browser, the language it asks pages for, the line that
// names where a page comes from, and what it says when a page cannot be loaded.
#include <QLocale>
#include <QString>
#include <QUrl>
#include <optional>

namespace orma {

// http or https: the only addresses the window navigates to or hands to the system browser.
[[nodiscard]] bool IsWebAddress(const QUrl& url);
// What a frame inside the page may show without leaving it (about:blank, about:srcdoc, data:, blob:),
// besides web addresses.
[[nodiscard]] bool StaysInsideThePage(const QUrl& url);
// The short note for a link in another scheme (mailto:, file:, an application's), which is not opened.
[[nodiscard]] QString RefusedLinkNote(const QUrl& url);
// The note for a web address that the system browser could not be started for.
[[nodiscard]] QString UnopenedLinkNote(const QUrl& url);

// The Accept-Language a browser set to locale sends: the locale, its language, then English
// ("de-DE,de;q=0.9,en;q=0.8").
[[nodiscard]] QString AcceptLanguage(const QLocale& locale);

// The line above the page, as a browser's address bar would show it: the host (and a port that is not
// the scheme's) and whether the connection is secure. Empty for a page that comes from nowhere.
[[nodiscard]] QString PageOriginLine(const QUrl& url);
// The same line for a page that could not be reached.
[[nodiscard]] QString UnreachedOriginLine(const QUrl& url);

// Why a page could not be loaded, as far as the administrator can act on it.
enum class TLoadFailureKind { Certificate, NameLookup, NoNetwork, Refused, Proxy, Other };

struct TLoadFailureNotice {
    TLoadFailureKind kind;
    QString heading;     // what happened
    QString explanation; // what the administrator can do
    QString details;     // the web engine's technical text, the error code and the address
    QUrl address;        // what could not be loaded
};

// The notice for a main-frame load that failed with the web engine's network error code (negative;
// Chromium's numbering) and text; nothing for what is no failure of the connection: a load that was
// stopped or replaced, or an HTTP error page that the server itself sent.
[[nodiscard]] std::optional<TLoadFailureNotice> LoadFailureNotice(int errorCode, const QString& errorText,
                                                                  const QUrl& url);

} // namespace orma
