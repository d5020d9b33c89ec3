#include "auth/ov_SimpleEdgeBrowserWindow.Base.h"

#include <QApplication>
#include <QFont>
#include <QScreen>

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

// The window system may frame the window only after its first show; once the frame is known, the
// outer size and the place follow it.
void TBrowserWindowBase::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (placing_ && FrameExtra() != fittedFrameExtra_)
        Place();
}

void TBrowserWindowBase::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (placing_ && FrameExtra() != fittedFrameExtra_)
        Place();
}

QSize TBrowserWindowBase::FrameExtra() const {
    return frameGeometry().size() - geometry().size();
}

void TBrowserWindowBase::Place() {
    FitOuterSize();
    CentreOverMainWindow();
}

void TBrowserWindowBase::FitOuterSize() {
    fittedFrameExtra_ = FrameExtra();
    if (!outerSize_.isEmpty())
        resize(outerSize_ - fittedFrameExtra_);
}

void TBrowserWindowBase::CentreOverMainWindow() {
    const QWidget* mainWindow = ProgramMainWindow();
    const QRect area =
        mainWindow && mainWindow != this ? mainWindow->frameGeometry() : screen()->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

} // namespace orma
