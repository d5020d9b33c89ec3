#include "app/SignInButton.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace orma {
namespace {

// The identity provider's published sign-in button colours.
const QColor kField(0xFF, 0xFF, 0xFF);
const QColor kFrame(0x8C, 0x8C, 0x8C);
const QColor kText(0x5E, 0x5E, 0x5E);
const QColor kRed(0xF2, 0x50, 0x22);
const QColor kGreen(0x7F, 0xBA, 0x00);
const QColor kBlue(0x00, 0xA4, 0xEF);
const QColor kYellow(0xFF, 0xB9, 0x00);

constexpr auto kCaption = "Bei Microsoft anmelden";

// Two squares of 10 with a gap of 1, 12 from the left edge, vertically centred (design units).
void DrawMark(QPainter& painter) {
    constexpr qreal left = 12, top = 10, square = 10, step = 11;
    painter.fillRect(QRectF(left, top, square, square), kRed);
    painter.fillRect(QRectF(left + step, top, square, square), kGreen);
    painter.fillRect(QRectF(left, top + step, square, square), kBlue);
    painter.fillRect(QRectF(left + step, top + step, square, square), kYellow);
}

// The words sit between the mark and the right edge, centred in the remaining room; where the
// designed face is missing, the stand-in may be wider, so the size shrinks until the words fit.
void DrawCaption(QPainter& painter) {
    const QString caption = QString::fromUtf8(kCaption);
    const QRectF room(45, 0, kSignInPictureSize.width() - 45 - 8, kSignInPictureSize.height());
    QFont font(QStringLiteral("Segoe UI"));
    font.setWeight(QFont::DemiBold);
    for (int pixelSize = 15; pixelSize > 8; --pixelSize) {
        font.setPixelSize(pixelSize);
        if (QFontMetricsF(font).horizontalAdvance(caption) <= room.width())
            break;
    }
    painter.setFont(font);
    painter.setPen(kText);
    painter.drawText(room, Qt::AlignCenter | Qt::TextSingleLine, caption);
}

} // namespace

QImage SignInPicture(QSize size) {
    QImage image(size, QImage::Format_RGB888);
    image.fill(kField);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The frame is one device pixel at every size; everything inside scales with the picture.
    painter.setPen(kFrame);
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    painter.scale(qreal(size.width()) / kSignInPictureSize.width(),
                  qreal(size.height()) / kSignInPictureSize.height());
    DrawMark(painter);
    DrawCaption(painter);
    return image;
}

TSignInButton::TSignInButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QString::fromUtf8(kCaption));
    resize(kSignInPictureSize);
}

QSize TSignInButton::sizeHint() const {
    return kSignInPictureSize;
}

void TSignInButton::resizeEvent(QResizeEvent*) {
    picture_ = SignInPicture(size());
}

void TSignInButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TSignInButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TSignInButton::paintEvent(QPaintEvent*) {
    if (picture_.size() != size())
        picture_ = SignInPicture(size());
    QPainter painter(this);
    // Hover lightens the picture, pressing darkens it and moves it down and right by one pixel.
    if (isDown()) {
        painter.fillRect(rect(), kField);
        painter.drawImage(1, 1, picture_);
        painter.fillRect(rect(), QColor(0, 0, 0, 40));
        return;
    }
    painter.drawImage(0, 0, picture_);
    if (hovered_) {
        painter.fillRect(rect(), QColor(255, 255, 255, 70));
    }
}

} // namespace orma
