#include "orma/auth/ov_WebViewWindow.h"

#include "orma/auth/ov_SignInWindow.PageStack.h"
#include "orma/auth/ov_SignInWindow.SystemBrowser.h"
#include "orma/platform/ExplainedError.h"
#include "orma/platform/Privileges.h"

#include <QCoreApplication>
#include <QFrame>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <stdexcept>

namespace orma {
namespace {

const QUrl BlankPage(QStringLiteral("about:blank"));

bool SandboxSwitchedOff() {
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return true;
    const QString flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
    return flags.contains(QLatin1String("--no-sandbox")) ||
           QCoreApplication::arguments().contains(QLatin1String("--no-sandbox"));
}

// Chromium refuses to run as root with its sandbox on and then ends the whole process; a clear
// error that the caller can show is better than a vanished program.
void CheckWebViewCanStart() {
    if (IsSuperUser() && !SandboxSwitchedOff())
        throw EExplainedError(
            QStringLiteral(
                "Das Programm läuft mit den Rechten des Administrators root; so kann das "
                "Anmeldefenster nicht geöffnet werden. Starten Sie das Programm als normaler Benutzer."),
            "The browser window cannot be opened: the web engine does not run as the root user while its "
            "sandbox is on. Run the program as a normal user.");
}

QFrame* NewLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

TWebViewWindow::TWebViewWindow() {
    CheckWebViewCanStart();
    auto* webPage = new QWidget(this);
    auto* choice = new TSystemBrowserChoice(webPage);
    EdgeBrowser_ = new QWebEngineView(webPage);
    auto* webLayout = new QVBoxLayout(webPage);
    webLayout->setContentsMargins(0, 0, 0, 0);
    webLayout->setSpacing(0);
    webLayout->addWidget(choice);
    webLayout->addWidget(NewLine(webPage));
    webLayout->addWidget(EdgeBrowser_, 1);
    pages_ = new TSignInPageStack(webPage, choice, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
    // Typing goes to the sign-in page; the choice is reached with Alt+S or the Tab key.
    setFocusProxy(EdgeBrowser_);
    // One sign-in at a time: the embedded page is left for the system browser's.
    connect(pages_, &TSignInPageStack::SystemBrowserChosen, this, &TWebViewWindow::OpenBlank);
    connect(pages_, &TSignInPageStack::Cancelled, this, &QDialog::reject);
}

TWebViewWindow::~TWebViewWindow() = default;

void TWebViewWindow::Navigate(const QString& URL) {
    pages_->Show(URL, StartAddressMaker());
    if (!URL.trimmed().isEmpty())
        EdgeBrowser_->setUrl(QUrl(URL));
    exec();
}

void TWebViewWindow::SignInEnded() {
    pages_->ShowEnded();
    OpenBlank();
}

void TWebViewWindow::done(int result) {
    FormCloseQuery();
    QDialog::done(result);
}

// The consent page must not stay loaded in a hidden window that may be shown again later.
void TWebViewWindow::FormCloseQuery() {
    OpenBlank();
}

void TWebViewWindow::OpenBlank() {
    EdgeBrowser_->setUrl(BlankPage);
}

TWebViewWindowPlugin::TWebViewWindowPlugin() {
    // Web views must be gone before the application object.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        fWarming = false;
        fWarmWindow.reset();
    });
}

std::unique_ptr<IBrowserWindow> TWebViewWindowPlugin::CreateBrowserWindow() {
    fWarming = false; // a click during the warm-up takes what is ready and makes the rest itself
    if (fWarmWindow)
        return std::move(fWarmWindow);
    return std::make_unique<TWebViewWindow>();
}

// Each step blocks the GUI thread for a while (starting the web engine most), so each gets its own
// pass of the event loop.
void TWebViewWindowPlugin::WarmUp() {
    if (fWarming || fWarmWindow)
        return;
    fWarming = true;
    WarmUpStep(&TWebViewWindowPlugin::StartWebEngine);
}

void TWebViewWindowPlugin::WarmUpStep(void (TWebViewWindowPlugin::*step)()) {
    QTimer::singleShot(0, this, [this, step] {
        if (!fWarming)
            return;
        try {
            (this->*step)();
        } catch (const std::exception&) {
            fWarming = false; // CreateBrowserWindow reports it when it is really needed
        }
    });
}

void TWebViewWindowPlugin::StartWebEngine() {
    CheckWebViewCanStart();
    QWebEngineProfile::defaultProfile();
    WarmUpStep(&TWebViewWindowPlugin::MakeWarmWindow);
}

void TWebViewWindowPlugin::MakeWarmWindow() {
    fWarmWindow = std::make_unique<TWebViewWindow>();
    WarmUpStep(&TWebViewWindowPlugin::StartWarmWindow);
}

void TWebViewWindowPlugin::StartWarmWindow() {
    fWarming = false;
    fWarmWindow->OpenBlank();
}

} // namespace orma
