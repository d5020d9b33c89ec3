#include "auth/ov_SimpleEdgeBrowserWindow.h"

#include "platform/Privileges.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <stdexcept>

namespace orma {
namespace {

constexpr QSize DesignedClientSize{624, 441};
constexpr int DesignedFontPixelSize = 12;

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
        throw std::runtime_error("The browser window cannot be opened: the web engine does not run as the "
                                 "root user while its sandbox is on. Run the program as a normal user.");
}

QWidget* MainWindow() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && !qobject_cast<QDialog*>(widget))
            return widget;
    return nullptr;
}

} // namespace

TSimpleEdgeBrowserWindow::TSimpleEdgeBrowserWindow()
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    CheckWebViewCanStart();
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(DesignedFontPixelSize);
    setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    EdgeBrowser_ = new QWebEngineView(this);
    layout->addWidget(EdgeBrowser_);
    resize(DesignedClientSize);
}

TSimpleEdgeBrowserWindow::~TSimpleEdgeBrowserWindow() = default;

void TSimpleEdgeBrowserWindow::Navigate(const QString& URL) {
    if (!URL.trimmed().isEmpty())
        EdgeBrowser_->setUrl(QUrl(URL));
    exec();
}

void TSimpleEdgeBrowserWindow::CloseBrowser() {
    accept();
}

void TSimpleEdgeBrowserWindow::SetCaption(const QString& caption) {
    setWindowTitle(caption);
}

void TSimpleEdgeBrowserWindow::SetOuterSize(int width, int height) {
    outerSize_ = QSize(width, height);
    FitOuterSize();
}

void TSimpleEdgeBrowserWindow::done(int result) {
    FormCloseQuery();
    QDialog::done(result);
}

void TSimpleEdgeBrowserWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitOuterSize();
    CentreOverMainWindow();
}

// The consent page must not stay loaded in a hidden window that may be shown again later.
void TSimpleEdgeBrowserWindow::FormCloseQuery() {
    OpenBlank();
}

void TSimpleEdgeBrowserWindow::OpenBlank() {
    EdgeBrowser_->setUrl(QUrl(QStringLiteral("about:blank")));
}

// The frame's size is known only once the window system has decorated the window.
void TSimpleEdgeBrowserWindow::FitOuterSize() {
    if (outerSize_.isEmpty())
        return;
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    resize(outerSize_ - frameExtra);
}

void TSimpleEdgeBrowserWindow::CentreOverMainWindow() {
    const QWidget* mainWindow = MainWindow();
    const QRect area =
        mainWindow && mainWindow != this ? mainWindow->frameGeometry() : screen()->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

TSimpleEdgeBrowserWindowPlugin::TSimpleEdgeBrowserWindowPlugin() {
    // Web views must be gone before the application object.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        fWarming = false;
        fWarmWindow.reset();
    });
}

std::unique_ptr<IBrowserWindow> TSimpleEdgeBrowserWindowPlugin::CreateBrowserWindow() {
    fWarming = false; // a click during the warm-up takes what is ready and makes the rest itself
    if (fWarmWindow)
        return std::move(fWarmWindow);
    return std::make_unique<TSimpleEdgeBrowserWindow>();
}

// Each step blocks the GUI thread for a while (starting the web engine most), so each gets its own
// pass of the event loop.
void TSimpleEdgeBrowserWindowPlugin::WarmUp() {
    if (fWarming || fWarmWindow)
        return;
    fWarming = true;
    WarmUpStep(&TSimpleEdgeBrowserWindowPlugin::StartWebEngine);
}

void TSimpleEdgeBrowserWindowPlugin::WarmUpStep(void (TSimpleEdgeBrowserWindowPlugin::*step)()) {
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

void TSimpleEdgeBrowserWindowPlugin::StartWebEngine() {
    CheckWebViewCanStart();
    QWebEngineProfile::defaultProfile();
    WarmUpStep(&TSimpleEdgeBrowserWindowPlugin::MakeWarmWindow);
}

void TSimpleEdgeBrowserWindowPlugin::MakeWarmWindow() {
    fWarmWindow = std::make_unique<TSimpleEdgeBrowserWindow>();
    WarmUpStep(&TSimpleEdgeBrowserWindowPlugin::StartWarmWindow);
}

void TSimpleEdgeBrowserWindowPlugin::StartWarmWindow() {
    fWarming = false;
    fWarmWindow->OpenBlank();
}

} // namespace orma
