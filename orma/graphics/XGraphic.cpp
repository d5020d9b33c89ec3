#include "orma/graphics/XGraphic.h"

#include "orma/platform/DevicePixels.h"
#include "orma/platform/Rounding.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <thread>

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
    if (amount == 0)
        return rgb;
    THLSColor hls = ColorToHLS(rgb);
    int l = hls.luminance;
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
    const TColor target = !(threshold <= ColorBrightness(color)) ? clWhite : clBlack;
    return BlendColors(target, color, factor);
}

// ---- graphic cache -----------------------------------------------------------------------------

namespace {

std::unique_ptr<std::recursive_mutex> gCacheLock;
std::unique_ptr<TGraphicCacheList> gCache;
std::thread::id gMainThread;

// Empties the variable before the object goes, so late users find it empty.
template <typename T> void Release(std::unique_ptr<T>& variable) {
    std::unique_ptr<T> object = std::move(variable);
    object.reset();
}

} // namespace

template <typename Work> decltype(auto) TGraphicCacheList::Locked(Work&& work) {
    std::recursive_mutex* lock = GraphicCacheLock();
    if (IsMainThread() || !lock)
        return work();
    std::lock_guard guard(*lock);
    return work();
}

bool TGraphicCacheList::TryGetValue(const QString& key, TGraphic*& graphic) {
    return Locked([&] {
        const auto it = items_.find(key);
        graphic = it == items_.end() ? nullptr : it->second.get();
        return graphic != nullptr;
    });
}

void TGraphicCacheList::AddOrSetValue(const QString& key, TGraphic graphic) {
    Locked([&] { items_[key] = std::make_unique<TGraphic>(std::move(graphic)); });
}

void TGraphicCacheList::Add(const QString& key, TGraphic graphic) {
    Locked([&] {
        if (items_.contains(key))
            throw std::invalid_argument("Duplicates not allowed");
        items_.emplace(key, std::make_unique<TGraphic>(std::move(graphic)));
    });
}

bool TGraphicCacheList::TryGetPngImage(const QString& key, TPngImage*& png) {
    png = nullptr;
    TGraphic* graphic = nullptr;
    if (TryGetValue(key, graphic))
        png = std::get_if<TPngImage>(graphic);
    return png != nullptr;
}

bool TGraphicCacheList::TryGetBitmap(const QString& key, QImage*& bitmap) {
    bitmap = nullptr;
    TGraphic* graphic = nullptr;
    if (TryGetValue(key, graphic))
        bitmap = std::get_if<QImage>(graphic);
    return bitmap != nullptr;
}

int TGraphicCacheList::Count() {
    return Locked([&] { return static_cast<int>(items_.size()); });
}

TGraphicCacheList* GraphicCache() {
    if (!gCache)
        StartModulesOnFirstUse(GraphicsModules());
    return gCache.get();
}

std::recursive_mutex* GraphicCacheLock() {
    if (!gCacheLock)
        StartModulesOnFirstUse(GraphicsModules());
    return gCacheLock.get();
}

bool IsMainThread() {
    return std::this_thread::get_id() == gMainThread;
}

void InitializeGraphicCacheLock() {
    gMainThread = std::this_thread::get_id();
    gCacheLock = std::make_unique<std::recursive_mutex>();
}

void FinalizeGraphicCacheLock() {
    Release(gCacheLock);
}

void InitializeGraphicCache() {
    gCache = std::make_unique<TGraphicCacheList>();
}

void FinalizeGraphicCache() {
    Release(gCache);
}

std::vector<TModuleStep> GraphicsModules() {
    return {
        {QStringLiteral("GraphicCacheLock"), InitializeGraphicCacheLock, FinalizeGraphicCacheLock},
        {QStringLiteral("GraphicCache"), InitializeGraphicCache, FinalizeGraphicCache},
    };
}

// ---- gloss gradient ----------------------------------------------------------------------------

