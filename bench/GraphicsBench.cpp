// BlurBitmap and SharpenBitmap on a 1920 x 1080 24-bit image, single-threaded, in Mpix/s
// ("items_per_second" counts pixels). bench/opencv_filters.py measures OpenCV's sepFilter2D with the
// same tent kernel and replicated border, and filter2D with the same 3 x 3 sharpen, for comparison.
#include "orma/graphics/XGraphic.Bitmap.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <random>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

QImage RandomImage() {
    std::mt19937 random(42);
    QImage image(kWidth, kHeight, QImage::Format_BGR888);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 3 * kWidth; ++x)
            image.scanLine(y)[x] = static_cast<uint8_t>(random() & 0xFF);
    return image;
}

void Blur(benchmark::State& state) {
    QImage image = RandomImage();
    const auto radius = static_cast<float>(state.range(0));
    for (auto _ : state) {
        orma::BlurBitmap(image, radius);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(Blur)->Arg(1)->Arg(10)->Arg(99)->Unit(benchmark::kMillisecond);

void Sharpen(benchmark::State& state) {
    QImage image = RandomImage();
    const QImage source = image;
    for (auto _ : state) {
        image = source;
        orma::SharpenBitmap(image, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(Sharpen)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
