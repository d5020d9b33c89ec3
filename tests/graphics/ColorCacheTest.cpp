/*
 * Checks colour conversion and blending, the process-wide graphic cache with its lock, and the
 * gloss gradient that stores its columns in that cache. A TColor holds red in its lowest byte,
 * then green, then blue; a top byte of 2 marks the palette-relative form. The gloss tests draw
 * first and then look up the key they expect. Since the cache outlives a single test, they use
 * different base colours and compare counts with an earlier value.
 */
#include "orma/graphics/XGraphic.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace orma {
namespace {

TEST(ColorToRGB, ResolvesSystemColoursThroughThePalette) {
    EXPECT_EQ(ColorToRGB(clBtnFace), FromQColor(QGuiApplication::palette().color(QPalette::Window)));
    EXPECT_EQ(ColorToRGB(clHighlight), FromQColor(QGuiApplication::palette().color(QPalette::Highlight)));
    EXPECT_EQ(ColorToRGB(clActiveCaption), RGBToColor(0x99, 0xB4, 0xD1));
    // Markers, plain colours and palette-relative values all pass through, top byte included.
    for (TColor unchanged : {clNone, clDefault, clRed, 0x02123456})
        EXPECT_EQ(ColorToRGB(unchanged), unchanged);
    EXPECT_EQ(ColorToRGB(clSystemColor | 0x7F), clBlack); // unknown system colour index
    EXPECT_EQ(ToQColor(clNone).alpha(), 0);
    // The low byte 0x56 becomes red and 0x12 becomes blue, the reverse of how the hexadecimal
    // number reads.
    EXPECT_EQ(ToQColor(0x02123456), QColor(0x56, 0x34, 0x12)); // palette-relative paints like plain RGB
}

// Hue runs round a circle of 240, so red, lime and blue lie 80 apart and yellow sits at 40.
// Luminance is (largest + smallest channel) * 240 / 510: for red 255 * 240 / 510 = 120. Greys have
// no hue or saturation, and both are given as 0.
TEST(ColorToHLS, Primaries) {
    struct TCase {
        TColor color;
        THLSColor hls;
    };
    const TCase cases[] = {{clRed, {0, 240, 120}},    {clLime, {80, 240, 120}}, {clBlue, {160, 240, 120}},
                           {clGray, {0, 0, 120}},     {clWhite, {0, 0, 240}},   {clBlack, {0, 0, 0}},
                           {clYellow, {40, 240, 120}}};
    for (const TCase& c : cases)
        EXPECT_EQ(ColorToHLS(c.color), c.hls) << std::hex << c.color;
}

// The top byte is 2 in these results, so they do not compare equal to plain constants such as
// clRed.
TEST(HLSToColor, GivesPaletteRelativeForm) {
    EXPECT_EQ(HLSToColor({0, 240, 120}), 0x020000FF);
    EXPECT_EQ(HLSToColor({80, 240, 120}), 0x0200FF00);
    EXPECT_EQ(HLSToColor({160, 240, 120}), 0x02FF0000);
    EXPECT_EQ(HLSToColor({0, 0, 240}), 0x02FFFFFF);
}

TEST(ChangeLuminance, ZeroGivesPlainRGBOtherwisePaletteRelative) {
    EXPECT_EQ(ChangeLuminance(clBtnFace, 0), ColorToRGB(clBtnFace));
    EXPECT_EQ(ChangeLuminance(clRed, 0.25) >> 24, 2);
    EXPECT_EQ(ColorToHLS(DarkenColor(QColor(Qt::darkCyan).rgb() & 0xFFFFFF, 1)).luminance, 0);
    // Amounts above 1 are limited to 1.
    EXPECT_EQ(ChangeLuminance(RGBToColor(10, 90, 200), 5), ChangeLuminance(RGBToColor(10, 90, 200), 1));
    EXPECT_EQ(ChangeLuminance(clRed, 1), 0x02FFFFFF);
    // Positive amounts cover that share of the way to 240, negative ones of the way to 0. From
    // red's 120 this gives 120 + 0.5 * 120 = 180 and, below, 120 - 0.5 * 120 = 60.
    EXPECT_EQ(ColorToHLS(ChangeLuminance(clRed, 0.5)).luminance, 180);
    EXPECT_EQ(ColorToHLS(ChangeLuminance(clRed, -0.5)).luminance, 60);
}

// The factor is the first colour's weight, and the second gets 1 minus it. Factors outside 0 to 1
// are accepted and the channels limited afterwards: weight 2 for white gives 2 * 255 - 1 * 0 =
// 510, held at 255.
TEST(BlendColors, EndsAndLimits) {
    const TColor a = RGBToColor(10, 200, 30);
    const TColor b = RGBToColor(250, 0, 128);
    EXPECT_EQ(BlendColors(a, b, 1), a);
    EXPECT_EQ(BlendColors(a, b, 0), b);
    EXPECT_EQ(BlendColors(0x02000000 | a, b, 1), a);                          // always plain RGB
    EXPECT_EQ(BlendColors(clBlack, clWhite, 0.5), RGBToColor(128, 128, 128)); // 127.5 to even
    EXPECT_EQ(BlendColors(clWhite, clBlack, 2), clWhite);                     // 510 limited
    EXPECT_EQ(BlendColors(clWhite, clBlack, -1), clBlack);                    // -255 limited
}

TEST(ColorDifference, SumsOfChannels) {
    EXPECT_DOUBLE_EQ(ColorBrightness(clWhite), 1.0);
    EXPECT_DOUBLE_EQ(ColorDifference(clWhite, clBlack), 1.0);
    // Only the channel sums count, so two quite different colours of sum 255 have no difference.
    EXPECT_DOUBLE_EQ(ColorDifference(clRed, clBlue), 0.0);
    // The sums 10 and 61 differ by 51, out of a possible 3 * 255 = 765; the order of the arguments
    // does not make it negative.
    EXPECT_DOUBLE_EQ(ColorDifference(RGBToColor(10, 0, 0), RGBToColor(0, 0, 61)), 51.0 / 765);
}

TEST(ContrastColor, MovesDarkTowardsWhiteAndLightTowardsBlack) {
    const TColor middle = RGBToColor(128, 127, 127); // brightness 0.5007
    const TColor light = RGBToColor(204, 204, 204);  // brightness 0.8
    EXPECT_EQ(ContrastColor(middle, 0.5, 0.66f), BlendColors(clWhite, middle, 0.5));
    // Its brightness, 612 / 765 = 0.8, is above the limit of 0.66, so it moves towards black: half
    // of 204 gives 102 per channel. The middle colour lies below the limit and moves towards
    // white.
    EXPECT_EQ(ContrastColor(light, 0.5, 0.66f), BlendColors(clBlack, light, 0.5));
    EXPECT_EQ(ContrastColor(light, 1, 0.66f), clBlack);
}

TEST(GraphicCache, AddTryGetAndReplace) {
    TGraphicCacheList cache;
    cache.Add("a", QImage(2, 3, QImage::Format_RGB32));
    EXPECT_THROW(cache.Add("a", QImage(1, 1, QImage::Format_RGB32)), std::invalid_argument);
    QImage* bitmap = nullptr;
    ASSERT_TRUE(cache.TryGetBitmap("a", bitmap));
    EXPECT_EQ(bitmap->size(), QSize(2, 3));
    // Starts as a non-null dummy address, so that null afterwards shows the failed lookup cleared
    // it. It must not be dereferenced before a successful lookup.
    TPngImage* png = reinterpret_cast<TPngImage*>(1);
    EXPECT_FALSE(cache.TryGetPngImage("a", png)); // another kind of graphic
    EXPECT_EQ(png, nullptr);
    EXPECT_FALSE(cache.TryGetBitmap("A", bitmap)); // keys are case-sensitive
    // Unlike Add, this accepts an existing key, even for another kind of graphic, and the count
    // stays at 1.
    cache.AddOrSetValue("a", TPngImage(TPngImage::COLOR_RGBALPHA, 8, 4, 4));
    ASSERT_TRUE(cache.TryGetPngImage("a", png));
    EXPECT_EQ(png->Width(), 4);
    EXPECT_EQ(cache.Count(), 1);
}

TEST(GraphicCache, ExistsFromStartUpAndKnowsTheMainThread) {
    ASSERT_NE(GraphicCache(), nullptr);
    ASSERT_NE(GraphicCacheLock(), nullptr);
    EXPECT_TRUE(IsMainThread());
    bool otherIsMain = true;
    // Joined at once, so the plain bool is read only after the other thread has written it.
    std::thread([&] { otherIsMain = IsMainThread(); }).join();
    EXPECT_FALSE(otherIsMain);
}

// The lock is shared by the whole process, so it guards even this local list.
TEST(GraphicCache, OtherThreadsWaitForTheLockTheMainThreadDoesNot) {
    TGraphicCacheList cache;
    std::atomic<bool> done = false;
    GraphicCacheLock()->lock();
    std::thread other([&] {
        (void)cache.Count();
        done = true;
    });
    // Gives the other thread time to reach the lock; a late start cannot make the next check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done);
    // Has to come before the join, which would otherwise wait for a thread that is itself waiting
    // for the lock.
    GraphicCacheLock()->unlock();
    other.join();
    EXPECT_TRUE(done);

    // The main thread never takes the lock, so a lock held elsewhere does not stop it.
    std::atomic<bool> held = false;
    std::atomic<bool> release = false;
    std::thread holder([&] {
        std::lock_guard guard(*GraphicCacheLock());
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    // Makes sure the lock is really held elsewhere when Count is called. If Count took it here,
    // the test would hang, because release is set afterwards.
    while (!held)
        std::this_thread::yield();
    EXPECT_EQ(cache.Count(), 0);
    release = true;
    holder.join();
}

// Gloss gradients are drawn on a white image with the given base as brush colour.
QImage DrawGloss(TColor base, TColor color, float factor, QSize size) {
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // The brush carries the base colour into DrawGlossGradient, which leaves the painter without a
    // brush.
    painter.setBrush(ToQColor(base));
    DrawGlossGradient(painter, canvas.rect(), color, factor);
    EXPECT_EQ(painter.brush().style(), Qt::NoBrush);
    return canvas;
}

TEST(DrawGlossGradient, FactorsForHeightTwenty) {
    // Base black, white gloss: a row shows 255 * (1 - f).
    const TColor base = RGBToColor(0, 0, 1);
    const QImage canvas = DrawGloss(base, clWhite, 1, QSize(3, 20));
    // The factor is the base colour's share, lowest in row 2: 255 * 0.75 = 191.25. The tolerance
    // of 0.6 covers rounding to whole channel values.
    const double factors[] = {0.2867, 0.2592, 0.25,   0.2592, 0.2867, 0.3317,
                              0.3932, 0.4697, 0.5592, 0.6595, 0.7682};
    for (int row = 0; row < 20; ++row) {
        // The base has no green, so this channel shows the gloss alone.
        const int green = canvas.pixelColor(2, row).green();
        if (row <= 10)
            EXPECT_NEAR(green, 255 * (1 - factors[row]), 0.6) << row;
        else
            EXPECT_EQ(canvas.pixelColor(2, row), QColor(0, 0, 1)) << row;
    }
    QImage* column = nullptr;
    // The base enters the key as a decimal number: blue 1 is 0x010000, giving "65536;20".
    EXPECT_TRUE(GraphicCache()->TryGetBitmap(QStringLiteral("%1;20").arg(base), column));
}

TEST(DrawGlossGradient, OneCacheEntryPerBaseGlossAndHeight) {
    const TColor base = RGBToColor(3, 60, 90);
    const int before = GraphicCache()->Count();
    DrawGloss(base, clWhite, 1, QSize(10, 30));
    // The width is not part of the key, so this drawing reuses the entry of the first.
    DrawGloss(base, clWhite, 1, QSize(77, 30));
    EXPECT_EQ(GraphicCache()->Count(), before + 1);
    QImage* column = nullptr;
    EXPECT_TRUE(GraphicCache()->TryGetBitmap(QString::asprintf("%d;30", base), column));

    DrawGloss(base, clLime, 0.5f, QSize(10, 30));
    EXPECT_EQ(GraphicCache()->Count(), before + 2);
    // The factor is applied to the gloss colour before the key is made: half lime over (3, 60, 90)
    // gives (2, 158, 45).
    const TColor gloss = BlendColors(clLime, base, 0.5);
    EXPECT_TRUE(GraphicCache()->TryGetBitmap(QString::asprintf("%d;%d;30Rx2", base, gloss), column));
    // A blend that comes out white shares the white gloss's entry.
    DrawGloss(base, clWhite, 0.999f, QSize(10, 30));
    // The red channel comes to 255 * 0.999 + 3 * 0.001 = 254.748, which rounds to 255; green and
    // blue do so too.
    EXPECT_EQ(GraphicCache()->Count(), before + 2);
}

TEST(DrawGlossGradient, HeightOneAndTall) {
    const TColor base = RGBToColor(0, 0, 2);
    const QImage one = DrawGloss(base, clWhite, 1, QSize(4, 1));
    // A single row gets the lowest base share, 0.25, so red is 191.25, rounded to 191.
    EXPECT_EQ(one.pixelColor(0, 0), ToQColor(BlendColors(base, clWhite, 0.25)));

    const QImage tall = DrawGloss(base, clWhite, 1, QSize(4, 300));
    QImage* column = nullptr;
    // The key names the stored height, which is limited to 128, and not the 300 rows drawn.
    ASSERT_TRUE(GraphicCache()->TryGetBitmap(QString::asprintf("%d;128", base), column));
    EXPECT_EQ(column->height(), 128);
    // Stretched plainly: the 128 rows cover 300, the flat lower half reaches the bottom.
    EXPECT_EQ(tall.pixelColor(0, 0), column->pixelColor(0, 0));
    // Row 299 falls at 299 * 128 / 300 = 127.6, the last stored row, which holds the bare base
    // colour.
    EXPECT_EQ(tall.pixelColor(0, 299), ToQColor(base));
}

} // namespace
} // namespace orma
