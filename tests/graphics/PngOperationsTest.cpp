/*
 * Small PNG images and bitmaps are built in memory, one conversion, drawing or resizing operation
 * is run on them, and pixels or alpha bytes are compared with values worked out by hand or by a
 * second, simpler calculation. A PNG image is treated as two planes, colour and alpha, and the
 * checks look at them separately, because an operation may change one and has to leave the other.
 * Several operations work in place, so a reference result is taken from the image before the
 * operation runs. Drawing is checked by the bounding box of what changed on a canvas of one
 * colour. The tests share no state; the image list fixture gives each of its tests a new list and
 * a white canvas.
 */
#include "orma/graphics/XGraphic.Bitmap.h"
#include "orma/graphics/XGraphic.h"
#include "orma/platform/Rounding.h"
#include "tests/support/TestEnvironment.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace orma {
namespace {

// Every pixel gets the same colour and the same alpha, so a test need only change the one or two
// pixels it is about.
TPngImage PngWithAlpha(int width, int height, QColor colour, uint8_t alpha) {
    TPngImage png(TPngImage::COLOR_RGBALPHA, 8, width, height);
    png.ColorPlane().fill(colour);
    for (int y = 0; y < height; ++y)
        std::fill(png.AlphaScanline(y), png.AlphaScanline(y) + width, alpha);
    return png;
}

// The bounding box of the pixels that differ from the fill colour.
QRect PaintedBox(const QImage& canvas, QColor fill) {
    // A null rectangle united with another gives the other, so the box grows from nothing; if no
    // pixel differs it stays null and equals QRect(), which the tests use for "nothing painted".
    QRect box;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixelColor(x, y) != fill)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(PngImage, BlankCreationAndPlanes) {
    const TPngImage png(TPngImage::COLOR_RGBALPHA, 8, 3, 2);
    // A new image is black and, where it has an alpha plane, wholly transparent.
    EXPECT_EQ(png.ColorPlane().pixelColor(2, 1), QColor(Qt::black));
    ASSERT_TRUE(png.HasAlpha());
    EXPECT_EQ(png.AlphaScanline(1)[2], 0);
    EXPECT_FALSE(TPngImage(TPngImage::COLOR_RGB, 8, 3, 2).HasAlpha());
    // The constructor refuses a bit depth of 16, colour type 5 and a negative width, each with
    // std::invalid_argument.
    EXPECT_THROW(TPngImage(TPngImage::COLOR_RGB, 16, 3, 2), std::invalid_argument);
    EXPECT_THROW(TPngImage(5, 8, 3, 2), std::invalid_argument);
    EXPECT_THROW(TPngImage(TPngImage::COLOR_RGB, 8, -1, 2), std::invalid_argument);
}

TEST(PngImage, DrawBlendsAndAcceptsCornersInEitherOrder) {
    const TPngImage png = PngWithAlpha(2, 2, Qt::black, 255);
    // The second rectangle starts at (6, 8) and runs back by 4 and 5, so both cover columns 2 to 5
    // and rows 3 to 7.
    for (const QRect& target : {QRect(2, 3, 4, 5), QRect(6, 8, -4, -5)}) {
        QImage canvas(10, 10, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        png.Draw(painter, target);
        painter.end();
        EXPECT_EQ(PaintedBox(canvas, Qt::white), QRect(2, 3, 4, 5));
    }
    QImage canvas(4, 4, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // With alpha 0 the black pixel must leave no trace, even when stretched over the whole canvas.
    PngWithAlpha(1, 1, Qt::black, 0).Draw(painter, canvas.rect());
    painter.end();
    EXPECT_EQ(PaintedBox(canvas, Qt::white), QRect());
}

TEST(PngImage, FileRoundTripKeepsAlpha) {
    TPngImage png = PngWithAlpha(5, 4, QColor(10, 20, 30), 200);
    // One odd alpha value in the last row and column shows up a file written with its rows or
    // columns in the wrong order.
    png.AlphaScanline(3)[4] = 7;
    const QString file = test::TempFolder() + "/roundtrip.png";
    ASSERT_TRUE(png.SaveToFile(file));
    TPngImage loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file));
    EXPECT_EQ(loaded.ColorPlane(), png.ColorPlane());
    ASSERT_TRUE(loaded.HasAlpha());
    EXPECT_EQ(loaded.AlphaScanline(3)[4], 7);
    EXPECT_EQ(loaded.AlphaScanline(0)[0], 200);
    // A load that fails returns false and keeps the image loaded before, so the width is still 5.
    EXPECT_FALSE(loaded.LoadFromFile(test::TempFolder() + "/missing.png"));
    EXPECT_EQ(loaded.Width(), 5);
}

TEST(ScalePngOpacity, HalfOpacityAndLimits) {
    TPngImage png = PngWithAlpha(2, 1, Qt::red, 255);
    png.AlphaScanline(0)[1] = 1;
    // Alpha 255 gives 127.5, stored as 128, and alpha 1 gives 0.5, stored as 0: both halves go to
    // the even neighbour.
    ScalePngOpacity(png, 0.5f);
    EXPECT_EQ(png.AlphaScanline(0)[0], 128);
    EXPECT_EQ(png.AlphaScanline(0)[1], 0);
    // The scaling is done in place, so this call starts from the alpha values left by the one
    // before.
    ScalePngOpacity(png, 0);
    EXPECT_EQ(png.AlphaScanline(0)[0], 0);

    TPngImage opaque(TPngImage::COLOR_RGB, 8, 2, 2);
    // An image without an alpha plane is given one, and a factor above 1 stops at 255 instead of
    // wrapping round.
    ScalePngOpacity(opaque, 1.5f);
    ASSERT_TRUE(opaque.HasAlpha());
    EXPECT_EQ(opaque.AlphaScanline(1)[1], 255);
}

TEST(PngToBitmap, PlainColoursOrBlendedOverBackground) {
    const TPngImage png = PngWithAlpha(2, 2, Qt::black, 0);
    // Without a background colour the alpha is ignored: these wholly transparent pixels still give
    // their stored black. With a real background, alpha 0 lets that colour through entirely.
    const QImage plain = PngToBitmap(png, clDefault);
    EXPECT_EQ(plain.format(), QImage::Format_BGR888);
    EXPECT_EQ(plain.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(PngToBitmap(png, clNone), plain);
    EXPECT_EQ(PngToBitmap(png, clRed).pixelColor(1, 1), QColor(Qt::red));
}

TEST(PngAlphaToMask, ThresholdZeroCopiesAlphaExactly) {
    // The one row holds each possible alpha byte once, at the column of the same number, so x is
    // both position and expected value.
    TPngImage png(TPngImage::COLOR_RGBALPHA, 8, 256, 1);
    for (int x = 0; x < 256; ++x)
        png.AlphaScanline(0)[x] = static_cast<uint8_t>(x);
    const QImage mask = PngAlphaToMask(png, false, 0, 1);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(mask.pixelColor(x, 0), QColor(x, x, x)) << x;

    // The threshold lies at 0.5 * 255 = 127.5. Alpha up to 127 becomes 0 and the rest is stretched
    // over the full range: 128 gives (128 - 127.5) / 127.5 * 255 = 1, and 255 stays 255.
    const QImage half = PngAlphaToMask(png, false, 0.5f, 1);
    for (int x = 0; x <= 127; ++x)
        ASSERT_EQ(half.pixelColor(x, 0).blue(), 0) << x;
    EXPECT_EQ(half.pixelColor(128, 0).blue(), 1);
    EXPECT_EQ(half.pixelColor(255, 0).blue(), 255);

    EXPECT_EQ(PngAlphaToMask(png, false, 0, 2).pixelColor(200, 0).blue(), 255); // factor, limited
    EXPECT_EQ(PngAlphaToMask(png, true, 0, 1).pixelColor(255, 0).blue(), 255);  // cosine keeps the ends
    // The angle is pi/2 * 128 / 255 = 0.7885, its cosine is about 0.705, and 0.295 * 255 is about
    // 75.
    EXPECT_EQ(PngAlphaToMask(png, true, 0, 1).pixelColor(128, 0).blue(), 75);   // (1 - cos(pi/4 ...)) * 255
}

TEST(PngAlphaToMask, ImageWithoutAlphaIsOpaque) {
    // The colour plane is black here, so the white mask can only come from the missing alpha plane
    // being taken as 255.
    const QImage mask = PngAlphaToMask(TPngImage(TPngImage::COLOR_RGB, 8, 3, 2), false, 0, 1);
    EXPECT_EQ(mask.pixelColor(2, 1), QColor(Qt::white));
}

TEST(MaskToPngAlpha, WritesOnlyTheOverlap) {
    struct TCase {
        QSize maskSize;
        QPoint at;
        QRect written;
    };
    // The position is that of the mask's top left corner in the image and may be negative. At x =
    // -4 a mask 5 wide covers image columns -4 to 0, so only its last column lands, in column 0.
    const TCase cases[] = {
        {{1, 4}, {2, 0}, {2, 0, 1, 4}},  // one pixel wide
        {{5, 4}, {4, 0}, {4, 0, 1, 4}},  // overlapping in the last column only
        {{5, 4}, {-4, 0}, {0, 0, 1, 4}}, // overlapping in the first column only
        {{5, 3}, {0, -2}, {0, 0, 5, 1}}, // overlapping in the first row only
        {{5, 4}, {5, 0}, {}},            // no overlap
    };
    for (const TCase& c : cases) {
        // The image is new for each case; its alpha of 10 marks the bytes outside the overlap,
        // which must stay as they were.
        TPngImage png = PngWithAlpha(5, 4, Qt::black, 10);
        QImage mask(c.maskSize, QImage::Format_RGB32);
        mask.fill(QColor(1, 2, 99)); // the blue byte counts
        MaskToPngAlpha(png, mask, c.at.x(), c.at.y(), false, clNone);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(png.AlphaScanline(y)[x], c.written.contains(x, y) ? 99 : 10) << x << "," << y;
    }
}

// With the maximum switched on, the larger of old alpha and mask wins: 200 against 100 stays 200,
// and 200 against 250 becomes 250.
TEST(MaskToPngAlpha, MaximumAndTint) {
    TPngImage png = PngWithAlpha(2, 1, QColor(0, 0, 0), 200);
    QImage mask(2, 1, QImage::Format_BGR888);
    mask.setPixelColor(0, 0, QColor(0, 0, 100));
    mask.setPixelColor(1, 0, QColor(0, 0, 250));
    MaskToPngAlpha(png, mask, 0, 0, true, clWhite);
    EXPECT_EQ(png.AlphaScanline(0)[0], 200);
    EXPECT_EQ(png.AlphaScanline(0)[1], 250);
    // The mask belongs to the caller and must keep its format.
    EXPECT_EQ(mask.format(), QImage::Format_BGR888);
    // Colour := BlendColors(colour, tint, alpha / 255): black * a + white * (1 - a).
    EXPECT_EQ(png.ColorPlane().pixelColor(0, 0), ToQColor(BlendColors(clBlack, clWhite, 200 / 255.0)));
    // The tint weight is the alpha after the maximum was taken, 250 here, and not the 200 the
    // pixel had before.
    EXPECT_EQ(png.ColorPlane().pixelColor(1, 0), ToQColor(BlendColors(clBlack, clWhite, 250 / 255.0)));
}

TEST(MaskToPngAlpha, PremultipliedMaskGivesItsStoredBlueByte) {
    TPngImage png = PngWithAlpha(2, 1, Qt::black, 10);
    QImage mask(2, 1, QImage::Format_ARGB32_Premultiplied);
    // The other pixel stays at zero and gives alpha 0. The first is then written straight into the
    // row, so its stored bytes are exactly those given.
    mask.fill(Qt::transparent);
    *reinterpret_cast<QRgb*>(mask.scanLine(0)) = qRgba(50, 60, 70, 128);
    MaskToPngAlpha(png, mask, 0, 0, false, clNone);
    EXPECT_EQ(png.AlphaScanline(0)[0], 70); // not 139, the un-premultiplied blue
    EXPECT_EQ(png.AlphaScanline(0)[1], 0);
}

TEST(SharpenPng, SharpensColoursKeepsAlpha) {
    TPngImage png = PngWithAlpha(3, 3, Qt::black, 77);
    png.ColorPlane().setPixelColor(1, 1, QColor(100, 100, 100));
    // The reference is taken before SharpenPng changes the image, and goes through the plain
    // bitmap filter with the same strength.
    QImage expected = png.ColorPlane();
    SharpenBitmap(expected, 4);
    SharpenPng(png, 4);
    EXPECT_EQ(png.ColorPlane(), expected);
    EXPECT_EQ(png.AlphaScanline(1)[1], 77);
}

// A side given as 0 follows from the other: 48 * 32 / 64 = 24 for the height, then 32 * 12 / 24 =
// 16 for the width. Two zeros leave the size alone. The single colour and alpha must come through
// both scaling methods unchanged.
TEST(ResizePng, FollowsAspectRatio) {
    for (bool gdiPlus : {false, true}) {
        TPngImage png = PngWithAlpha(64, 48, QColor(10, 200, 30), 180);
        ResizePng(png, 32, 0, gdiPlus);
        EXPECT_EQ(QSize(png.Width(), png.Height()), QSize(32, 24));
        ASSERT_TRUE(png.HasAlpha());
        EXPECT_EQ(png.AlphaScanline(12)[16], 180);
        EXPECT_EQ(png.ColorPlane().pixelColor(16, 12), QColor(10, 200, 30));
        ResizePng(png, 0, 12, gdiPlus);
        EXPECT_EQ(QSize(png.Width(), png.Height()), QSize(16, 12));
        ResizePng(png, 0, 0, gdiPlus);
        EXPECT_EQ(QSize(png.Width(), png.Height()), QSize(16, 12));
    }
}

// Doubling the size turns each source pixel into a 2 x 2 block. Source pixel (1, 0) fills the top
// right quarter and the alpha of (1, 1) the bottom right one; a blur or sharpen would show as
// other values at the block edges.
TEST(ResizePng, EnlargementWithoutGdiPlusNeitherBlursNorSharpens) {
    TPngImage png = PngWithAlpha(2, 2, Qt::black, 255);
    png.ColorPlane().setPixelColor(1, 0, QColor(200, 100, 50));
    png.AlphaScanline(1)[1] = 40;
    ResizePng(png, 4, 4, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(png.ColorPlane().pixelColor(x, y),
                      x >= 2 && y < 2 ? QColor(200, 100, 50) : QColor(Qt::black));
            EXPECT_EQ(png.AlphaScanline(y)[x], x >= 2 && y >= 2 ? 40 : 255);
        }
}

TEST(ResizePng, ShrinkAveragesBoxes) {
    TPngImage png = PngWithAlpha(4, 1, Qt::black, 255);
    // Only the first of four alpha bytes is 0, so the first target pixel averages a mixed pair,
    // with 127.5 stored as 128, and the second a pair of 255s.
    png.AlphaScanline(0)[0] = 0;
    ResizePng(png, 2, 1, false);
    ASSERT_EQ(png.Width(), 2);
    // Mask blur radius 4 / 4 - 1 = 0: the box average alone, (0 + 255) / 2.
    EXPECT_EQ(png.AlphaScanline(0)[0], 128);
    EXPECT_EQ(png.AlphaScanline(0)[1], 255);
}

// One row of a halftone shrink as the box average it stands for: target pixel t is the mean of the
// source span [t * W / n, (t + 1) * W / n), a partly covered pixel by its share.
QImage BoxAverageRow(const QImage& row, int n) {
    const int width = row.width();
    const double scale = static_cast<double>(width) / n;
    QImage result(n, 1, QImage::Format_BGR888);
    for (int t = 0; t < n; ++t)
        for (int c = 0; c < 3; ++c) {
            // For 8 pixels shrunk to 3 the scale is 2.667. Target 0 takes source pixels 0 and 1
            // whole and two thirds of pixel 2, with weights 0.375, 0.375 and 0.25. The test s <
            // width stops a rounding error in the last span from reading past the row.
            double sum = 0;
            for (int s = static_cast<int>(std::floor(t * scale)); s < width && s < (t + 1) * scale; ++s)
                sum += (std::min<double>((t + 1) * scale, s + 1) - std::max<double>(t * scale, s)) / scale *
                       row.constScanLine(0)[3 * s + c];
            // The sum stays in double precision until here, so each byte is rounded only once.
            result.scanLine(0)[3 * t + c] = ClampRound(sum);
        }
    return result;
}

// A one-row shrink without GDI+, rebuilt from its steps: the blur radii are W / n - 1 (colour) and
// W / (2n) - 1 (mask), worked out exactly and rounded to single once; one row needs no vertical
// averaging, and the sharpen leaves it alone (its diagonal neighbours lie outside).
struct TShrunkRow {
    QImage colour;
    // This is a mask with three bytes per pixel, not a plane of single bytes, so pixel x is read
    // at byte 3 * x.
    QImage alpha;
};

// Both planes are blurred before they are averaged. For 8 pixels shrunk to 3 the radii are 8 / 3 -
// 1 = 1.667 for colour and 8 / 6 - 1 = 0.333 for the mask. The lower limit of 0 matters for the
// mask once n is more than half the width. The blurs work on local images, so the source is left
// as it was.
TShrunkRow ReferenceRowShrink(const TPngImage& png, int n) {
    const long double width = png.Width();
    QImage colour = png.ColorPlane();
    BlurBitmap(colour, static_cast<float>(std::max(0.0L, width / n - 1)));
    QImage mask = PngAlphaToMask(png, false, 0, 1);
    BlurBitmap(mask, static_cast<float>(std::max(0.0L, width / (2 * n) - 1)));
    return {BoxAverageRow(colour, n), BoxAverageRow(mask, n)};
}

// Sizes whose radii single-precision steps would get an ulp wrong, in a way that shows in the bytes.
TEST(ResizePng, ShrinkBlurRadiiAreRoundedToSingleOnce) {
    // Each new width is less than half the old one, so both radii are above zero and both blurs
    // take part.
    const struct {
        int width;
        int newWidth;
    } cases[] = {{8, 3}, {16, 3}, {16, 7}, {28, 6}, {84, 9}, {12, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " -> " << c.newWidth);
        TPngImage png(TPngImage::COLOR_RGBALPHA, 8, c.width, 1);
        // The seed comes from the two sizes, so a case gets the same bytes on every run, whatever
        // the order of the cases.
        std::mt19937 random(static_cast<uint32_t>(c.width * 31 + c.newWidth));
        for (int x = 0; x < 3 * c.width; ++x)
            png.Scanline(0)[x] = static_cast<uint8_t>(random() & 0xFF);
        for (int x = 0; x < c.width; ++x)
            png.AlphaScanline(0)[x] = static_cast<uint8_t>(random() & 0xFF);
        // The reference must be built first, because ResizePng replaces the planes it is built
        // from.
        const TShrunkRow expected = ReferenceRowShrink(png, c.newWidth);
        ResizePng(png, c.newWidth, 1, false);
        EXPECT_EQ(png.ColorPlane(), expected.colour);
        for (int x = 0; x < c.newWidth; ++x)
            EXPECT_EQ(png.AlphaScanline(0)[x], expected.alpha.constScanLine(0)[3 * x]) << x;
    }
}

// The result has an alpha plane although the source had none, and blur and averaging must leave it
// at 255. The height follows as 10 * 10 / 20 = 5, so row 4 is the last one.
TEST(ResizePng, OpaqueImageStaysOpaque) {
    TPngImage png(TPngImage::COLOR_RGB, 8, 20, 10);
    ResizePng(png, 10, 0, false);
    ASSERT_TRUE(png.HasAlpha());
    EXPECT_EQ(png.AlphaScanline(4)[4], 255);
}

TEST(GraphicToPng, BitmapsWithAndWithoutTransparency) {
    QImage bitmap(3, 2, QImage::Format_BGR888);
    bitmap.fill(Qt::green);
    // The blue pixel is kept away from the bottom left corner, because automatic mode takes its
    // transparent colour from there.
    bitmap.setPixelColor(1, 0, Qt::blue);
    EXPECT_FALSE(GraphicToPng(bitmap)->HasAlpha());

    const auto automatic = GraphicToPng(bitmap, TTransparentMode::Auto);
    ASSERT_TRUE(automatic->HasAlpha());
    EXPECT_EQ(automatic->AlphaScanline(0)[0], 0);   // the bottom-left pixel's colour
    EXPECT_EQ(automatic->AlphaScanline(0)[1], 255); // blue
    EXPECT_EQ(automatic->AlphaScanline(1)[2], 0);

    const auto fixed = GraphicToPng(bitmap, TTransparentMode::Fixed, clBlue);
    ASSERT_TRUE(fixed->HasAlpha());
    EXPECT_EQ(fixed->AlphaScanline(0)[1], 0);
    EXPECT_EQ(fixed->AlphaScanline(0)[0], 255);
    // When the fixed colour occurs nowhere in the bitmap, nothing would be transparent and no
    // alpha plane is made.
    EXPECT_FALSE(GraphicToPng(bitmap, TTransparentMode::Fixed, clRed)->HasAlpha());

    // A graphic that is a PNG image already keeps its own alpha values.
    const TPngImage png = PngWithAlpha(2, 2, Qt::red, 9);
    EXPECT_EQ(GraphicToPng(png)->AlphaScanline(1)[1], 9);
}

TEST(IconToPng, KeepsColoursAndAlpha) {
    QImage icon(2, 1, QImage::Format_ARGB32);
    // The icon holds a wholly and a partly transparent pixel. The colour at alpha 128 must come
    // out as it went in, not darkened by its alpha.
    icon.setPixel(0, 0, qRgba(10, 20, 30, 0));
    icon.setPixel(1, 0, qRgba(10, 20, 30, 128));
    const auto png = IconToPng(icon);
    ASSERT_TRUE(png->HasAlpha());
    EXPECT_EQ(png->AlphaScanline(0)[0], 0);
    EXPECT_EQ(png->AlphaScanline(0)[1], 128);
    EXPECT_EQ(png->ColorPlane().pixelColor(1, 0), QColor(10, 20, 30));
    QImage opaque(2, 2, QImage::Format_RGB32);
    opaque.fill(Qt::red);
    const auto withoutTransparency = IconToPng(opaque);
    EXPECT_FALSE(withoutTransparency->HasAlpha());
    EXPECT_EQ(withoutTransparency->ColorPlane().pixelColor(1, 1), QColor(Qt::red));
}

// The size asked for is that of the pixmap, so no scaling touches the values. Pure blue also
// survives storage with premultiplied alpha: 255 becomes 100 and goes back to 255.
TEST(IconToPng, IconAtAGivenSize) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 255, 100));
    const auto png = IconToPng(QIcon(QPixmap::fromImage(image)), QSize(4, 4));
    ASSERT_EQ(png->Width(), 4);
    EXPECT_EQ(png->AlphaScanline(3)[3], 100);
    EXPECT_EQ(png->ColorPlane().pixelColor(3, 3), QColor(Qt::blue));
}

