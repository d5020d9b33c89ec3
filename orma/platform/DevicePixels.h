#pragma once
// Pixel-exact images at device pixels. On a device with a pixel ratio above 1 (a screen at 150 %:
// one logical pixel covers 1.5 device pixels) an image drawn into logical coordinates is resampled,
// which smears a shadow tile or a caption. Such images are made at the device pixels their logical
// rectangle covers and drawn there unscaled.
#include <QImage>
#include <QRect>

class QPainter;

namespace orma {

// Device pixels per logical pixel of what the painter paints: the scale of its device transform,
// which holds the pixel ratio of its device, or of the image a widget is rendered into (1 for a
// plain image). A painter turned or sheared counts with its device's own ratio.
[[nodiscard]] qreal DevicePixelRatio(const QPainter& painter);

// The device pixels that painter.fillRect(logical) covers: every edge at the nearest device pixel
// edge (a half going up), so that neighbouring rectangles neither overlap nor leave a gap.
[[nodiscard]] QRect DeviceRect(const QPainter& painter, const QRect& logical);

// Draws source unscaled with its top-left at the device pixel deviceTopLeft (the image's own pixel
// ratio plays no part). A painter turned or sheared has no such pixels: the image then goes into
// the logical rectangle that the device pixels stand for.
void DrawAtDevicePixels(QPainter& painter, const QPoint& deviceTopLeft, const QImage& source);
// The same stretched over the device pixels of deviceTarget, with the painter's smoothing.
void DrawAtDevicePixels(QPainter& painter, const QRect& deviceTarget, const QImage& source);

} // namespace orma
