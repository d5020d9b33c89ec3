/*
 * Does colour arithmetic on 8-bit channels and paints a glossy gradient with it. Luminance changes
 * go through HLS and back, while blending works on the RGB channels directly. The gradient takes
 * its base colour from the painter's brush, mixes the gloss with BlendColors and stretches a
 * one-pixel-wide column over the target. Columns come from the graphic cache while it exists, so
 * repeated paints with equal colours and height skip the per-row work.
 */
#include "orma/graphics/XGraphic.h"

#include "orma/platform/Rounding.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace orma {

// ---- colour helpers ----------------------------------------------------------------------------

namespace {

uint8_t RoundByte(long double v, int limit) {
    return static_cast<uint8_t>(std::clamp<int64_t>(RoundHalfEven(v), 0, limit));
}

int ChannelSum(TColor rgb) {
    return GetRValue(rgb) + GetGValue(rgb) + GetBValue(rgb);
}

// One channel of the HLS to RGB conversion; x in degrees.
double HueValue(double m1, double m2, double x) {
    // One correction by 360 is enough: a hue byte is at most 255, or 382.5 degrees, and HLSToColor
    // shifts it by 120 at most, so x stays within -120 to 502.5.
    if (x > 360)
        x -= 360;
    if (x < 0)
        x += 360;
    if (x < 60)
        return m1 + (m2 - m1) * x / 60;
    if (x < 180)
        return m2;
    if (x < 240)
        return m1 + (m2 - m1) * (240 - x) / 60;
    return m1;
}

} // namespace

THLSColor ColorToHLS(TColor color) {
    const TColor rgb = ColorToRGB(color);
    const double r = GetRValue(rgb) / 255.0;
    const double g = GetGValue(rgb) / 255.0;
    const double b = GetBValue(rgb) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    THLSColor hls;
    hls.luminance = RoundByte(l * 240, 240);
    // Greys leave with hue and saturation 0; this also keeps delta and both saturation divisors
    // below from being zero.
    if (mx == mn)
        return hls;
    const double delta = mx - mn;
    const double s = l <= 0.5 ? delta / (mx + mn) : delta / (2 - mx - mn);
    double h = 0;
    // Later matches override earlier ones, so a tie of green and blue as maximum counts as blue.
    if (r == mx)
        h = (g - b) / delta;
    if (g == mx)
        h = 2 + (b - r) / delta;
    if (b == mx)
        h = 4 + (r - g) / delta;
    h *= 40;
    // Negative only when red is the maximum and blue exceeds green: 255, 0, 128 gives about -20,
    // stored as 220.
    if (h < 0)
        h += 240;
    hls.hue = RoundByte(h, 255);
    hls.saturation = RoundByte(s * 240, 240);
    return hls;
}

TColor HLSToColor(const THLSColor& hls) {
    const double h = hls.hue * 360.0 / 240;
    const double s = hls.saturation / 240.0;
    const double l = hls.luminance / 240.0;
    uint8_t r, g, b;
    if (s == 0) {
        r = g = b = RoundByte(l * 255, 255);
    } else {
        // m2 and m1 are the highest and lowest channel levels, with l midway. Hue 0, saturation
        // 240, luminance 120 gives m2 = 1 and m1 = 0, and the shifted hues 120, 0 and 240 then
        // yield pure red.
        const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
        const double m1 = 2 * l - m2;
        r = RoundByte(255 * HueValue(m1, m2, h + 120), 255);
        g = RoundByte(255 * HueValue(m1, m2, h), 255);
        b = RoundByte(255 * HueValue(m1, m2, h - 120), 255);
    }
    return 0x02000000 | RGBToColor(r, g, b);
}

TColor BlendColors(TColor a, TColor b, double factor) {
    const TColor ca = ColorToRGB(a);
    const TColor cb = ColorToRGB(b);
    const auto channel = [factor](uint8_t va, uint8_t vb) {
        const auto v = static_cast<float>((static_cast<long double>(vb) - va) * (1 - factor) + va);
        return ClampRound(v);
    };
    return RGBToColor(channel(GetRValue(ca), GetRValue(cb)), channel(GetGValue(ca), GetGValue(cb)),
                      channel(GetBValue(ca), GetBValue(cb)));
}

