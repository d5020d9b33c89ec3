#pragma once
// A small modal window holding nothing but a web view, in which the user signs in and consents.
#include "auth/ov_SimpleEdgeBrowserWindow.Interface.h"

#include <QDialog>
#include <QObject>
#include <QSize>

class QWebEngineView;

namespace orma {

class TSimpleEdgeBrowserWindow : public QDialog, public IBrowserWindow {
    Q_OBJECT
public:
    // Throws when the web view cannot be made (see CheckWebViewCanStart).
    TSimpleEdgeBrowserWindow();
    ~TSimpleEdgeBrowserWindow() override;

    void Navigate(const QString& URL) override;
    void CloseBrowser() override;
    void SetCaption(const QString& caption) override;
    void SetOuterSize(int width, int height) override;

    // Every close, whatever ends it (accept, reject, the close button, Esc), passes here.
    void done(int result) override;

    [[nodiscard]] QWebEngineView* EdgeBrowser() const { return EdgeBrowser_; }
    // Opens the blank page, as a close leaves the view (creating its page and renderer the first time).
    void OpenBlank();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCloseQuery();
    void FitOuterSize();
    void CentreOverMainWindow();

    QWebEngineView* EdgeBrowser_ = nullptr;
    QSize outerSize_;
};

class TSimpleEdgeBrowserWindowPlugin : public QObject, public IBrowserWindowFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ORMA_BROWSER_WINDOW_FACTORY_IID)
    Q_INTERFACES(orma::IBrowserWindowFactory)
public:
    TSimpleEdgeBrowserWindowPlugin();
    [[nodiscard]] std::unique_ptr<IBrowserWindow> CreateBrowserWindow() override;
    void WarmUp() override;

private:
    void WarmUpStep(void (TSimpleEdgeBrowserWindowPlugin::*step)());
    void StartWebEngine();
    void MakeWarmWindow();
    void StartWarmWindow();

    bool fWarming = false;
    std::unique_ptr<TSimpleEdgeBrowserWindow> fWarmWindow;
};

} // namespace orma
