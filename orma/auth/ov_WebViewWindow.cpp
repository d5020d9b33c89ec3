#include "orma/auth/ov_WebViewWindow.h"

#include "orma/auth/ov_SignInWindow.PageStack.h"
#include "orma/auth/ov_SignInWindow.SystemBrowser.h"
#include "orma/auth/ov_WebViewWindow.Notice.h"
#include "orma/auth/ov_WebViewWindow.Page.h"
#include "orma/platform/Application.h"
#include "orma/platform/DefaultBrowser.h"
#include "orma/platform/ExplainedError.h"
#include "orma/platform/Privileges.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <stdexcept>

namespace orma {
namespace {

const QUrl kBlankPage(QStringLiteral("about:blank"));
constexpr const char* kWebAccessibilityVariable = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";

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

// The web engine starts with its first profile. On Linux it exposes web content to assistive
// technology only when told so by the environment, which it reads once, as it starts; the variable is
// set for that moment only, so that the programs this one starts (the system browser) do not inherit
// it. The pages are asked for in the program's language.
void PrepareWebEngine() {
    const bool tellHere = !qEnvironmentVariableIsSet(kWebAccessibilityVariable);
    if (tellHere)
        qputenv(kWebAccessibilityVariable, "1");
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    if (tellHere)
        qunsetenv(kWebAccessibilityVariable);
    profile->setHttpAcceptLanguage(AcceptLanguage(InterfaceLocale()));
}

QFrame* NewLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

bool IsKey(const QKeyEvent& key, Qt::Key code, Qt::KeyboardModifiers modifiers) {
    return key.key() == code && (key.modifiers() & ~Qt::KeypadModifier) == modifiers;
}

} // namespace

TWebViewWindow::TWebViewWindow() {
    CheckWebViewCanStart();
    PrepareWebEngine();
    QWidget* webPage = NewWebPage();
    fPages = new TSignInPageStack(webPage, fChoice, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fPages);
    // One sign-in at a time: the embedded page is left for the system browser's.
    connect(fPages, &TSignInPageStack::SystemBrowserChosen, this, &TWebViewWindow::OpenBlank);
    connect(fPages, &TSignInPageStack::Cancelled, this, &QDialog::reject);
}

TWebViewWindow::~TWebViewWindow() = default;

// The choice of the system browser and a way to cancel, the page's origin (with a note for a link
// that was not opened), and the page, or the notice in its place.
QWidget* TWebViewWindow::NewWebPage() {
    auto* webPage = new QWidget(this);
    fChoice = new TSystemBrowserChoice(webPage);
    auto* cancel = NewDialogButton(QStringLiteral("&Abbrechen"), webPage);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    fOrigin = NewPlainLabel(QString(), webPage);
    fOrigin->setAccessibleName(QStringLiteral("Herkunft der Seite"));
    fNote = NewFocusableLabel(QString(), webPage);
    fNote->hide();
    fEdgeBrowser = new QWebEngineView(webPage);
    fPage = new TSignInWebPage(fEdgeBrowser);
    fEdgeBrowser->setPage(fPage);
    // Key events reach the page's render widget, which the view makes and replaces as it goes.
    fEdgeBrowser->installEventFilter(this);
    for (QObject* child : fEdgeBrowser->children())
        child->installEventFilter(this);
    fFailure = new TLoadFailurePanel(webPage);
    fContent = new QStackedWidget(webPage);
    fContent->addWidget(fEdgeBrowser);
    fContent->addWidget(fFailure);

    auto* bar = new QHBoxLayout;
    // The choice brings its own margins; the cancel button keeps the same distance from the edge.
    bar->setContentsMargins(0, 0, webPage->style()->pixelMetric(QStyle::PM_LayoutRightMargin), 0);
    bar->addWidget(fChoice, 1);
    bar->addWidget(cancel);
    auto* originLine = new QVBoxLayout;
    originLine->setContentsMargins(8, 4, 8, 4);
    originLine->addWidget(fOrigin);
    originLine->addWidget(fNote);
    auto* webLayout = new QVBoxLayout(webPage);
    webLayout->setContentsMargins(0, 0, 0, 0);
    webLayout->setSpacing(0);
    webLayout->addLayout(bar);
    webLayout->addWidget(NewLine(webPage));
    webLayout->addLayout(originLine);
    webLayout->addWidget(fContent, 1);

    connect(fPage, &QWebEnginePage::urlChanged, this, &TWebViewWindow::FollowPageAddress);
    connect(fPage, &QWebEnginePage::titleChanged, this, &TWebViewWindow::DescribePage);
    connect(fPage, &QWebEnginePage::loadFinished, this, [this](bool loaded) {
        if (loaded && fEdgeBrowser->focusProxy())
            AnnounceIfFocused(fEdgeBrowser->focusProxy());
    });
    connect(fPage, &TSignInWebPage::NewWindowRequested, this, &TWebViewWindow::OpenNewWindowInSystemBrowser);
    connect(fPage, &TSignInWebPage::LinkRefused, this,
            [this](const QUrl& url) { ShowNote(RefusedLinkNote(url)); });
    connect(fPage, &TSignInWebPage::LoadFailed, this, &TWebViewWindow::ShowLoadFailure);
    connect(fFailure, &TLoadFailurePanel::Retry, this, [this] {
        ShowPage();
        fEdgeBrowser->setUrl(fFailedUrl);
    });
    return webPage;
}

void TWebViewWindow::Navigate(const QString& URL) {
    fPages->Show(URL, StartAddressMaker());
    fFailedUrl.clear();
    ShowPage();
    if (!URL.trimmed().isEmpty())
        fEdgeBrowser->setUrl(QUrl(URL));
    exec();
}

void TWebViewWindow::SignInEnded() {
    fPages->ShowEnded();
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
    fEdgeBrowser->setUrl(kBlankPage);
}

// Typing goes to the sign-in page; the choice and the cancel button are reached with the Tab key or
// their mnemonics. A screen reader hears the page's title from its render widget (DescribePage).
void TWebViewWindow::ShowPage() {
    fContent->setCurrentWidget(fEdgeBrowser);
    fNote->hide();
    fEdgeBrowser->setFocus(Qt::OtherFocusReason);
}

void TWebViewWindow::ShowLoadFailure(const TLoadFailureNotice& notice) {
    fFailedUrl = notice.address;
    fOrigin->setText(UnreachedOriginLine(fFailedUrl));
    fContent->setCurrentWidget(fFailure);
    fFailure->Show(notice);
}

void TWebViewWindow::ShowNote(const QString& note) {
    fNote->setText(note);
    fNote->show();
    FocusAnnouncing(fNote, QString());
}

void TWebViewWindow::OpenNewWindowInSystemBrowser(const QUrl& url) {
    OpenInDefaultBrowser(url, this, [this, url] { ShowNote(UnopenedLinkNote(url)); });
}

void TWebViewWindow::FollowPageAddress(const QUrl& url) {
    fOrigin->setText(PageOriginLine(url));
    DescribePage();
}

// The page's render widget takes the focus for it. Its description (the accessible object the engine
// makes for it takes no name) tells a screen reader which page has come, by its title, and where it
// comes from; it is said again once the page has loaded.
void TWebViewWindow::DescribePage() {
    QWidget* renderWidget = fEdgeBrowser->focusProxy();
    if (!renderWidget)
        return;
    const QString title = fPage->title();
    const bool titled = !title.isEmpty() && !fPage->url().toString().contains(title);
    renderWidget->setAccessibleDescription(titled ? title + QStringLiteral(". ") + fOrigin->text()
                                                  : fOrigin->text());
}

bool TWebViewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fEdgeBrowser) {
        if (event->type() == QEvent::ChildAdded)
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        return TSignInWindow::eventFilter(watched, event);
    }
    // A render widget that the view made anew is named before it is read.
    if (event->type() == QEvent::FocusIn)
        DescribePage();
    if (TakeWindowKey(event))
        return true;
    return TSignInWindow::eventFilter(watched, event);
}

