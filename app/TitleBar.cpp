/*
 * Draws a window's caption strip with its close button and lets the user drag the window by the
 * strip. Both widgets ask the window whether it is active each time they paint, so no activity
 * state is stored; the strip's event filter on the window triggers the repaint when that answer
 * may have changed. A left press first offers the move to the window system, and only if that is
 * refused records a grab offset, which mouse moves use until a release clears it.
 */
#include "app/TitleBar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace orma {
namespace {

const QColor kActiveBackground(0x06, 0x47, 0x6F);
const QColor kHoverBackground(0x08, 0x62, 0x98);
const QColor kPressedBackground(0x0B, 0x8A, 0xD5);
const QColor kInactiveText(0x99, 0x99, 0x99);

bool IsWindowActive(const QWidget* widget) {
    return widget->window()->isActiveWindow();
}

} // namespace

TTitleColors TitleBarColors(bool active) {
    if (active)
        return {Qt::white, kActiveBackground};
    return {kInactiveText, Qt::white};
}

TTitleColors CaptionButtonColors(bool active, bool hover, bool pressed) {
    if (!active)
        return TitleBarColors(false);
    if (pressed)
        return {Qt::white, kPressedBackground};
    if (hover)
        return {Qt::white, kHoverBackground};
    return {Qt::white, kActiveBackground};
}

TCaptionCloseButton::TCaptionCloseButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Qt does not erase the background of an opaque widget, so paintEvent must fill the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("Schließen"));
    setAccessibleName(QStringLiteral("Schließen"));
}

void TCaptionCloseButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TCaptionCloseButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TCaptionCloseButton::paintEvent(QPaintEvent*) {
    const TTitleColors colors = CaptionButtonColors(IsWindowActive(this), hovered_, isDown());
    QPainter painter(this);
    painter.fillRect(rect(), colors.background);
    // The cross is as wide as a third of the strip, centred, drawn with a one-pixel pen.
    const int arm = height() / 6;
    // The floating-point rectangle keeps half pixels: at a height of 31 the centre lies at 15.5,
    // and an arm of 31 / 6 = 5 reaches from 10.5 to 20.5.
    const QPointF centre = QRectF(rect()).center();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.text, 1.0));
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
}

// The widget passed in must be the top-level window: eventFilter compares the watched object with
// window() and would otherwise ignore its events.
TTitleBar::TTitleBar(QWidget* window) : QWidget(window), closeButton_(new TCaptionCloseButton(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(closeButton_, &QAbstractButton::clicked, window, &QWidget::close);
    // Active and inactive windows draw the strip in different colours.
    window->installEventFilter(this);
}

void TTitleBar::SetStripHeight(int height) {
    setFixedHeight(height);
    // Integer division rounds down: a height of 31 gives a width of 46.
    closeButton_->setFixedSize(height * 3 / 2, height);
    // The button's own width has just changed, which resizeEvent does not notice, so it is put
    // back at the right edge here.
    closeButton_->move(width() - closeButton_->width(), 0);
}

void TTitleBar::paintEvent(QPaintEvent*) {
    const TTitleColors colors = TitleBarColors(IsWindowActive(this));
    QPainter painter(this);
    painter.fillRect(rect(), colors.background);
    painter.setPen(colors.text);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, window()->windowTitle());
}

void TTitleBar::resizeEvent(QResizeEvent*) {
    closeButton_->move(width() - closeButton_->width(), 0);
}

void TTitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    QWindow* handle = window()->windowHandle();
    // The window manager moves the window where it can; elsewhere the strip follows the mouse.
    if (handle && handle->startSystemMove())
        return;
    // The offset is taken from the frame's corner because move() places the frame. Grabbed at
    // (510, 310) with the frame at (500, 300), it is (10, 10); a mouse at (530, 340) then puts the
    // window at (520, 330).
    dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void TTitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (dragOffset_ && (event->buttons() & Qt::LeftButton))
        window()->move(event->globalPosition().toPoint() - *dragOffset_);
}

void TTitleBar::mouseReleaseEvent(QMouseEvent*) {
    dragOffset_.reset();
}

bool TTitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() &&
        (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowTitleChange)) {
        update();
        closeButton_->update();
    }
    // The event is only observed; the base class result lets the window handle it as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace orma
