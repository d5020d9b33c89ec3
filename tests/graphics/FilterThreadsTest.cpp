// The filters spread over several threads give the very bytes of the single-threaded run: sizes whose
// columns or rows do not split evenly, fewer rows or columns than threads, and every blur path (radius 1,
// one strip, strips for the cache).
#include "orma/graphics/XGraphic.Bitmap.Detail.h"
#include "orma/graphics/XGraphic.Bitmap.h"
#include "tests/graphics/RandomImage.h"

#include <QImage>
#include <gtest/gtest.h>

namespace orma {
namespace {

using test::RandomImage;

// The threads go back to the choice by size after each test.
class FilterThreads : public ::testing::Test {
protected:
    void TearDown() override { BitmapDetail::SetFilterThreads(0); }

    template <typename Filter> static QImage Run(const QImage& source, int threads, Filter filter) {
        BitmapDetail::SetFilterThreads(threads);
        QImage image = source.copy();
        filter(image);
        return image;
    }
};

struct TCase {
    int width;
    int height;
};
const TCase kCases[] = {{203, 37}, {1000, 17}, {97, 5}, {1, 40}, {40, 1}, {641, 3}, {2, 2}};

TEST_F(FilterThreads, BlurGivesTheSingleThreadedBytes) {
    uint32_t seed = 1;
    for (const TCase& size : kCases) {
        const QImage source = RandomImage(size.width, size.height, seed++);
        for (const float radius : {1.0f, 2.5f, 10.0f, 99.0f}) {
            const auto blur = [radius](QImage& image) { BlurBitmap(image, radius); };
            const QImage single = Run(source, 1, blur);
            for (const int threads : {2, 3, 4, 7})
                EXPECT_EQ(Run(source, threads, blur), single)
                    << size.width << " x " << size.height << ", radius " << radius << ", " << threads
                    << " threads";
        }
    }
}

TEST_F(FilterThreads, SharpenGivesTheSingleThreadedBytes) {
    uint32_t seed = 100;
    for (const TCase& size : kCases) {
        const QImage source = RandomImage(size.width, size.height, seed++);
        const auto sharpen = [](QImage& image) { SharpenBitmap(image, 7); };
        const QImage single = Run(source, 1, sharpen);
        for (const int threads : {2, 3, 4, 7})
            EXPECT_EQ(Run(source, threads, sharpen), single)
                << size.width << " x " << size.height << ", " << threads << " threads";
    }
}

} // namespace
} // namespace orma
