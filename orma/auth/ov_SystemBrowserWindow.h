#pragma once
// The sign-in window for where the embedded web view cannot be used (its plugin or the web engine is
// missing, or the process runs as root with the web engine's sandbox on): it gives the reason, offers
// the system browser and then waits for the redirect like the browser window does. It needs no web engine.
#include "orma/auth/ov_SignInWindow.h"
#include "orma/platform/Application.h"

#include <functional>

namespace orma {

class TSignInPageStack;
class TSystemBrowserChoice;

class TSystemBrowserWindow : public TSignInWindow {
    Q_OBJECT
public:
    // Reason: why the browser window cannot be used, shown as it is: its text as the reason, its
    // details (the technical text) in smaller print under it.
    explicit TSystemBrowserWindow(const TErrorReport& reason);

    // Shows the offer for URL; the system browser opens only when the user takes it.
    void Navigate(const QString& URL) override;
    // The redirect has arrived: a short note while the result is reported.
    void SignInEnded() override;
    // The window holds a short text, not the sign-in page: it keeps its own compact size.
    void SetOuterSize(int width, int height) override;

private:
    TSignInPageStack* pages_ = nullptr;
    TSystemBrowserChoice* choice_ = nullptr;
    QString offerDescription_; // the heading, the reason and the offer, read with the offered button
};

// Makes the browser window from its plugin, or, where that fails, a TSystemBrowserWindow that gives
// the failure as its reason.
class TSystemBrowserFallbackFactory : public IBrowserWindowFactory {
public:
    using PluginLoader = std::function<IBrowserWindowFactory&()>;
    explicit TSystemBrowserFallbackFactory(PluginLoader loadPlugin);

    [[nodiscard]] std::unique_ptr<IBrowserWindow> CreateBrowserWindow() override;
    // Warms the plugin's web engine when the plugin loads; without it there is nothing to warm.
    void WarmUp() override;

private:
    PluginLoader loadPlugin_;
};

} // namespace orma
