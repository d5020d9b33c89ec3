/*
 * Treats a PNG image as two parts, a colour plane and an alpha plane, so that filters made for
 * 24-bit bitmaps can work on both. The alpha plane is taken out as a grey mask, handled like any
 * colour bitmap and written back. ResizePng walks the whole path: it splits the image with
 * PngToBitmap and PngAlphaToMask, resamples both halves, and joins them with MaskToPngAlpha in a
 * new image that replaces the old one. The remaining functions build PNG images from bitmaps and
 * icons, adding transparency from a key colour where asked, or fill a 32-bit bitmap.
 */
#include "orma/graphics/XGraphic.h"

#include "orma/graphics/XGraphic.Bitmap.Detail.h"
#include "orma/graphics/XGraphic.Bitmap.h"
#include "orma/platform/DevicePixels.h"
#include "orma/platform/Rounding.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

namespace orma {

namespace BitmapDetail {
namespace {

// The toolkit's halftone stretch as a box filter: each target pixel is the mean of the source area it
// covers. A span is the source pixels one target pixel covers, and the share of each.
struct TBoxSpan {
    // weights[i] belongs to source pixel first + i. The weights of a span add up to 1 apart from
    // rounding, so averaging an even area gives back its value.
    int first = 0;
    std::vector<double> weights;
    // The weighted sum of values[(first + i) * step].
    template <typename T> [[nodiscard]] double Average(const T* values, size_t step) const {
        // step is the distance between two samples in values: the channel count when averaging
        // along a row, a whole row length when averaging down a column.
        double sum = 0;
        for (size_t i = 0; i < weights.size(); ++i)
            sum += weights[i] * values[(static_cast<size_t>(first) + i) * step];
        return sum;
    }
};

// Shrinking 5 pixels to 2 gives a scale of 2.5. Target 0 covers 0 to 2.5 with weights 0.4, 0.4,
// 0.2 from pixel 0 on; target 1 covers 2.5 to 5 with 0.2, 0.4, 0.4 from pixel 2 on. When enlarging
// by a whole factor, each span is a single pixel of weight 1, so pixels are just repeated.
std::vector<TBoxSpan> BoxSpans(int sourceSize, int targetSize) {
    std::vector<TBoxSpan> spans(static_cast<size_t>(targetSize));
    const double scale = static_cast<double>(sourceSize) / targetSize;
    for (int t = 0; t < targetSize; ++t) {
        const double begin = t * scale;
        const double end = (t + 1) * scale;
        TBoxSpan& span = spans[static_cast<size_t>(t)];
        span.first = static_cast<int>(std::floor(begin));
        // A span ending exactly on a pixel border leaves out the pixel behind it. The limit to
        // sourceSize - 1 is needed because rounding can push the last end slightly past the
        // source, and ceil would then name a pixel that does not exist.
        const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(end)) - 1);
        for (int s = span.first; s <= last; ++s)
            span.weights.push_back((std::min<double>(end, s + 1) - std::max<double>(begin, s)) / scale);
    }
    return spans;
}

} // namespace

// Opacity limited to 0 ... 1; a NaN opacity counts as 0.
float LimitUnit(float value) {
    // A NaN fails the test value >= 0 and so takes the 0 branch; std::min(value, 1.0f) alone would
    // hand the NaN back.
    return value >= 0 ? std::min(value, 1.0f) : 0.0f;
}

// Works on any image of whole bytes per pixel (24-bit colour copies and masks, premultiplied 32-bit
// images), each byte a channel of its own.
QImage HalftoneStretch(const QImage& source, int width, int height) {
    const size_t channels = static_cast<size_t>(source.depth() / 8);
    const std::vector<TBoxSpan> across = BoxSpans(source.width(), width);
    const std::vector<TBoxSpan> down = BoxSpans(source.height(), height);
    const size_t rowLength = static_cast<size_t>(width) * channels;
    // The first pass narrows the rows, the second averages down the columns. The values between
    // them stay in double, so each byte is rounded once, at the end.
    std::vector<double> rows(static_cast<size_t>(source.height()) * rowLength);
    for (int y = 0; y < source.height(); ++y) {
        const uint8_t* src = source.constScanLine(y);
        double* dst = &rows[static_cast<size_t>(y) * rowLength];
        for (size_t x = 0; x < static_cast<size_t>(width); ++x)
            for (size_t c = 0; c < channels; ++c)
                dst[x * channels + c] = across[x].Average(src + c, channels);
    }
    QImage target(width, height, source.format());
    // QImage reports a failed allocation only by being null. A width or height of 0 also gives a
    // null image, but that is a valid empty result and does not throw.
    if (target.isNull() && width > 0 && height > 0)
        throw std::bad_alloc();
    for (int y = 0; y < height; ++y) {
        uint8_t* dst = target.scanLine(y);
        // j runs over the bytes of a row, not its pixels; stepping by rowLength from there meets
        // the same channel of the same column in every source row.
        for (size_t j = 0; j < rowLength; ++j)
            dst[j] = ClampRound(down[static_cast<size_t>(y)].Average(rows.data() + j, rowLength));
    }
    return target;
}

} // namespace BitmapDetail

