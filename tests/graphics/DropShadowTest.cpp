#include "orma/graphics/XGraphic.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace orma {
namespace {

// The alpha bytes of a one-pixel strip, ordered from the shadowed rectangle outward.
std::vector<int> StripFromRectangle(const TPngImage& tile, bool outwardIsIncreasing) {
    std::vector<int> values;
    const bool vertical = tile.Width() == 1;
    const int length = vertical ? tile.Height() : tile.Width();
    for (int i = 0; i < length; ++i) {
        const int at = outwardIsIncreasing ? i : length - 1 - i;
        values.push_back(vertical ? tile.AlphaScanline(at)[0] : tile.AlphaScanline(0)[at]);
    }
    return values;
}

const TDropShadow& Built(TDropShadow& shadow) {
    QImage canvas(100, 100, QImage::Format_RGB32);
    QPainter painter(&canvas);
    shadow.DropShadow(painter, QRect(30, 30, 20, 20), false);
    return shadow;
}

TEST(DropShadow, QuarterCosineStripsWithDefaults) {
    TDropShadow shadow;
    Built(shadow);
    const std::vector<int> bottom = {127, 118, 108, 98, 89, 79, 70, 62, 53, 46,
                                     38,  31,  25,  20, 15, 11, 7,  5,  3,  1};
    const std::vector<int> top = {118, 108, 98, 89, 79, 70, 62, 53, 46, 38,
                                  31,  25,  20, 15, 11, 7,  5,  3,  1,  1};
    EXPECT_EQ(StripFromRectangle(*shadow.Tile(1), true), bottom);
    EXPECT_EQ(StripFromRectangle(*shadow.Tile(3), true), bottom); // right strip
    EXPECT_EQ(StripFromRectangle(*shadow.Tile(5), false), top);
    EXPECT_EQ(StripFromRectangle(*shadow.Tile(7), false), top); // left strip
    EXPECT_EQ(shadow.Tile(0)->Width(), 20);
    EXPECT_EQ(shadow.Tile(0)->Height(), 20);
}

TEST(DropShadow, FullCosineStrips) {
    TDropShadow shadow;
    shadow.SetCosinusFull(true);
    Built(shadow);
    const std::vector<int> bottom = StripFromRectangle(*shadow.Tile(1), true);
    EXPECT_EQ(std::vector<int>(bottom.begin(), bottom.begin() + 5),
              (std::vector<int>{127, 126, 124, 120, 115}));
    EXPECT_EQ(std::vector<int>(bottom.end() - 3, bottom.end()), (std::vector<int>{7, 3, 1}));
    EXPECT_EQ(StripFromRectangle(*shadow.Tile(5), false).back(), 0);
}

TEST(DropShadow, RadiusNineGlobalAlphaNinetySix) {
    TDropShadow shadow;
    shadow.SetRadius(9);
    shadow.SetGlobalAlpha(96);
    Built(shadow);
    const std::vector<int> bottom = StripFromRectangle(*shadow.Tile(1), true);
    ASSERT_EQ(bottom.size(), 9u);
    EXPECT_EQ(std::vector<int>(bottom.begin(), bottom.begin() + 3), (std::vector<int>{159, 132, 106}));
    EXPECT_EQ(std::vector<int>(bottom.end() - 5, bottom.end()), (std::vector<int>{58, 38, 22, 11, 3}));
}

TEST(DropShadow, GlobalAlphaZeroPeaksAt255) {
    for (bool cosinusFull : {false, true}) {
        TDropShadow shadow;
        shadow.SetGlobalAlpha(0);
        shadow.SetCosinusFull(cosinusFull);
        Built(shadow);
        EXPECT_EQ(shadow.Tile(1)->AlphaScanline(0)[0], 255);
        EXPECT_EQ(shadow.Tile(2)->AlphaScanline(0)[0], 255); // corner next to the rectangle's corner
    }
}

TEST(DropShadow, TilesKeptForEqualValuesRebuiltForNewOnes) {
    TDropShadow shadow;
    Built(shadow);
    const TPngImage* tile = shadow.Tile(7);
    shadow.SetRadius(20);
    shadow.SetCosinusFull(false);
    shadow.SetGlobalAlpha(128);
    shadow.SetColor(clBlack);
    EXPECT_EQ(shadow.Tile(7), tile);
    shadow.SetColor(clRed);
    EXPECT_EQ(shadow.Tile(7), nullptr);
    Built(shadow);
    ASSERT_NE(shadow.Tile(7), nullptr);
    EXPECT_EQ(shadow.Tile(7)->ColorPlane().pixelColor(0, 0), QColor(Qt::red));
}

// The rectangles that lose the shadow's pixels, as a region, for a shadow over a background colour.
QRegion PaintedRegion(const QRect& dest, bool onlyRightBottom) {
    TDropShadow shadow;
    shadow.SetRadius(5);
    QImage canvas(60, 60, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    QRegion region(canvas.rect());
    shadow.DropShadow(painter, dest, onlyRightBottom, clWhite, &region);
    return QRegion(canvas.rect()).subtracted(region);
}

TEST(DropShadow, RegionLosesExactlyTheDrawnTargets) {
    const QRect dest(20, 20, 10, 8);
    QRegion all;
    for (const QRect& r :
         {QRect(15, 28, 5, 5), QRect(20, 28, 10, 5), QRect(30, 28, 5, 5), QRect(30, 20, 5, 8),
          QRect(30, 15, 5, 5), QRect(20, 15, 10, 5), QRect(15, 15, 5, 5), QRect(15, 20, 5, 8)})
        all += r;
    EXPECT_EQ(PaintedRegion(dest, false), all);
    EXPECT_EQ(PaintedRegion(dest, true),
              all.subtracted(QRegion(15, 15, 15, 5)).subtracted(QRegion(15, 20, 5, 8)));
}

TEST(DropShadow, WithoutBackgroundRegionStaysAndCanvasIsBlended) {
    TDropShadow shadow;
    shadow.SetRadius(5);
    QImage canvas(60, 60, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QRegion region(canvas.rect());
    {
        QPainter painter(&canvas);
        shadow.DropShadow(painter, QRect(20, 20, 10, 8), true, clNone, &region);
    }
    EXPECT_EQ(region, QRegion(canvas.rect()));
    EXPECT_LT(canvas.pixelColor(25, 28).red(), 255);         // just below the rectangle: shadow
    EXPECT_EQ(canvas.pixelColor(25, 19), QColor(Qt::white)); // above: nothing with onlyRightBottom
    EXPECT_EQ(canvas.pixelColor(25, 24), QColor(Qt::white)); // inside: never painted
}

TEST(DropShadow, ZeroWidthGetsCornersButNoHorizontalStrips) {
    const QRegion painted = PaintedRegion(QRect(20, 20, 0, 8), false);
    EXPECT_TRUE(painted.contains(QRect(15, 28, 5, 5))); // bottom-left corner
    EXPECT_TRUE(painted.contains(QRect(20, 28, 5, 5))); // bottom-right corner, at the same x
    EXPECT_TRUE(painted.contains(QRect(20, 20, 5, 8))); // right strip
    EXPECT_FALSE(painted.contains(QPoint(20, 33)));     // nothing below the corners
}

// The standard collapse style's shadow (radius 9) on a device with a pixel ratio above 1: painted
// over the background into a region whose rest is then filled, as the style paints.
struct TRatioCase {
    qreal ratio;
    int tileRadius; // 9 logical pixels in device pixels
};

TEST(DropShadow, AtDevicePixelRatiosTheFallOffIsSmoothAndMeetsTheRest) {
    const QRect dest(10, 10, 40, 30);
    for (const TRatioCase& c : {TRatioCase{1.5, 14}, TRatioCase{2, 18}, TRatioCase{1.25, 11}}) {
        SCOPED_TRACE(c.ratio);
        TDropShadow shadow;
        shadow.SetRadius(9);
        shadow.SetGlobalAlpha(96);
        QImage canvas(QSize(70, 60) * c.ratio, QImage::Format_RGB32);
        canvas.setDevicePixelRatio(c.ratio);
        canvas.fill(Qt::magenta);
        {
            QPainter painter(&canvas);
            QRegion rest(QRect(0, 0, 70, 60));
            shadow.DropShadow(painter, dest, true, clWhite, &rest);
            for (const QRect& r : rest)
                painter.fillRect(r, Qt::white);
        }
        EXPECT_EQ(shadow.TileRadius(), c.tileRadius);
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                ASSERT_NE(canvas.pixel(x, y), QColor(Qt::magenta).rgb()) << x << "," << y;
        // Below the rectangle every device row of the band is lighter than the one above it: no
        // step of the fall-off is stretched over two rows.
        const int x = static_cast<int>(30 * c.ratio);
        const int first = static_cast<int>(std::floor(40 * c.ratio + 0.5));
        const int end = static_cast<int>(std::floor(49 * c.ratio + 0.5));
        for (int y = first + 1; y < end; ++y)
            ASSERT_GT(qRed(canvas.pixel(x, y)), qRed(canvas.pixel(x, y - 1))) << y;
        EXPECT_LT(qRed(canvas.pixel(x, first)), 110); // the strongest step lies next to the rectangle
        EXPECT_EQ(canvas.pixel(x, end), QColor(Qt::white).rgb());
    }
    TDropShadow shadow;
    shadow.SetRadius(9);
    Built(shadow); // on a plain image again: the tiles are remade at the logical radius
    EXPECT_EQ(shadow.TileRadius(), 9);
    EXPECT_EQ(shadow.Tile(1)->Height(), 9);
}

// However wide a shadow is asked for, its tiles stay within a bound, on a plain image and at a device
// pixel ratio that would multiply them.
TEST(DropShadow, ItsSizeIsBoundedWhereverItComesFrom) {
    const struct {
        int radius;
        qreal ratio;
        int tileRadius;
    } cases[] = {{250, 1, 250}, {251, 1, 250}, {20000, 1, 250}, {std::numeric_limits<int>::max(), 1, 250},
                 {250, 3, 750}, {250, 8, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.radius << " at " << c.ratio);
        TDropShadow shadow;
        shadow.SetRadius(c.radius);
        EXPECT_EQ(shadow.Radius(), std::min(c.radius, TDropShadow::kMaxRadius));
        QImage canvas(QSize(40, 40) * c.ratio, QImage::Format_RGB32);
        canvas.setDevicePixelRatio(c.ratio);
        QPainter painter(&canvas);
        shadow.DropShadow(painter, QRect(10, 10, 20, 20), false, clWhite, nullptr);
        EXPECT_EQ(shadow.TileRadius(), c.tileRadius);
        EXPECT_EQ(shadow.Tile(0)->Width(), c.tileRadius);
    }
}

} // namespace
} // namespace orma