// An added image is scaled to the size of the list, and Add returns its index. An index outside
// the list gives a null icon or a null pointer, not an exception; only a list with an empty side
// throws.
TEST(ImageList, ItemsAtTheListSize) {
    TImageList list(8, 6);
    QImage big(16, 12, QImage::Format_RGB32);
    big.fill(Qt::red);
    EXPECT_EQ(list.Add(big), 0);
    EXPECT_EQ(list.Icon(0).size(), QSize(8, 6));
    EXPECT_TRUE(list.Icon(1).isNull());
    EXPECT_TRUE(list.Icon(-1).isNull());
    EXPECT_EQ(ImageListItemToPng(list, 1), nullptr);
    EXPECT_THROW(TImageList(0, 5), std::invalid_argument);

    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // The position comes first, then the index. Had the call for index 5 drawn anything at (0, 0),
    // the box below would no longer start at (1, 2).
    list.Draw(painter, 1, 2, 0, false);
    list.Draw(painter, 0, 0, 5); // out of range: nothing
    painter.end();
    EXPECT_EQ(PaintedBox(canvas, Qt::white), QRect(1, 2, 8, 6));
    const QColor greyed = canvas.pixelColor(3, 3);
    EXPECT_EQ(greyed.red(), greyed.green()); // the disabled form is grey
    EXPECT_EQ(greyed.green(), greyed.blue());
}

