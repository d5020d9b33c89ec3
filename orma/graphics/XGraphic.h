#pragma once
// Colour arithmetic shared by the painting code, the process-wide cache of named graphics, the
// cached gloss gradient and the drop shadow.
//
// Every colour function first turns system colours into RGB (ColorToRGB), so any TColor may be
// passed. Floating point to integer conversions round half to even.
#include "orma/platform/Color.h"
#include "orma/platform/PngImage.h"
#include "orma/platform/StartupSequence.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <variant>

class QPainter;

namespace orma {

// ---- colour helpers ----------------------------------------------------------------------------

// Hue, saturation, luminance on a scale of 0 ... 240 each (hue 240 equals 0; 40 units per 60 degrees).
struct THLSColor {
    uint8_t hue = 0;
    uint8_t saturation = 0;
    uint8_t luminance = 0;
    friend bool operator==(const THLSColor&, const THLSColor&) = default;
};

[[nodiscard]] THLSColor ColorToHLS(TColor color);
// The palette-relative colour value ($02 in the high byte).
[[nodiscard]] TColor HLSToColor(const THLSColor& hls);
// Per channel A * factor + B * (1 - factor), limited to 0 ... 255; plain RGB. factor is not limited.
[[nodiscard]] TColor BlendColors(TColor a, TColor b, double factor);
// amount in -1 ... 1 (limited) moves the luminance towards black or white; 0 returns the plain RGB.
[[nodiscard]] TColor ChangeLuminance(TColor color, double amount);
// ChangeLuminance(color, -amount).
[[nodiscard]] TColor DarkenColor(TColor color, double amount);
// (red + green + blue) / 765.
[[nodiscard]] double ColorBrightness(TColor color);
// |sum of channels of a - sum of channels of b| / 765.
[[nodiscard]] double ColorDifference(TColor a, TColor b);
// The colour moved by factor towards white (when darker than threshold) or towards black.
[[nodiscard]] TColor ContrastColor(TColor color, double factor, float threshold);

// ---- graphic cache -----------------------------------------------------------------------------

// A cached graphic: a bitmap (QImage) or a PNG image.
using TGraphic = std::variant<QImage, TPngImage>;

// Process-wide dictionary of named graphics; it owns them (a replaced graphic is freed). Keys are
// exact, case-sensitive strings. On the main thread the methods run unlocked; on any other thread
// they are serialised by the graphic cache's lock. Pointers handed out stay valid until their entry
// is replaced or the cache ends.
class TGraphicCacheList {
public:
    bool TryGetValue(const QString& key, TGraphic*& graphic);
    void AddOrSetValue(const QString& key, TGraphic graphic);
    // Raises std::invalid_argument "Duplicates not allowed" when the key is present.
    void Add(const QString& key, TGraphic graphic);
    // Out value null first; true only when the key holds a graphic of that kind.
    bool TryGetPngImage(const QString& key, TPngImage*& png);
    bool TryGetBitmap(const QString& key, QImage*& bitmap);

    [[nodiscard]] int Count();

private:
    template <typename Work> decltype(auto) Locked(Work&& work);
    std::unordered_map<QString, std::unique_ptr<TGraphic>> fItems;
};

// The process's cache, or null outside its start-up and end steps.
[[nodiscard]] TGraphicCacheList* GraphicCache();
// The cache's lock (re-entrant), or null outside its start-up and end steps.
[[nodiscard]] std::recursive_mutex* GraphicCacheLock();
// True on the thread that ran the lock's start-up step (the program's main thread).
[[nodiscard]] bool IsMainThread();

// Start-up and end steps, in this order the first steps of the program's start-up sequence.
void InitializeGraphicCacheLock();
void FinalizeGraphicCacheLock();
void InitializeGraphicCache();
void FinalizeGraphicCache();
// The module's start-up and end steps, for StartModulesOnFirstUse and the program's sequence.
[[nodiscard]] std::vector<TModuleStep> GraphicsModules();

// Paints a glossy vertical gradient over rect: base colour = the painter's current brush colour,
// gloss = BlendColors(color, base, factor), strongest near the top and flat base from the middle
// down. The one-pixel-wide gradient (at most 128 rows) is kept in GraphicCache under
// "base;height" (white gloss) or "base;gloss;heightRx2". Leaves the painter with no brush.
void DrawGlossGradient(QPainter& canvas, const QRect& rect, TColor color, float factor);

// ---- drop shadow -------------------------------------------------------------------------------

// A soft shadow in a band Radius pixels wide just outside a rectangle, built from eight small RGBA
// tiles made once per parameter set (corners drawn at their size, one-pixel strips stretched).
class TDropShadow {
public:
    static constexpr int kTileCount = 8;

    TDropShadow() = default;
    ~TDropShadow() { Clear(); }
    TDropShadow(const TDropShadow&) = delete;
    TDropShadow& operator=(const TDropShadow&) = delete;

    // Frees the tiles; the next DropShadow builds them again.
    void Clear();

    [[nodiscard]] int Radius() const { return fRadius; }
    void SetRadius(int value);
    [[nodiscard]] bool CosinusFull() const { return fCosinusFull; }
    void SetCosinusFull(bool value);
    [[nodiscard]] uint8_t GlobalAlpha() const { return fGlobalAlpha; }
    void SetGlobalAlpha(uint8_t value);
    [[nodiscard]] TColor Color() const { return fColor; }
    void SetColor(TColor value);

    // Paints the shadow around destRect (right and bottom exclusive). onlyRightBottom leaves out the
    // top side, top-left corner and left side. With a background colour other than clNone each tile
    // is composed opaquely over that colour, and excludeRegion (if given) loses the painted rectangles.
    // On a device with a pixel ratio above 1 the tiles are made for Radius × ratio device pixels and
    // drawn at device pixels, so that the fall-off stays smooth instead of being stretched.
    void DropShadow(QPainter& canvas, const QRect& destRect, bool onlyRightBottom);
    void DropShadow(QPainter& canvas, const QRect& destRect, bool onlyRightBottom, TColor backGroudColor,
                    QRegion* excludeRegion);

    // Tile index (0 bottom-left corner, 1 bottom strip, 2 bottom-right, 3 right strip, 4 top-right,
    // 5 top strip, 6 top-left, 7 left strip), or null while the tiles are absent.
    [[nodiscard]] const TPngImage* Tile(int index) const;
    // The radius in pixels of the tiles that exist: Radius, or Radius × ratio after drawing on a
    // device with a pixel ratio above 1.
    [[nodiscard]] int TileRadius() const { return fTileRadius; }

private:
    // Builds all eight tiles for a shadow band `radius` pixels wide.
    void BuildShadowImages(int radius);
    [[nodiscard]] std::unique_ptr<TPngImage> MakeShadowTile(int radius, int width, int height, int offX,
                                                            int offY) const;
    [[nodiscard]] static double ShadowIntensity(int radius, int u, int v);
    void DrawShadowTile(QPainter& canvas, int index, QRect target, TColor backGroudColor,
                        QRegion* excludeRegion) const;
    // The tile stretched over the device pixels of target, composed over the background colour
    // unless that is clNone.
    void DrawShadowTileAtDevicePixels(QPainter& canvas, int index, const QRect& target,
                                      TColor backGroudColor) const;

    std::array<std::unique_ptr<TPngImage>, kTileCount> fPngArray;
    int fTileRadius = 0;
    int fRadius = 20;
    bool fCosinusFull = false;
    uint8_t fGlobalAlpha = 128;
    TColor fColor = clBlack;
};

} // namespace orma
