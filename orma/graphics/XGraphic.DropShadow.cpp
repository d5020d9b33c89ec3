// The drop shadow: a soft shadow of a rectangle or region, painted from tiles made once per size and
// colour.
#include "orma/graphics/XGraphic.h"

#include "orma/platform/DevicePixels.h"
#include "orma/platform/Rounding.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace orma {

namespace {

// The tiles are cut from one imagined round spot centred at (radius, radius). The offsets say
// where in it a tile begins: bottom-left starts at (0, radius) and so shows the spot's lower left
// quarter.
struct TTileLayout {
    bool corner; // drawn at its own size; strips are stretched along their side
    bool horizontalStrip;
    int offsetX; // in units of the radius
    int offsetY;
};

// Indexed like the tiles: 0 bottom-left, 1 bottom strip, 2 bottom-right, 3 right strip, 4 top-right,
// 5 top strip, 6 top-left, 7 left strip.
constexpr std::array<TTileLayout, TDropShadow::kTileCount> kLayouts = {{
    {true, false, 0, 1},
    {false, true, 1, 1},
    {true, false, 1, 1},
    {false, false, 1, 1},
    {true, false, 1, 0},
    {false, true, 1, 0},
    {true, false, 0, 0},
    {false, false, 0, 1},
}};

// Target rectangle of a tile as (left, top, right, bottom), normalised.
QRect TileTarget(int index, const QRect& dest, int r) {
    // The right and bottom edges are exclusive, which is why they are not taken from
    // QRect::right() and bottom(). The tiles lie around dest and leave its inside unpainted: for
    // dest at (10, 20) sized 100 x 50 and r = 8, the bottom strip is (10, 70, 110, 78).
    const int l = dest.x();
    const int t = dest.y();
    const int rt = dest.x() + dest.width();
    const int b = dest.y() + dest.height();
    switch (index) {
    case 0:
        return NormalizedRect(l - r, b, l, b + r);
    case 1:
        return NormalizedRect(l, b, rt, b + r);
    case 2:
        return NormalizedRect(rt, b, rt + r, b + r);
    case 3:
        return NormalizedRect(rt, t, rt + r, b);
    case 4:
        return NormalizedRect(rt, t - r, rt + r, t);
    case 5:
        return NormalizedRect(l, t - r, rt, t);
    case 6:
        return NormalizedRect(l - r, t - r, l, t);
    default:
        return NormalizedRect(l - r, t, l, b);
    }
}

} // namespace

// Empty tiles are the sign for DropShadow to build them again, so each setter that changes their
// look ends here.
void TDropShadow::Clear() {
    for (auto& tile : fPngArray)
        tile.reset();
}

// An unchanged value returns early and keeps the finished tiles; the other setters do the same.
void TDropShadow::SetRadius(int value) {
    if (value == fRadius)
        return;
    fRadius = value;
    Clear();
}

void TDropShadow::SetCosinusFull(bool value) {
    if (value == fCosinusFull)
        return;
    fCosinusFull = value;
    Clear();
}

void TDropShadow::SetGlobalAlpha(uint8_t value) {
    if (value == fGlobalAlpha)
        return;
    fGlobalAlpha = value;
    Clear();
}

void TDropShadow::SetColor(TColor value) {
    if (value == fColor)
        return;
    fColor = value;
    Clear();
}

// Null for an index out of range, and also while no tiles are built: before the first drawing and
// after a setter has cleared them.
const TPngImage* TDropShadow::Tile(int index) const {
    if (index < 0 || index >= kTileCount)
        return nullptr;
    return fPngArray[static_cast<size_t>(index)].get();
}

// radius is the size in the pixels drawn to, which can differ from fRadius, so it is remembered
// apart. Tile 7 is made last; if building stops halfway, it stays empty and the next DropShadow
// starts over.
void TDropShadow::BuildShadowImages(int radius) {
    Clear();
    fTileRadius = radius;
    for (int i = 0; i < kTileCount; ++i) {
        const TTileLayout& layout = kLayouts[static_cast<size_t>(i)];
        // A strip is one pixel long along its side and radius pixels across it, as the shadow only
        // changes outwards.
        const int width = layout.corner || !layout.horizontalStrip ? radius : 1;
        const int height = layout.corner || layout.horizontalStrip ? radius : 1;
        fPngArray[static_cast<size_t>(i)] =
            MakeShadowTile(radius, width, height, layout.offsetX * radius, layout.offsetY * radius);
    }
}

// Falls in a straight line from 1 at the centre to 0 at the radius, and stays 0 beyond. With
// radius 10, the point (13, 14) is 5 away and gives 0.5. A radius of 0 would divide by zero, but
// MakeShadowTile then has no pixels to ask for.
double TDropShadow::ShadowIntensity(int radius, int u, int v) {
    const int du = u - radius;
    const int dv = v - radius;
    const double distance = std::sqrt(static_cast<double>(du * du + dv * dv)) / radius;
    return 1 - std::max(std::min(distance, 1.0), 0.0);
}