namespace {

constexpr int MaxGlossHeight = 128;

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
        cache->Add(key, MakeGlossColumn(base, gloss, height));
        cache->TryGetBitmap(key, column);
    }
    return *column;
}

} // namespace

void DrawGlossGradient(QPainter& canvas, const QRect& rect, TColor color, float factor) {
    const TColor base = ColorToRGB(FromQColor(canvas.brush().color()));
    const int height = std::min(MaxGlossHeight, rect.height());
    TColor gloss = clWhite;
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
    canvas.setBrush(QBrush(canvas.brush().color(), Qt::NoBrush));
}

// ---- drop shadow -------------------------------------------------------------------------------

namespace {

struct TileLayout {
    bool corner; // drawn at its own size; strips are stretched along their side
    bool horizontalStrip;
    int offsetX; // in units of the radius
    int offsetY;
};

// Indexed like the tiles: 0 bottom-left, 1 bottom strip, 2 bottom-right, 3 right strip, 4 top-right,
// 5 top strip, 6 top-left, 7 left strip.
constexpr std::array<TileLayout, TDropShadow::TileCount> Layouts = {{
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

void TDropShadow::Clear() {
    for (auto& tile : fPngArray)
        tile.reset();
}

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

const TPngImage* TDropShadow::Tile(int index) const {
    if (index < 0 || index >= TileCount)
        return nullptr;
    return fPngArray[static_cast<size_t>(index)].get();
}

void TDropShadow::BuildShadowImages(int radius) {
    Clear();
    fTileRadius = radius;
    for (int i = 0; i < TileCount; ++i) {
        const TileLayout& layout = Layouts[static_cast<size_t>(i)];
        const int width = layout.corner || !layout.horizontalStrip ? radius : 1;
        const int height = layout.corner || layout.horizontalStrip ? radius : 1;
        fPngArray[static_cast<size_t>(i)] =
            MakeShadowTile(radius, width, height, layout.offsetX * radius, layout.offsetY * radius);
    }
}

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
    const int peak = 255 - fGlobalAlpha;
    constexpr double pi = std::numbers::pi;
    for (int y = 0; y < height; ++y) {
        uint8_t* alpha = tile->AlphaScanline(y);
        for (int x = 0; x < width; ++x) {
            const int u = x + offX;
            const int v = y + offY;
            if (u == radius && v == radius) {
                alpha[x] = static_cast<uint8_t>(peak);
                continue;
            }
            const double d = ShadowIntensity(radius, u, v);
            const int64_t value = fCosinusFull ? RoundHalfEven((std::cos(d * pi + pi) + 1) * peak / 2)
                                               : peak + RoundHalfEven(std::cos(d * pi / 2 + pi) * peak + 1);
            alpha[x] = static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
        }
    }
    return tile;
}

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
    if (backGroudColor != clNone && excludeRegion)
        *excludeRegion = excludeRegion->subtracted(QRegion(target));
}

void TDropShadow::DrawShadowTileAtDevicePixels(QPainter& canvas, int index, const QRect& target,
                                               TColor backGroudColor) const {
    const QRect device = DeviceRect(canvas, target);
    if (device.isEmpty())
        return;
    const bool overBackground = backGroudColor != clNone;
    QImage composed(device.size(),
                    overBackground ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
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
    const int tileRadius =
        ratio > 1 ? static_cast<int>(RoundHalfEven(static_cast<long double>(fRadius) * ratio)) : fRadius;
    if (!fPngArray[7] || fTileRadius != tileRadius)
        BuildShadowImages(tileRadius);
    // Strips and corners are the toolkit's plain stretches: nearest neighbour, no smoothing.
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const auto draw = [&](int index) {
        DrawShadowTile(canvas, index, TileTarget(index, destRect, fRadius), backGroudColor, excludeRegion);
    };
    if (!onlyRightBottom) {
        for (int index : {5, 6, 7})
            draw(index);
    }
    for (int index : {0, 1, 2, 3, 4})
        draw(index);
    canvas.restore();
}

} // namespace orma