// ---- PNG image operations ----------------------------------------------------------------------

namespace {

using namespace BitmapDetail;

// The pixels start uninitialised, so the caller must write all of them.
QImage NewBitmap24(int width, int height) {
    QImage bitmap(width, height, QImage::Format_BGR888);
    if (bitmap.isNull() && width > 0 && height > 0)
        throw std::bad_alloc();
    return bitmap;
}

// Cuts and stretches first, then bends, then scales. With threshold 0.25, alpha 63 lies below
// 63.75 and becomes 0, while alpha 128 becomes 255 - 127 / 0.75, rounded to 86. A threshold of 0
// leaves alpha as it was.
uint8_t MaskValue(uint8_t alpha, bool cosine, float threshold, float factor) {
    int g = alpha;
    // With a threshold of 1 only alpha 255 passes the first test. The second test then leaves it
    // at 255 and keeps the division by 1 - threshold away from zero.
    if (!(255.0L * threshold <= alpha))
        g = 0;
    else if (threshold < 1)
        g = 255 - ClampRound(static_cast<double>((1 - alpha / 255.0L) * 255 /
                                                 (1 - static_cast<long double>(threshold))));
    // The curve keeps 0 and 255 in place and lowers what lies between: 128 becomes 75.
    if (cosine) {
        const double curve = (1 - std::cos(g / 255.0 * std::numbers::pi / 2)) * 255;
        g = static_cast<int>(std::clamp<int64_t>(RoundHalfEven(curve), 0, 255));
    }
    if (factor != 1)
        g = ClampRound(static_cast<double>(g) * factor);
    return static_cast<uint8_t>(g);
}

// Smooth scaling may answer with a 32-bit image. The conversion restores the three bytes per pixel
// that the callers count on.
QImage SmoothStretch(const QImage& source, int width, int height) {
    return source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_BGR888);
}

// max(0, from / to - 1) worked out in extended precision and rounded to the blur's single precision
// once; single-precision steps would be an ulp off for about every other pair of sizes.
float ShrinkBlurRadius(int from, int to) {
    return static_cast<float>(std::max(0.0L, static_cast<long double>(from) / to - 1));
}

} // namespace

void ScalePngOpacity(TPngImage& png, float opacity) {
    if (!png.HasAlpha())
        png.CreateAlpha();
    opacity = LimitUnit(opacity);
    // Full opacity changes no alpha byte, yet the plane created above stays, so the image has one
    // afterwards in either case.
    if (opacity >= 1)
        return;
    for (int y = 0; y < png.Height(); ++y) {
        uint8_t* alpha = png.AlphaScanline(y);
        for (int x = 0; x < png.Width(); ++x)
            alpha[x] = static_cast<uint8_t>(
                std::clamp<int64_t>(RoundHalfEven(static_cast<double>(alpha[x]) * opacity), 0, 255));
    }
}

// The plain colour plane includes the colours stored under transparent pixels. ResizePng depends
// on this, since it carries the alpha separately and must not have it blended in as well.
QImage PngToBitmap(const TPngImage& png, TColor background) {
    if (background == clNone || background == clDefault)
        return png.ToBitmap();
    QImage canvas(png.Width(), png.Height(), QImage::Format_RGB32);
    // An empty PNG also gives a null canvas, and that one is let through.
    if (canvas.isNull() && !png.Empty())
        throw std::bad_alloc();
    canvas.fill(ToQColor(background));
    {
        // The block ends the painter before the canvas is converted.
        QPainter painter(&canvas);
        png.Draw(painter, canvas.rect());
    }
    return canvas.convertToFormat(QImage::Format_BGR888);
}

// Each grey value fills all three bytes of its pixel, so the colour filters treat a mask like any
// bitmap, and MaskToPngAlpha needs to read only one of them. With cosine false, threshold 0 and
// factor 1 the mask is an exact copy of the alpha plane.
QImage PngAlphaToMask(const TPngImage& png, bool cosine, float threshold, float factor) {
    threshold = LimitUnit(threshold);
    QImage mask = NewBitmap24(png.Width(), png.Height());
    for (int y = 0; y < png.Height(); ++y) {
        const uint8_t* alpha = png.AlphaScanline(y);
        uint8_t* dst = mask.scanLine(y);
        for (int x = 0; x < png.Width(); ++x) {
            // An image without alpha plane is opaque.
            const uint8_t g = MaskValue(alpha ? alpha[x] : 255, cosine, threshold, factor);
            std::memset(dst + kBytesPerPixel * x, g, kBytesPerPixel);
        }
    }
    return mask;
}

