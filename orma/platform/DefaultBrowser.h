#pragma once
// Opening an address in the desktop's default browser, with word when no browser could be started.
// QDesktopServices::openUrl starts the desktop's opener (xdg-open on Linux) detached and reports only
// that the opener ran, not that it found a browser.
#include <QUrl>
#include <functional>

class QObject;

namespace orma {

// Hands url to the default browser. failed runs (on the GUI thread, while context exists) when no
// browser could be started: at once where the system knows it at once, otherwise when the opener
// gives up (xdg-open ends with an error when it finds no browser).
void OpenInDefaultBrowser(const QUrl& url, QObject* context, std::function<void()> failed);

// Replaces the system's opener (tests): it returns whether a browser was started. Empty restores it.
using TBrowserOpener = std::function<bool(const QUrl& url)>;
void SetDefaultBrowserOpener(TBrowserOpener opener);

} // namespace orma
