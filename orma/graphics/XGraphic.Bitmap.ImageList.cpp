/*
 * Draws one image-list item into a rectangle, either at its own size in the middle or stretched to
 * the largest centred square. DrawImageListItem picks the path: centring goes to DrawCentred, the
 * one path that applies opacity, while the stretched path lets mode choose between a plain, a
 * halftone and a resized-and-sharpened stretch. The latter two go through a PNG made from the item
 * and draw nothing when none comes back.
 */
#include "orma/graphics/XGraphic.h"

#include "orma/graphics/XGraphic.Bitmap.Detail.h"
#include "orma/graphics/XGraphic.Bitmap.h"
#include "orma/platform/DevicePixels.h"

#include <QPainter>
#include <algorithm>

namespace orma {

// ---- image-list drawing ------------------------------------------------------------------------

namespace {

using namespace BitmapDetail;

// An item larger than rect is not scaled but overhangs on both sides: width 32 in a rect of 16
// starts 8 to the left.
void DrawCentred(QPainter& canvas, const TImageList& images, int index, const QRect& rect, float opacity) {
    opacity = LimitUnit(opacity);
    const QRect item(rect.x() + (rect.width() - images.Width()) / 2,
                     rect.y() + (rect.height() - images.Height()) / 2, images.Width(), images.Height());
    if (opacity >= 0.9999f) {
        images.Draw(canvas, item.x(), item.y(), index, true);
        return;
    }
    if (auto png = ImageListItemToPng(images, index)) {
        ScalePngOpacity(*png, opacity);
        png->Draw(canvas, item);
    }
}

// The largest square centred in rect.
QRect CentredSquare(const QRect& rect) {
    int left = rect.x();
    int top = rect.y();
    int right = rect.x() + rect.width();
    int bottom = rect.y() + rect.height();
    const int rw = rect.width();
    const int rh = rect.height();
    // The longer side gives up the difference: 50 x 20 at 0, 0 moves left to 15 and right to 35.
    // An odd difference leaves its spare pixel at the right or bottom.
    if (rh < rw) {
        left += (rw - rh) / 2;
        right = left + rh;
    }
    if (rw < rh) {
        top += (rh - rw) / 2;
        bottom = top + rw;
    }
    return QRect(left, top, right - left, bottom - top);
}

void DrawStretchedBitmap32(QPainter& canvas, const TImageList& images, int index, const QRect& square) {
    QImage bitmap(images.Width(), images.Height(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it is filled before the item is painted over it.
    FillBitmap32(bitmap, clSilver, 0);
    {
        // The inner block ends this painter before bitmap is read below.
        QPainter painter(&bitmap);
        images.Draw(painter, 0, 0, index, true);
    }
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false); // colour-on-colour: plain stretch
    canvas.drawImage(square, bitmap);
}

// The halftone stretch of a PNG into rect. A shrink averages the box each device pixel covers, in
// premultiplied colours, so that transparent pixels lend the result no colour; an enlargement is
// smooth.
void DrawHalftone(QPainter& canvas, const TPngImage& png, const QRect& rect) {
    const QRect device = DeviceRect(canvas, rect);
    if (device.isEmpty())
        return;
    // Both sides must reach the PNG's size; if just one is smaller, the box filter handles the
    // whole stretch.
    if (device.width() >= png.Width() && device.height() >= png.Height()) {
        canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
        png.Draw(canvas, rect);
        return;
    }
    const QImage premultiplied = png.ToImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    DrawAtDevicePixels(canvas, device.topLeft(),
                       HalftoneStretch(premultiplied, device.width(), device.height()));
}

} // namespace

void DrawImageListItem(QPainter& canvas, const TImageList* images, int index, QRect rect, bool centre,
                       uint8_t mode, float opacity) {
    if (!images)
        return;
    if (centre) {
        DrawCentred(canvas, *images, index, rect, opacity);
        return;
    }
    const QRect square = CentredSquare(rect);
    // The stretches change render hints on the caller's canvas; the restore undoes that.
    canvas.save();
    switch (mode) {
    case 0:
        DrawStretchedBitmap32(canvas, *images, index, square);
        break;
    case 1:
        if (auto png = ImageListItemToPng(*images, index))
            DrawHalftone(canvas, *png, square);
        break;
    case 2:
        if (auto png = ImageListItemToPng(*images, index)) {
            ResizePng(*png, square.width(), square.height(), true);
            // The amount is taken after the resize, so it follows the drawn size: a width of 48
            // gives 24.
            SharpenPng(*png, png->Width() / 2);
            png->Draw(canvas, square);
        }
        break;
    // An unknown mode draws nothing.
    default:
        break;
    }
    canvas.restore();
}

} // namespace orma