void MaskToPngAlpha(TPngImage& png, QImage& mask, int x, int y, bool useMax, TColor tint) {
    if (png.Empty() || mask.isNull())
        return;
    SetPixelFormat24(mask);
    // The clNone test in the loop looks at this converted value, so it relies on ColorToRGB
    // handing clNone back unchanged.
    const TColor tintRGB = ColorToRGB(tint);
    // The overlap is clipped in PNG coordinates. A mask 10 wide at x = -3 over a PNG 20 wide
    // covers columns 0 to 6, read from mask columns 3 to 9.
    const int left = std::max(0, x);
    const int right = std::min(png.Width(), x + mask.width());
    const int top = std::max(0, y);
    const int bottom = std::min(png.Height(), y + mask.height());
    for (int py = top; py < bottom; ++py) {
        uint8_t* alpha = png.AlphaScanline(py);
        // Without an alpha plane there is nothing to write to, so the row keeps its colours too,
        // even with a tint.
        if (!alpha)
            continue;
        const uint8_t* maskRow = mask.constScanLine(py - y);
        uint8_t* colour = png.Scanline(py);
        for (int px = left; px < right; ++px) {
            const uint8_t m = maskRow[kBytesPerPixel * (px - x)]; // blue byte
            const uint8_t v = useMax ? std::max(alpha[px], m) : m;
            alpha[px] = v;
            if (tintRGB == clNone)
                continue;
            uint8_t* pixel = colour + kBytesPerPixel * px;
            // Pixels are stored blue first while RGBToColor takes red first, hence the indexes 2,
            // 1, 0.
            const TColor blended = BlendColors(RGBToColor(pixel[2], pixel[1], pixel[0]), tintRGB, v / 255.0);
            pixel[0] = GetBValue(blended);
            pixel[1] = GetGValue(blended);
            pixel[2] = GetRValue(blended);
        }
    }
}

void SharpenPng(TPngImage& png, int amount) {
    // Only the colours change: the alpha the mask would write back is the alpha it was taken from.
    if (amount <= 0 || png.Empty())
        return;
    // The colour plane is changed in place. It has to be Format_BGR888, because SharpenBitmap
    // throws for other formats.
    SharpenBitmap(png.ColorPlane(), amount);
}

// The result is built in a separate image and moved into png as the last step, so an exception on
// the way leaves the old image untouched.
void ResizePng(TPngImage& png, int newWidth, int newHeight, bool useGdiPlus) {
    const int width = png.Width();
    const int height = png.Height();
    // For a 64 x 48 image, a new width of 32 with height 0 gives a height of 24. A 300 x 2 image
    // at width 50 would round to height 0 and gets 1 instead.
    if ((newWidth < 1 && newHeight < 1) || width <= 0 || height <= 0)
        return;
    // The missing side follows the aspect ratio, but never collapses to nothing.
    if (newHeight < 1)
        newHeight = std::max(1, MulDiv(height, newWidth, width));
    else if (newWidth < 1)
        newWidth = std::max(1, MulDiv(width, newHeight, height));
    QImage colour = PngToBitmap(png, clDefault);
    QImage mask = PngAlphaToMask(png, false, 0, 1);
    QImage target;
    QImage alpha;
    if (useGdiPlus) {
        target = SmoothStretch(colour, newWidth, newHeight);
        alpha = SmoothStretch(mask, newWidth, newHeight);
    } else {
        // Shrinking: blur first so the box average does not alias, sharpen afterwards. An
        // enlargement would blur with a radius of 0, which changes nothing.
        const bool shrink = width > newWidth;
        // Both radii depend on the widths alone. Going from 400 to 100, the colours blur with
        // radius 3 and the mask with 400 / 200 - 1 = 1. Down to half the width the mask radius is
        // 0 and the mask stays unblurred.
        if (shrink) {
            BlurBitmap(colour, ShrinkBlurRadius(width, newWidth));
            BlurBitmap(mask, ShrinkBlurRadius(width, 2 * newWidth));
        }
        target = HalftoneStretch(colour, newWidth, newHeight);
        // The amount is half the shrink ratio, rounded: 2 for 400 to 100, at least 1 for any
        // shrink, and capped at 10 from a ratio of 20 on. Only the colours are sharpened, not the
        // mask.
        if (shrink)
            SharpenBitmap(target, static_cast<int>(std::min<int64_t>(
                                      10, RoundHalfEven(static_cast<double>(width) / (2.0 * newWidth)))));
        alpha = HalftoneStretch(mask, newWidth, newHeight);
    }
    TPngImage result(TPngImage::COLOR_RGBALPHA, 8, newWidth, newHeight);
    result.ColorPlane() = target;
    // The larger value wins here, so the mask comes through unchanged where the new image's alpha
    // starts at 0. clNone keeps the colours untinted.
    MaskToPngAlpha(result, alpha, 0, 0, true, clNone);
    png = std::move(result);
}

