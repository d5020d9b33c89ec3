#include "orma/auth/ov_SignInWindow.h"

#include "orma/platform/ScreenPlacement.h"

#include <QApplication>
#include <QFont>

namespace orma {
namespace {

constexpr QSize kDesignedClientSize{624, 441};
constexpr int kDesignedFontPixelSize = 12;

} // namespace

QWidget* ProgramMainWindow() {
    if (QWidget* active = QApplication::activeWindow(); active && !qobject_cast<QDialog*>(active))
        return active;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && !qobject_cast<QDialog*>(widget))
            return widget;
    return nullptr;
}

QString ProgramWindowTitle() {
    if (const QWidget* mainWindow = ProgramMainWindow(); mainWindow && !mainWindow->windowTitle().isEmpty())
        return mainWindow->windowTitle();
    return QGuiApplication::applicationDisplayName();
}

void BringToFront(QWidget* window) {
    const bool programActive = QApplication::activeWindow() != nullptr;
    window->raise();
    window->activateWindow();
    if (!programActive)
        QApplication::alert(window);
}

TSignInWindow::TSignInWindow()
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(kDesignedFontPixelSize);
    setFont(font);
    resize(kDesignedClientSize);
}

void TSignInWindow::CloseBrowser() {
    accept();
}

void TSignInWindow::SetCaption(const QString& caption) {
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Bei Microsoft anmelden – ") + ProgramWindowTitle()
                                     : caption);
}

void TSignInWindow::SetOuterSize(int width, int height) {
    outerSize_ = QSize(width, height);
    resize(outerSize_.boundedTo(AvailableArea(ProgramMainWindow()).size()).shrunkBy(WindowFrame(*this)));
}

void TSignInWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    placing_ = true;
    Place();
}

// Whatever the window was left for (the system browser among them), the program goes on in its main
// window, which shows the result.
void TSignInWindow::hideEvent(QHideEvent* event) {
    placing_ = false;
    QDialog::hideEvent(event);
    if (QWidget* mainWindow = ProgramMainWindow(); mainWindow && mainWindow != this)
        BringToFront(mainWindow);
}

// The window system frames the window only after its first show, and tells so without an event of
// its own; once the frame is known, the outer size and the place follow it.
bool TSignInWindow::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    const QEvent::Type type = event->type();
    if (placing_ &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowActivate ||
         type == QEvent::Paint) &&
        WindowFrame(*this) != fittedFrame_)
        Place();
    return handled;
}

// The outer size asked for where the main window's screen has room for it, less where not; centred
// over the main window as far as that screen allows.
void TSignInWindow::Place() {
    fittedFrame_ = WindowFrame(*this);
    const QWidget* mainWindow = ProgramMainWindow();
    if (mainWindow == this)
        mainWindow = nullptr;
    const QRect area = AvailableArea(mainWindow ? mainWindow : this);
    const QSize wanted = outerSize_.isEmpty() ? size().grownBy(fittedFrame_) : outerSize_;
    const QPoint centre = mainWindow ? mainWindow->frameGeometry().center() : area.center();
    SetOuterGeometry(*this, PlacedInside(wanted, centre, area));
}

} // namespace orma