// The page's content takes every key it is given, before the window's shortcuts are looked at: Esc,
// and the mnemonics Alt+A (Abbrechen) and Alt+S (Im Standardbrowser anmelden), are kept from it. Its
// shortcut override is left unaccepted, so that the mnemonics run; Esc, which is no shortcut, cancels.
bool TWebViewWindow::TakeWindowKey(QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    const bool escape = IsKey(key, Qt::Key_Escape, Qt::NoModifier);
    if (!escape && !IsKey(key, Qt::Key_A, Qt::AltModifier) && !IsKey(key, Qt::Key_S, Qt::AltModifier))
        return false;
    if (escape && event->type() == QEvent::KeyPress)
        reject();
    return true;
}

TWebViewWindowPlugin::TWebViewWindowPlugin() {
    // Web views must be gone before the application object.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        warming_ = false;
        warmWindow_.reset();
    });
}

std::unique_ptr<IBrowserWindow> TWebViewWindowPlugin::CreateBrowserWindow() {
    warming_ = false; // a click during the warm-up takes what is ready and makes the rest itself
    if (warmWindow_)
        return std::move(warmWindow_);
    return std::make_unique<TWebViewWindow>();
}

// Each step blocks the GUI thread for a while (starting the web engine most), so each gets its own
// pass of the event loop.
void TWebViewWindowPlugin::WarmUp() {
    if (warming_ || warmWindow_)
        return;
    warming_ = true;
    WarmUpStep(&TWebViewWindowPlugin::StartWebEngine);
}

void TWebViewWindowPlugin::WarmUpStep(void (TWebViewWindowPlugin::*step)()) {
    QTimer::singleShot(0, this, [this, step] {
        if (!warming_)
            return;
        try {
            (this->*step)();
        } catch (const std::exception&) {
            warming_ = false; // CreateBrowserWindow reports it when it is really needed
        }
    });
}

void TWebViewWindowPlugin::StartWebEngine() {
    CheckWebViewCanStart();
    PrepareWebEngine();
    WarmUpStep(&TWebViewWindowPlugin::MakeWarmWindow);
}

void TWebViewWindowPlugin::MakeWarmWindow() {
    warmWindow_ = std::make_unique<TWebViewWindow>();
    WarmUpStep(&TWebViewWindowPlugin::StartWarmWindow);
}

void TWebViewWindowPlugin::StartWarmWindow() {
    warming_ = false;
    warmWindow_->OpenBlank();
}

} // namespace orma
