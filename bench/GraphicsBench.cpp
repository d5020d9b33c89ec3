// BlurBitmap and SharpenBitmap on 24-bit images of 1920 x 1080 and 3840 x 2160 (the second argument is
// the height), in Mpix/s ("items_per_second" counts pixels), on as many threads as the filters choose
// for the cores the process may use (pin it with taskset to compare). bench/opencv_filters.py measures
// OpenCV's sepFilter2D with the same tent kernel and replicated border, and filter2D with the same
// 3 x 3 sharpen, for comparison. The steady sharpen reuses the memory of the last run's result, as
// repeated calls in a program do; the fresh one gets new memory for every result, as the first call on
// an image does (glibc then maps the result anew and each page faults in once).
#include "orma/graphics/XGraphic.Bitmap.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <random>

namespace {

QImage RandomImage(int height) {
    const int width = height * 16 / 9;
    std::mt19937 random(42);
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 3 * width; ++x)
            image.scanLine(y)[x] = static_cast<uint8_t>(random() & 0xFF);
    return image;
}

void Pixels(benchmark::State& state, const QImage& image) {
    state.SetItemsProcessed(state.iterations() * image.width() * image.height());
}

void Blur(benchmark::State& state) {
    QImage image = RandomImage(static_cast<int>(state.range(1)));
    const auto radius = static_cast<float>(state.range(0));
    for (auto _ : state) {
        orma::BlurBitmap(image, radius);
        benchmark::DoNotOptimize(image.constBits());
    }
    Pixels(state, image);
}
BENCHMARK(Blur)->ArgsProduct({{1, 10, 99}, {1080, 2160}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Sharpens a fresh copy of the image in every iteration.
void SharpenCopies(benchmark::State& state) {
    QImage image = RandomImage(static_cast<int>(state.range(1)));
    const QImage source = image;
    for (auto _ : state) {
        image = source;
        orma::SharpenBitmap(image, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(image.constBits());
    }
    Pixels(state, image);
}

void Sharpen(benchmark::State& state) {
    SharpenCopies(state);
}
BENCHMARK(Sharpen)->ArgsProduct({{5}, {1080, 2160}})->Unit(benchmark::kMillisecond)->UseRealTime();

void SharpenFresh(benchmark::State& state) {
    // A fixed threshold: every image-sized block is mapped on allocation and unmapped when freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    SharpenCopies(state);
}
BENCHMARK(SharpenFresh)->ArgsProduct({{5}, {1080, 2160}})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
