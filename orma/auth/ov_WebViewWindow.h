#pragma once
// A small modal window holding an embedded web view (Qt WebEngine), in which the user signs in and
// consents, with the choice to continue in the system browser instead. The window's design named it
// after the web view it was built on (Edge WebView2); TSimpleEdgeBrowserWindow is that name.
//
// Above the page a line names the host it comes from and whether the connection is secure; a page
// that cannot be loaded gives way to a German notice. Esc and Alt+A cancel and Alt+S continues in the
// system browser wherever the focus is, inside the page too.
#include "orma/auth/ov_SignInWindow.h"

#include <QObject>

class QLabel;
class QStackedWidget;
class QWebEngineView;

namespace orma {

class TLoadFailurePanel;
class TSignInPageStack;
class TSignInWebPage;
class TSystemBrowserChoice;
struct TLoadFailureNotice;

class TWebViewWindow : public TSignInWindow {
    Q_OBJECT
public:
    // Throws when the web view cannot be made (see CheckWebViewCanStart).
    TWebViewWindow();
    ~TWebViewWindow() override;

    // Shows the web view on URL, also when the last show had gone on to the system browser.
    void Navigate(const QString& URL) override;

    // Hides the web view, whatever it loads now, behind a short note.
    void SignInEnded() override;

    // Every close, whatever ends it (accept, reject, the close button, Esc), passes here.
    void done(int result) override;

    [[nodiscard]] QWebEngineView* EdgeBrowser() const { return fEdgeBrowser; }
    // Opens the blank page, as a close leaves the view (creating its page and renderer the first time).
    void OpenBlank();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] QWidget* NewWebPage();
    void FormCloseQuery();
    void ShowPage();
    void ShowLoadFailure(const TLoadFailureNotice& notice);
    void ShowNote(const QString& note);
    void OpenNewWindowInSystemBrowser(const QUrl& url);
    void FollowPageAddress(const QUrl& url);
    void DescribePage();
    // The keys that belong to the window, taken before the page's content can swallow them.
    [[nodiscard]] bool TakeWindowKey(QEvent* event);

    TSignInPageStack* fPages = nullptr;
    TSystemBrowserChoice* fChoice = nullptr;
    QLabel* fOrigin = nullptr; // the host the page comes from, and whether the connection is secure
    QLabel* fNote = nullptr;   // a link that was not opened
    QStackedWidget* fContent = nullptr;
    TLoadFailurePanel* fFailure = nullptr;
    TSignInWebPage* fPage = nullptr;
    QWebEngineView* fEdgeBrowser = nullptr;
    QUrl fFailedUrl;
};

using TSimpleEdgeBrowserWindow = TWebViewWindow;

class TWebViewWindowPlugin : public QObject, public IBrowserWindowFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ORMA_BROWSER_WINDOW_FACTORY_IID)
    Q_INTERFACES(orma::IBrowserWindowFactory)
public:
    TWebViewWindowPlugin();
    [[nodiscard]] std::unique_ptr<IBrowserWindow> CreateBrowserWindow() override;
    void WarmUp() override;

private:
    void WarmUpStep(void (TWebViewWindowPlugin::*step)());
    void StartWebEngine();
    void MakeWarmWindow();
    void StartWarmWindow();

    bool warming_ = false;
    std::unique_ptr<TWebViewWindow> warmWindow_;
};

} // namespace orma