TEST(FillBitmap32, SetsEveryPixel) {
    QImage bitmap(3, 2, QImage::Format_ARGB32);
    // The alpha is stored beside the colour without scaling it, so silver stays 0xC0 even at alpha
    // 7.
    FillBitmap32(bitmap, clSilver, 7);
    EXPECT_EQ(bitmap.pixel(2, 1), qRgba(0xC0, 0xC0, 0xC0, 7));
}

// Draws the one item of a list, an opaque black square of 10 x 10, and returns the box it painted.
class DrawImageListItemTest : public ::testing::Test {
protected:
    DrawImageListItemTest() : images(10, 10) {
        QImage item(10, 10, QImage::Format_ARGB32);
        item.fill(Qt::black);
        images.Add(item);
        canvas.fill(Qt::white);
    }
    // The canvas is not cleared here, so a test that draws more than once has to fill it with
    // white in between, or the box covers the earlier drawing too.
    QRect Draw(QRect rect, bool centre, uint8_t mode, float opacity, const TImageList* list) {
        QPainter painter(&canvas);
        DrawImageListItem(painter, list, 0, rect, centre, mode, opacity);
        painter.end();
        return PaintedBox(canvas, Qt::white);
    }
    TImageList images;
    QImage canvas{120, 60, QImage::Format_RGB32};
};