std::unique_ptr<TPngImage> TDropShadow::MakeShadowTile(int radius, int width, int height, int offX,
                                                       int offY) const {
    auto tile = std::make_unique<TPngImage>(TPngImage::COLOR_RGBALPHA, 8, width, height);
    tile->ColorPlane().fill(ToQColor(fColor));
    // fGlobalAlpha works in reverse: 0 gives the darkest shadow, 255 a peak of 0. The colour is
    // the same all over the tile; only the alpha shapes the shadow.
    const int peak = 255 - fGlobalAlpha;
    constexpr double pi = std::numbers::pi;
    for (int y = 0; y < height; ++y) {
        uint8_t* alpha = tile->AlphaScanline(y);
        for (int x = 0; x < width; ++x) {
            const int u = x + offX;
            const int v = y + offY;
            // The centre is set directly because the quarter-cosine formula would give peak + 1
            // there.
            if (u == radius && v == radius) {
                alpha[x] = static_cast<uint8_t>(peak);
                continue;
            }
            const double d = ShadowIntensity(radius, u, v);
            // With a peak of 200, halfway out (d = 0.5) the full curve gives 100 and the quarter
            // curve 200 - 140 = 60, so the latter fades faster near the centre.
            const int64_t value = fCosinusFull ? RoundHalfEven((std::cos(d * pi + pi) + 1) * peak / 2)
                                               : peak + RoundHalfEven(std::cos(d * pi / 2 + pi) * peak + 1);
            alpha[x] = static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
        }
    }
    return tile;
}

// The tiles must have been built, as they are used here without a check. Without a background
// colour the tile blends into what the canvas shows; with one it is first composed over that
// colour and then painted as an opaque picture.
void TDropShadow::DrawShadowTile(QPainter& canvas, int index, QRect target, TColor backGroudColor,
                                 QRegion* excludeRegion) const {
    if (DevicePixelRatio(canvas) > 1) {
        DrawShadowTileAtDevicePixels(canvas, index, target, backGroudColor);
    } else {
        const TPngImage& tile = *fPngArray[static_cast<size_t>(index)];
        if (backGroudColor == clNone) {
            tile.Draw(canvas, target);
        } else if (!target.isEmpty()) {
            QImage composed(target.size(), QImage::Format_RGB32);
            composed.fill(ToQColor(backGroudColor));
            {
                QPainter painter(&composed);
                tile.Draw(painter, composed.rect());
            }
            canvas.drawImage(target.topLeft(), composed);
        }
    }
    // Only opaque tiles cover their target completely, so only they are taken out of the region.
    // The region stays in the canvas's logical coordinates on both paths.
    if (backGroudColor != clNone && excludeRegion)
        *excludeRegion = excludeRegion->subtracted(QRegion(target));
}

void TDropShadow::DrawShadowTileAtDevicePixels(QPainter& canvas, int index, const QRect& target,
                                               TColor backGroudColor) const {
    const QRect device = DeviceRect(canvas, target);
    if (device.isEmpty())
        return;
    const bool overBackground = backGroudColor != clNone;
    // Without a background the picture needs an alpha channel to carry the shadow's transparency;
    // over a background it is opaque.
    QImage composed(device.size(),
                    overBackground ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is filled before the tile is blended in.
    composed.fill(overBackground ? ToQColor(backGroudColor) : QColor(Qt::transparent));
    {
        // Across the band the device rectangle can be a pixel off the tile's radius (13 or 14 device
        // pixels for 9 logical ones at 150 %); the plain stretch then repeats or drops one step.
        QPainter painter(&composed);
        fPngArray[static_cast<size_t>(index)]->Draw(painter, composed.rect());
    }
    DrawAtDevicePixels(canvas, device.topLeft(), composed);
}

void TDropShadow::DropShadow(QPainter& canvas, const QRect& destRect, bool onlyRightBottom) {
    DropShadow(canvas, destRect, onlyRightBottom, clNone, nullptr);
}

void TDropShadow::DropShadow(QPainter& canvas, const QRect& destRect, bool onlyRightBottom,
                             TColor backGroudColor, QRegion* excludeRegion) {
    const qreal ratio = DevicePixelRatio(canvas);
    // Tiles are built in device pixels so that their steps stay fine on a scaled canvas: a radius
    // of 9 at ratio 1.5 is 13.5 and rounds to 14. Moving to a canvas with another ratio therefore
    // rebuilds them.
    const int tileRadius =
        ratio > 1 ? static_cast<int>(RoundHalfEven(static_cast<long double>(fRadius) * ratio)) : fRadius;
    if (!fPngArray[7] || fTileRadius != tileRadius)
        BuildShadowImages(tileRadius);
    // Strips and corners are the toolkit's plain stretches: nearest neighbour, no smoothing.
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const auto draw = [&](int index) {
        // The targets use fRadius, not tileRadius: they are logical coordinates, and
        // DrawShadowTile maps them to device pixels itself.
        DrawShadowTile(canvas, index, TileTarget(index, destRect, fRadius), backGroudColor, excludeRegion);
    };
    // Leaves out the top strip, the top-left corner and the left strip. The bottom-left and
    // top-right corners are drawn either way, as the ends of the bottom and right strips.
    if (!onlyRightBottom) {
        for (int index : {5, 6, 7})
            draw(index);
    }
    for (int index : {0, 1, 2, 3, 4})
        draw(index);
    canvas.restore();
}

} // namespace orma
