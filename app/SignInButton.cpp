#include "app/SignInButton.h"

#include "orma/platform/DevicePixels.h"

#include <QFont>
#include <QFontMetricsF>
#include <QKeySequence>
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

// Alt+B presses the button, which stays out of the Tab chain; the B is underlined as the key's mark.
constexpr auto kCaption = "&Bei Microsoft anmelden";
constexpr auto kDescription =
    "Öffnet das Anmeldefenster von Microsoft, in dem Sie ORMA die Berechtigungen für "
    "den Mailabruf erteilen (Alt+B).";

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
    const QString shown = QString(caption).remove(QLatin1Char('&'));
    const QRectF room(45, 0, kSignInPictureSize.width() - 45 - 8, kSignInPictureSize.height());
    QFont font(QStringLiteral("Segoe UI"));
    font.setWeight(QFont::DemiBold);
    for (int pixelSize = 15; pixelSize > 8; --pixelSize) {
        font.setPixelSize(pixelSize);
        if (QFontMetricsF(font).horizontalAdvance(shown) <= room.width())
            break;
    }
    painter.setFont(font);
    painter.setPen(kText);
    painter.drawText(room, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, caption);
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
    // The text is not drawn (the picture holds it); it names the button and gives its mnemonic.
    setText(QString::fromUtf8(kCaption));
    setShortcut(QKeySequence(Qt::ALT | Qt::Key_B));
    setAccessibleDescription(QString::fromUtf8(kDescription));
    resize(kSignInPictureSize);
}

QSize TSignInButton::sizeHint() const {
    return kSignInPictureSize;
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

// The picture is made at the device pixels the button covers, so that it stays crisp at any scale.
void TSignInButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect device = DeviceRect(painter, rect());
    if (picture_.size() != device.size())
        picture_ = SignInPicture(device.size());
    // Hover lightens the picture, pressing darkens it and moves it down and right by one pixel.
    if (isDown()) {
        const QSize pixel = DeviceRect(painter, QRect(0, 0, 1, 1)).size();
        const QPoint onePixel(pixel.width(), pixel.height());
        painter.fillRect(rect(), kField);
        DrawAtDevicePixels(painter, device.topLeft() + onePixel, picture_);
        painter.fillRect(rect(), QColor(0, 0, 0, 40));
        return;
    }
    DrawAtDevicePixels(painter, device.topLeft(), picture_);
    if (hovered_) {
        painter.fillRect(rect(), QColor(255, 255, 255, 70));
    }
}

} // namespace orma
