#pragma once
// The sign-in page in the web view, held to what a browser would do with it and no more: it opens
// web addresses (http, https) only, hands every new window (window.open, target=_blank) to the system
// browser, starts no other program for a link (mailto:, file:, an application's scheme), never accepts
// a certificate error, and reports a page that could not be loaded.
#include "orma/auth/ov_WebViewWindow.Browsing.h"

#include <QWebEnginePage>

namespace orma {

class TSignInWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit TSignInWebPage(QObject* parent);

signals:
    // The page asked for a new window on a web address; it is for the system browser.
    void NewWindowRequested(const QUrl& url);
    // A link or a redirect in another scheme was not followed.
    void LinkRefused(const QUrl& url);
    // The page could not be loaded (the view shows nothing of it).
    void LoadFailed(const orma::TLoadFailureNotice& notice);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    void TakeNewWindowRequest(QWebEngineNewWindowRequest& request);
    void TakeLoadingInfo(const QWebEngineLoadingInfo& info);
};

} // namespace orma