// ---- conversions into PNG images ---------------------------------------------------------------

namespace {

// The colours of an image as a 24-bit bitmap (straight, not premultiplied).
QImage Bitmap24Of(const QImage& image) {
    // Premultiplied pixels hold colours already scaled by their alpha. Going through Format_ARGB32
    // divides that out before the alpha is dropped, so a half-transparent red stored as 128
    // returns to 255.
    const QImage straight = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32) : image;
    return straight.convertToFormat(QImage::Format_BGR888);
}

} // namespace

std::unique_ptr<TPngImage> GraphicToPng(const TPngImage& png) {
    return std::make_unique<TPngImage>(png);
}

// The key must match exactly; a colour one step away stays opaque. A null bitmap gives an empty
// image object, not a null pointer.
std::unique_ptr<TPngImage> GraphicToPng(const QImage& bitmap, TTransparentMode mode,
                                        TColor transparentColor) {
    auto result = std::make_unique<TPngImage>();
    const QImage working = Bitmap24Of(bitmap);
    result->Assign(working);
    if (mode == TTransparentMode::None || working.isNull())
        return result;
    // Auto takes the first pixel of the last row. That pixel matches itself, so Auto always
    // produces an alpha plane, while Fixed may find no match.
    const uint8_t* corner = working.constScanLine(working.height() - 1);
    const TColor key = mode == TTransparentMode::Fixed ? ColorToRGB(transparentColor)
                                                       : RGBToColor(corner[2], corner[1], corner[0]);
    // The alphas are gathered aside first, so that a plane is created only once a transparent
    // pixel has been found.
    std::vector<uint8_t> alpha(static_cast<size_t>(working.width()) * working.height(), 255);
    bool hasAlpha = false;
    for (int y = 0; y < working.height(); ++y) {
        const uint8_t* row = working.constScanLine(y);
        for (int x = 0; x < working.width(); ++x) {
            const uint8_t* p = row + kBytesPerPixel * x;
            if (RGBToColor(p[2], p[1], p[0]) == key) {
                alpha[static_cast<size_t>(y) * working.width() + x] = 0;
                hasAlpha = true;
            }
        }
    }
    if (!hasAlpha)
        return result;
    result->CreateAlpha();
    for (int y = 0; y < working.height(); ++y)
        std::memcpy(result->AlphaScanline(y), &alpha[static_cast<size_t>(y) * working.width()],
                    static_cast<size_t>(working.width()));
    return result;
}

std::unique_ptr<TPngImage> IconToPng(const QImage& icon) {
    // An image with an alpha channel (a 32-bit icon) brings its alpha plane; one without has no
    // transparent pixel and gets none.
    auto result = std::make_unique<TPngImage>();
    result->Assign(icon);
    return result;
}

// QIcon may hand out a pixmap smaller than size when it holds no larger one, so the PNG can be
// smaller than asked for.
std::unique_ptr<TPngImage> IconToPng(const QIcon& icon, const QSize& size) {
    return IconToPng(icon.pixmap(size).toImage());
}

std::unique_ptr<TPngImage> ImageListItemToPng(const TImageList& images, int index) {
    const QImage icon = images.Icon(index);
    // Callers must check for null here, unlike with IconToPng, which returns an image object even
    // for a null QImage.
    if (icon.isNull())
        return nullptr;
    return IconToPng(icon);
}

// The colour bytes are read directly, without ColorToRGB, so color must already be a plain RGB
// value. Format_ARGB32 is not premultiplied, which lets the colour be stored unscaled beside its
// alpha.
void FillBitmap32(QImage& bitmap, TColor color, uint8_t alpha) {
    if (bitmap.format() != QImage::Format_ARGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb value = qRgba(GetRValue(color), GetGValue(color), GetBValue(color), alpha);
    for (int y = 0; y < bitmap.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        std::fill(row, row + bitmap.width(), value);
    }
}

} // namespace orma