TColor ChangeLuminance(TColor color, double amount) {
    const TColor rgb = ColorToRGB(color);
    amount = std::min(std::max(amount, -1.0), 1.0);
    // Skips the HLS round trip, whose rounding could alter the colour and whose result carries $02
    // in the high byte.
    if (amount == 0)
        return rgb;
    THLSColor hls = ColorToHLS(rgb);
    int l = hls.luminance;
    // The step is a share of the distance left to black or white: from 120, -0.5 gives 60 and 0.5
    // gives 180.
    if (amount < 0)
        l -= static_cast<int>(RoundHalfEven(l * -amount));
    else
        l += static_cast<int>(RoundHalfEven((240 - l) * amount));
    hls.luminance = static_cast<uint8_t>(std::clamp(l, 0, 240));
    return HLSToColor(hls);
}

TColor DarkenColor(TColor color, double amount) {
    return ChangeLuminance(color, -amount);
}

double ColorBrightness(TColor color) {
    return ChannelSum(ColorToRGB(color)) / 765.0;
}

double ColorDifference(TColor a, TColor b) {
    return std::abs(ChannelSum(ColorToRGB(a)) - ChannelSum(ColorToRGB(b))) / 765.0;
}

TColor ContrastColor(TColor color, double factor, float threshold) {
    // A brightness equal to the threshold counts as light and moves towards black.
    const TColor target = !(threshold <= ColorBrightness(color)) ? clWhite : clBlack;
    return BlendColors(target, color, factor);
}

// ---- gloss gradient ----------------------------------------------------------------------------

namespace {

constexpr int kMaxGlossHeight = 128;

QString GlossKey(TColor base, TColor gloss, int height) {
    if (gloss == clWhite)
        return QString::asprintf("%d;%d", base, height);
    return QString::asprintf("%d;%d;%dRx2", base, gloss, height);
}

// One column: the gloss fades from the top (strongest at row 2) to the middle; the lower half is base.
QImage MakeGlossColumn(TColor base, TColor gloss, int height) {
    QImage column(1, height, QImage::Format_RGB32);
    column.fill(ToQColor(base));
    for (int i = 0; i <= height / 2; ++i) {
        // f is the weight of base: 0.25 at row 2, where the sine is 1, rising to about 0.96 at the
        // middle row of a 128-row column.
        const double f = 1 - 0.75 * std::sin(static_cast<double>(i - 2) / height * std::numbers::pi +
                                             std::numbers::pi / 2);
        column.setPixelColor(0, i, ToQColor(BlendColors(base, gloss, f)));
    }
    return column;
}

// The column from the cache, made and added on the first use. Outside the cache's lifetime (before
// its start-up step or after its end step) the column is made for this one call.
QImage CachedGlossColumn(TColor base, TColor gloss, int height) {
    TGraphicCacheList* cache = GraphicCache();
    if (!cache)
        return MakeGlossColumn(base, gloss, height);
    const QString key = GlossKey(base, gloss, height);
    QImage* column = nullptr;
    if (!cache->TryGetBitmap(key, column)) {
        // Add hands back no pointer, hence the second lookup.
        cache->Add(key, MakeGlossColumn(base, gloss, height));
        cache->TryGetBitmap(key, column);
    }
    return *column;
}

} // namespace

void DrawGlossGradient(QPainter& canvas, const QRect& rect, TColor color, float factor) {
    const TColor base = ColorToRGB(FromQColor(canvas.brush().color()));
    const int height = std::min(kMaxGlossHeight, rect.height());
    TColor gloss = clWhite;
    // Plain white at full factor needs no blend and keeps the short cache key.
    if (!(color == clWhite && factor == 1)) {
        factor = std::min(std::max(factor, 0.0f), 1.0f);
        gloss = BlendColors(ColorToRGB(color), base, factor);
    }
    if (height > 0) {
        canvas.save();
        canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
        canvas.drawImage(rect, CachedGlossColumn(base, gloss, height));
        canvas.restore();
    }
    // Set after restore so that it outlasts this call, even for an empty rect. The brush keeps its
    // colour, so a following call finds the same base.
    canvas.setBrush(QBrush(canvas.brush().color(), Qt::NoBrush));
}

} // namespace orma
