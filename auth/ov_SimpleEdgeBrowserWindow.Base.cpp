#include "orma/auth/ov_SimpleEdgeBrowserWindow.Base.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QWindow>

namespace orma {
namespace {

constexpr QSize DesignedClientSize{624, 441};
constexpr int DesignedFontPixelSize = 12;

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

TBrowserWindowBase::TBrowserWindowBase()
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(DesignedFontPixelSize);
    setFont(font);
    resize(DesignedClientSize);
}

void TBrowserWindowBase::CloseBrowser() {
    accept();
}

void TBrowserWindowBase::SetCaption(const QString& caption) {
    setWindowTitle(caption.isEmpty() ? ProgramWindowTitle() : caption);
}

void TBrowserWindowBase::SetOuterSize(int width, int height) {
    outerSize_ = QSize(width, height);
    FitOuterSize();
}

void TBrowserWindowBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    placing_ = true;
    Place();
}

void TBrowserWindowBase::hideEvent(QHideEvent* event) {
    placing_ = false;
    QDialog::hideEvent(event);
}

// The window system frames the window only after its first show, and tells so without an event of
// its own; once the frame is known, the outer size and the place follow it.
bool TBrowserWindowBase::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    const QEvent::Type type = event->type();
    if (placing_ &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowActivate ||
         type == QEvent::Paint) &&
        Frame() != fittedFrame_)
        Place();
    return handled;
}

QMargins TBrowserWindowBase::Frame() const {
    return windowHandle() ? windowHandle()->frameMargins() : QMargins();
}

void TBrowserWindowBase::Place() {
    FitOuterSize();
    CentreOverMainWindow();
}

void TBrowserWindowBase::FitOuterSize() {
    fittedFrame_ = Frame();
    if (!outerSize_.isEmpty())
        resize(outerSize_.shrunkBy(fittedFrame_));
}

// Placed by its inner geometry, which does not depend on what the toolkit last knew of the frame.
void TBrowserWindowBase::CentreOverMainWindow() {
    const QWidget* mainWindow = ProgramMainWindow();
    const QRect area =
        mainWindow && mainWindow != this ? mainWindow->frameGeometry() : screen()->availableGeometry();
    const QMargins frame = Frame();
    QRect outer(QPoint(), size().grownBy(frame));
    outer.moveCenter(area.center());
    setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size()));
}

} // namespace orma
