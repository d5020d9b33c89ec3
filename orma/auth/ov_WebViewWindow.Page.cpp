#include "orma/auth/ov_WebViewWindow.Page.h"

#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>

namespace orma {

TSignInWebPage::TSignInWebPage(QObject* parent) : QWebEnginePage(parent) {
    // The window says in German what went wrong; the engine's own page is English.
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(this, &QWebEnginePage::newWindowRequested, this, &TSignInWebPage::TakeNewWindowRequest);
    connect(this, &QWebEnginePage::loadingChanged, this, &TSignInWebPage::TakeLoadingInfo);
    // A certificate the system does not trust is what a TLS-inspecting proxy or an attacker shows alike.
    connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
        QWebEngineCertificateError refused(error);
        refused.rejectCertificate();
    });
}

// The window's own loads (the authorization URI, the blank page a close leaves) are typed; whatever the
// page asks for must be a web address, or content that stays inside one of its frames.
bool TSignInWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (IsWebAddress(url) || type == NavigationTypeTyped || (!isMainFrame && StaysInsideThePage(url)))
        return true;
    emit LinkRefused(url);
    return false;
}

// The sign-in page stays; a page for a new window is opened only by the system browser.
void TSignInWebPage::TakeNewWindowRequest(QWebEngineNewWindowRequest& request) {
    const QUrl url = request.requestedUrl();
    // An empty window that a script would fill in afterwards gets nothing to fill.
    if (url.isEmpty() || url == QUrl(QStringLiteral("about:blank")))
        return;
    if (IsWebAddress(url))
        emit NewWindowRequested(url);
    else
        emit LinkRefused(url);
}

void TSignInWebPage::TakeLoadingInfo(const QWebEngineLoadingInfo& info) {
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    if (const auto notice = LoadFailureNotice(info.errorCode(), info.errorString(), info.url()))
        emit LoadFailed(*notice);
}

} // namespace orma
