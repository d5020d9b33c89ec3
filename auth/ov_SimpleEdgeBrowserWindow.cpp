#include "auth/ov_SimpleEdgeBrowserWindow.h"

#include "platform/Privileges.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QVBoxLayout>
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

std::unique_ptr<IBrowserWindow> TSimpleEdgeBrowserWindowPlugin::CreateBrowserWindow() {
    return std::make_unique<TSimpleEdgeBrowserWindow>();
}

} // namespace orma
