/*
 * Checks the helpers that turn logical coordinates into device pixels against what Qt really
 * paints into images of whole and fractional pixel ratios. DeviceRect is compared both with
 * rectangles worked out by hand and with the pixels fillRect changed. The other tests check the
 * ratio reported for a painter, also when a widget's painting is redirected, and that an image
 * drawn at a device position arrives pixel for pixel.
 */
#include "orma/platform/DevicePixels.h"

#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace orma {
namespace {

// The device pixels that fillRect(logical) paints, found in the pixels themselves.
QRect FilledDevicePixels(qreal ratio, const QRect& logical, QPoint translation = {}) {
    QImage image(QSize(40, 30) * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(translation);
    painter.fillRect(logical, Qt::black);
    painter.end();
    // A null QRect united with a pixel gives just that pixel, so the box grows to the bounds of
    // all that is not white; with nothing painted it stays null.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != QColor(Qt::white).rgb())
                box |= QRect(x, y, 1, 1);
    return box;
}

// The image has the same size, ratio and translation as in FilledDevicePixels, so that the two
// results can be compared.
QRect DeviceRectOn(qreal ratio, const QRect& logical, QPoint translation = {}) {
    QImage image(QSize(40, 30) * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    painter.translate(translation);
    return DeviceRect(painter, logical);
}

TEST(DevicePixels, DeviceRectIsWhatFillRectPaints) {
    struct TCase {
        qreal ratio;
        QRect logical;
        QPoint translation;
        QRect device;
    };
    // Edges are rounded, not sizes: at ratio 1.5 the 3 wide rectangle at 9 runs from 13.5 to 18,
    // so from 14 to 18, which is 4 pixels; its width rounded by itself, 4.5, would give 5 and
    // overlap the next rectangle.
    const TCase cases[] = {
        {1, {3, 1, 5, 2}, {}, {3, 1, 5, 2}},
        {1.5, {3, 1, 5, 2}, {}, {5, 2, 7, 3}},  // 4.5 .. 12 and 1.5 .. 4.5: halves go up
        {1.5, {8, 1, 1, 2}, {}, {12, 2, 2, 3}}, // the neighbour starts where the first ended
        {1.5, {9, 3, 3, 3}, {}, {14, 5, 4, 4}}, // 13.5 .. 18 and 4.5 .. 9
        {1.25, {3, 1, 5, 2}, {}, {4, 1, 6, 3}}, // 3.75 .. 10 and 1.25 .. 3.75
        {2, {3, 1, 5, 2}, {}, {6, 2, 10, 4}},
        {1.5, {1, 1, 5, 2}, {2, 0}, {5, 2, 7, 3}}, // the painter's translation counts
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratio << " " << c.logical.x() << "," << c.logical.y());
        EXPECT_EQ(DeviceRectOn(c.ratio, c.logical, c.translation), c.device);
        EXPECT_EQ(FilledDevicePixels(c.ratio, c.logical, c.translation), c.device);
    }
}

TEST(DevicePixels, RatioOfTheDeviceOrOfTheImageAWidgetIsRenderedInto) {
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        QImage image(QSize(20, 10) * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        QPainter painter(&image);
        EXPECT_EQ(DevicePixelRatio(painter), ratio);
    }
    struct TProbe : QWidget {
        qreal seen = 0;
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            seen = DevicePixelRatio(painter);
        }
    } widget;
    widget.resize(10, 10);
    // 20 pixels at ratio 2 are 10 logical ones, the widget's own size. render() redirects the
    // widget's painter into this image, so the ratio seen must be the image's 2, whatever the
    // widget's screen has.
    QImage target(QSize(20, 20), QImage::Format_RGB32);
    target.setDevicePixelRatio(2);
    widget.render(&target);
    EXPECT_EQ(widget.seen, 2);
}

TEST(DevicePixels, ImagesLandUnscaledOnDevicePixels) {
    QImage pattern(3, 2, QImage::Format_RGB32);
    // The six pixels all differ and none is white, so a shifted, mirrored or scaled drawing cannot
    // pass for the right one.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            pattern.setPixel(x, y, qRgb(40 * x, 100 * y, 7));
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage canvas(QSize(20, 10) * ratio, QImage::Format_RGB32);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.translate(1, 1); // the device point is absolute: the translation plays no part
        // Smooth scaling would blend neighbouring colours at the slightest scaling or fractional
        // offset, which the exact comparison below then finds.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage withRatio = pattern;
        withRatio.setDevicePixelRatio(ratio); // plays no part
        DrawAtDevicePixels(painter, QPoint(5, 3), withRatio);
        EXPECT_EQ(painter.worldTransform(), QTransform::fromTranslate(1, 1)); // restored
        painter.end();
        // Covers the pattern's 3 by 2 pixels at (5, 3) and a border of one pixel around them,
        // which must have stayed white.
        for (int y = 2; y < 6; ++y)
            for (int x = 4; x < 9; ++x) {
                const bool inside = x >= 5 && x < 8 && y >= 3 && y < 5;
                ASSERT_EQ(canvas.pixel(x, y), inside ? pattern.pixel(x - 5, y - 3) : QColor(Qt::white).rgb())
                    << x << "," << y;
            }
    }
}

} // namespace
} // namespace orma