TEST_F(DrawImageListItemTest, CentredAtItsOwnSize) {
    // The place is 5 + (100 - 10) / 2 = 50 across and 5 + (40 - 10) / 2 = 20 down. The target
    // starts off the origin so that a lost offset would show.
    EXPECT_EQ(Draw(QRect(5, 5, 100, 40), true, 0, 1, &images), QRect(50, 20, 10, 10));
    EXPECT_EQ(canvas.pixelColor(55, 25), QColor(Qt::black));
}

TEST_F(DrawImageListItemTest, CentredFadedBelowFullOpacity) {
    // Just below full opacity, black over white gives 255 * 0.0001, which rounds to 0, so no step
    // may be visible. At 0.5 the exact value is 127.5, hence the tolerance of 1.
    Draw(QRect(5, 5, 100, 40), true, 0, 0.9999f, &images);
    EXPECT_EQ(canvas.pixelColor(55, 25), QColor(Qt::black));
    canvas.fill(Qt::white);
    EXPECT_EQ(Draw(QRect(5, 5, 100, 40), true, 0, 0.5f, &images), QRect(50, 20, 10, 10));
    EXPECT_NEAR(canvas.pixelColor(55, 25).red(), 127, 1);
}

// The square's side is the shorter side of the target, 40 both times, and the item is enlarged to
// it. The spare length is halved: (100 - 40) / 2 = 30 across, or (60 - 40) / 2 = 10 down.
TEST_F(DrawImageListItemTest, SquareModesDrawIntoTheCentredSquare) {
    for (uint8_t mode : {0, 1, 2}) {
        canvas.fill(Qt::white);
        EXPECT_EQ(Draw(QRect(0, 0, 100, 40), false, mode, 1, &images), QRect(30, 0, 40, 40)) << int(mode);
        canvas.fill(Qt::white);
        EXPECT_EQ(Draw(QRect(0, 0, 40, 60), false, mode, 1, &images), QRect(0, 10, 40, 40)) << int(mode);
    }
}

