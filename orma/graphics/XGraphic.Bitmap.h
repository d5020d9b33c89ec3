#pragma once
// Filters for 24-bit bitmaps (QImage::Format_BGR888: blue, green, red per pixel) and the operations
// on RGBA PNG images built on them, conversions of bitmaps and icons into PNG images, and drawing
// of one image-list item.
//
// The filters give the same bytes on every processor: the blur computes each tap step as one fused
// multiply-add in single precision (exact product and sum, rounded once), on every code path.
#include "orma/platform/Color.h"
#include "orma/platform/ImageList.h"
#include "orma/platform/PngImage.h"

#include <QIcon>
#include <QImage>
#include <QRect>
#include <memory>

class QPainter;

namespace orma {

// ---- filters -----------------------------------------------------------------------------------

// Separable tent blur of fractional radius, in place. radius <= 0 or NaN: nothing happens, not even
// a format change; otherwise the bitmap becomes Format_BGR888 first. Radii above 99 blur like 99.
void BlurBitmap(QImage& bitmap, float radius);

// 3 x 3 sharpen subtracting the four diagonal neighbours (weight -amount, centre 4 * amount + 192,
// divisor 192), in place. amount <= 0: nothing happens. The bitmap must be Format_BGR888
// (std::invalid_argument otherwise).
void SharpenBitmap(QImage& bitmap, int amount);

// ---- PNG image operations ----------------------------------------------------------------------

// Makes sure the image has an alpha plane, then multiplies every alpha by opacity (limited to 0 ... 1).
void ScalePngOpacity(TPngImage& png, float opacity);
// The PNG's colours as a 24-bit bitmap: with clDefault (or clNone) the plain colour plane, with any
// other colour the PNG alpha-blended over that background.
[[nodiscard]] QImage PngToBitmap(const TPngImage& png, TColor background);
// The alpha plane as a 24-bit grey bitmap: alphas below 255 * threshold become 0 and the rest is
// stretched to 0 ... 255, optionally through a quarter-cosine curve, then scaled by factor.
[[nodiscard]] QImage PngAlphaToMask(const TPngImage& png, bool cosine, float threshold, float factor);
// Writes the blue bytes of mask (placed with its top-left at x, y) into the PNG's alpha where they
// overlap (the larger of old alpha and mask with useMax); a tint other than clNone is blended into
// the colour by the new alpha. The mask becomes Format_BGR888.
void MaskToPngAlpha(TPngImage& png, QImage& mask, int x, int y, bool useMax, TColor tint);
// SharpenBitmap on the PNG's colours, keeping its alpha.
void SharpenPng(TPngImage& png, int amount);
// Resamples the PNG to newWidth x newHeight; a side below 1 follows the aspect ratio (both below 1:
// nothing happens). useGdiPlus: high-quality smooth scaling; otherwise blur, box-average shrink and
// sharpen.
void ResizePng(TPngImage& png, int newWidth, int newHeight, bool useGdiPlus);

// ---- conversions into PNG images ---------------------------------------------------------------

// How a bitmap's transparency is given: none, the colour of its bottom-left pixel, or a fixed colour.
enum class TTransparentMode { None, Auto, Fixed };

// A copy of a PNG image.
[[nodiscard]] std::unique_ptr<TPngImage> GraphicToPng(const TPngImage& png);
// A bitmap: without transparency a PNG without alpha plane; with it, every pixel of the key colour
// becomes fully transparent.
[[nodiscard]] std::unique_ptr<TPngImage> GraphicToPng(const QImage& bitmap,
                                                      TTransparentMode mode = TTransparentMode::None,
                                                      TColor transparentColor = clDefault);
// An icon image: colours, and an alpha plane when the image has an alpha channel (a 32-bit icon); an
// image without one has no transparency and gives a PNG without alpha plane.
[[nodiscard]] std::unique_ptr<TPngImage> IconToPng(const QImage& icon);
// An icon at the given size.
[[nodiscard]] std::unique_ptr<TPngImage> IconToPng(const QIcon& icon, const QSize& size);
// Item index of the image list as a PNG image, or null for an index out of range.
[[nodiscard]] std::unique_ptr<TPngImage> ImageListItemToPng(const TImageList& images, int index);

// Every pixel of a 32-bit bitmap (Format_ARGB32) := the RGB colour with the given alpha byte.
void FillBitmap32(QImage& bitmap, TColor color, uint8_t alpha);

// Draws item index of images into rect. centre true: at its own size, centred, faded by opacity
// (0 ... 1). centre false: into the centred square of rect, by mode: 0 stretched through a 32-bit
// bitmap, 1 as PNG through a halftone stretch (a shrink averages the box each device pixel covers),
// 2 resampled with high quality and sharpened; other modes draw nothing. A null image list draws
// nothing.
void DrawImageListItem(QPainter& canvas, const TImageList* images, int index, QRect rect, bool centre,
                       uint8_t mode, float opacity);

} // namespace orma
