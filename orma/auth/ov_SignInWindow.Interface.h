#pragma once
// The browser window as the authenticator sees it. The window itself lives in a plugin library that
// is loaded on the first consent, so that a program using the authenticator does not load the web
// engine at start.
#include <QString>
#include <QtPlugin>
#include <functional>
#include <memory>

namespace orma {

// Makes the address that the system browser is handed instead of the authorization URI: a one-time
// start address that leads to it, so that the URI's state never stands on a command line. Each call
// makes a fresh one; empty when none can be made (no sign-in pending).
using TStartAddressMaker = std::function<QString()>;

class IBrowserWindow {
public:
    virtual ~IBrowserWindow() = default;

    // Opens URL and shows the window modally; returns when the window has closed.
    virtual void Navigate(const QString& URL) = 0;
    // Ends a running Navigate with the OK result.
    virtual void CloseBrowser() = 0;
    // The redirect has arrived: the window stops showing the sign-in (and any page the redirect
    // loads, which is written for a browser tab) while the result is reported in front of it.
    virtual void SignInEnded() {}
    virtual void SetCaption(const QString& caption) = 0;
    // Outer size in pixels, frame and title bar included.
    virtual void SetOuterSize(int width, int height) = 0;
    // Where the window gets the system browser's start address from, for the next Navigate.
    virtual void SetStartAddressMaker(TStartAddressMaker maker) = 0;
};

class IBrowserWindowFactory {
public:
    virtual ~IBrowserWindowFactory() = default;
    // Throws when the web view cannot be made at all.
    [[nodiscard]] virtual std::unique_ptr<IBrowserWindow> CreateBrowserWindow() = 0;
    // Starts the web engine and makes the next window ahead, hidden and blank (nothing is fetched),
    // so that the first consent does not wait for them; the next CreateBrowserWindow hands it out.
    // Runs in steps queued on the GUI thread, input being handled between them. A failure only ends
    // the warm-up: CreateBrowserWindow meets it again and reports it.
    virtual void WarmUp() {}
};

} // namespace orma

#define ORMA_BROWSER_WINDOW_FACTORY_IID "org.orma.IBrowserWindowFactory/2.0"
Q_DECLARE_INTERFACE(orma::IBrowserWindowFactory, ORMA_BROWSER_WINDOW_FACTORY_IID)