// Mode 1 shrinks a 12 x 12 item of one-pixel columns into 4 x 4 device pixels: each pixel is the
// average of three columns, two of one kind and one of the other (a bilinear stretch would pick one).
TEST(DrawImageListItem, ModeOneShrinksWithBoxAverages) {
    const struct {
        const char* name;
        QRgb odd; // the colour of the odd columns; the even ones are black
        qreal ratio;
        int square; // logical side; 4 device pixels either way
    } cases[] = {
        {"white columns", qRgb(255, 255, 255), 1, 4},
        {"transparent columns", qRgba(255, 0, 0, 0), 1, 4},
        {"white columns at ratio 2", qRgb(255, 255, 255), 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage item(12, 12, QImage::Format_ARGB32);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                item.setPixel(x, y, x % 2 ? c.odd : qRgb(0, 0, 0));
        TImageList images(12, 12);
        images.Add(item);
        QImage canvas(4, 4, QImage::Format_RGB32);
        // At ratio 2 the four device pixels of a side are two logical units, so the target is
        // given as 2 x 2. The averaging has to follow the device pixels, not the logical size.
        canvas.setDevicePixelRatio(c.ratio);
        canvas.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels of the canvas are read.
            QPainter painter(&canvas);
            DrawImageListItem(painter, &images, 0, QRect(0, 0, c.square, c.square), false, 1, 1);
        }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Columns 3x .. 3x + 2 hold two black ones for an even x and one for an odd x; a
                // transparent column shows the white canvas, as a white one does.
                const int blackColumns = x % 2 ? 1 : 2;
                // Two black columns out of three give 85, one gives 170. Target pixel 0 covers
                // columns 0 to 2, with 0 and 2 black; pixel 1 covers columns 3 to 5, with only 4
                // black.
                ASSERT_NEAR(qRed(canvas.pixel(x, y)), (3 - blackColumns) * 255 / 3, 1) << x << "," << y;
            }
    }
}

// The canvas is not cleared between these calls, so a mark left by any of them would make its own
// check fail and the later ones too.
TEST_F(DrawImageListItemTest, NothingWithoutListOrWithUnknownMode) {
    EXPECT_EQ(Draw(QRect(0, 0, 100, 40), false, 3, 1, &images), QRect());
    EXPECT_EQ(Draw(QRect(0, 0, 100, 40), true, 0, 1, nullptr), QRect());
    EXPECT_EQ(Draw(QRect(0, 0, 100, 40), false, 1, 1, nullptr), QRect());
}

} // namespace
} // namespace orma
