#include "orma/graphics/XGraphic.Bitmap.Detail.h"
#include "orma/graphics/XGraphic.Bitmap.h"
#include "orma/platform/ParallelParts.h"
#include "orma/platform/Rounding.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace orma {

namespace BitmapDetail {

// The toolkit's switch of a bitmap to 24 bits per pixel: the stored blue, green and red bytes stay
// and the alpha byte goes. Qt would un-premultiply a premultiplied 32-bit image first, which
// changes the colours; read as its straight twin, its bytes go across unchanged.
void SetPixelFormat24(QImage& bitmap) {
    if (bitmap.format() == QImage::Format_BGR888)
        return;
    QImage stored = bitmap;
    if (stored.format() == QImage::Format_ARGB32_Premultiplied)
        stored.reinterpretAsFormat(QImage::Format_ARGB32);
    else if (stored.format() == QImage::Format_RGBA8888_Premultiplied)
        stored.reinterpretAsFormat(QImage::Format_RGBA8888);
    bitmap = stored.convertToFormat(QImage::Format_BGR888);
}

namespace {

std::atomic<int> fixedFilterThreads{0};

// Each thread beyond the first must get this much work for its start to pay.
constexpr qint64 kUnitsPerThread = 500;

} // namespace

int FilterThreads(qint64 units) {
    if (const int fixed = fixedFilterThreads.load(); fixed > 0)
        return fixed;
    return static_cast<int>(std::clamp<qint64>(units / kUnitsPerThread, 1, AvailableCores()));
}

void SetFilterThreads(int threads) {
    fixedFilterThreads = std::max(threads, 0);
}

} // namespace BitmapDetail

namespace {

using namespace BitmapDetail;

// ---- blur kernel -------------------------------------------------------------------------------

constexpr int kKernelSlots = 201;
constexpr int kKernelCentre = 100;
constexpr float kMaxBlurRadius = 99.0f;

struct TBlurKernel {
    std::array<float, kKernelSlots> weights{}; // slot kKernelCentre + i holds tap i
    uint8_t half = 0;                          // K: taps run from -K to K
    [[nodiscard]] const float* Taps() const { return &weights[static_cast<size_t>(kKernelCentre - half)]; }
    [[nodiscard]] int TapCount() const { return 2 * half + 1; }
};

// A tent of weights r1 - |i|, all positive, normalised to sum 1; every step in single precision.
TBlurKernel MakeBlurKernel(float radius) {
    TBlurKernel kernel;
    const float r1 = radius + 1.0f;
    kernel.half = static_cast<uint8_t>(r1);
    if (r1 == std::trunc(r1))
        --kernel.half;
    const int k = kernel.half;
    float sum = 0;
    for (int i = -k; i <= k; ++i) {
        float& w = kernel.weights[static_cast<size_t>(kKernelCentre + i)];
        w = r1 - static_cast<float>(std::abs(i));
        sum += w;
    }
    for (int i = -k; i <= k; ++i)
        kernel.weights[static_cast<size_t>(kKernelCentre + i)] /= sum;
    return kernel;
}

// ---- blur driver -------------------------------------------------------------------------------
//
// The vertical pass makes two output rows at a time from 2K + 2 rows of horizontal sums. They live
// in a ring of rows, and for large radii the image is cut into column strips so that the ring stays
// in the second-level cache.

constexpr size_t kRingBudgetBytes = 512 * 1024;

int RoundUpToBlock(int floats) {
    return (floats + kBlockFloats - 1) / kBlockFloats * kBlockFloats;
}

int CacheStripWidth(int tapCount, int width) {
    const auto perPixel = static_cast<size_t>(tapCount) * kBytesPerPixel * sizeof(float);
    const int fits = static_cast<int>(kRingBudgetBytes / perPixel);
    return std::min(width, std::max(32, fits));
}

// Strips narrow enough for the cache, and at least one per thread in a whole number per thread, so that
// the threads finish together; never narrower than 32 columns, where the edges would cost more than
// the strip.
int StripCount(int tapCount, int width, int threads) {
    const int forCache = (width + CacheStripWidth(tapCount, width) - 1) / CacheStripWidth(tapCount, width);
    if (threads <= 1)
        return forCache;
    const int balanced = (forCache + threads - 1) / threads * threads;
    return std::max(1, std::min(balanced, width / 32));
}

// Rows of an image through one pointer and the stride, taken once: QImage::scanLine checks for
// sharing on every call.
template <typename Byte> struct TRows {
    Byte* bits;
    qsizetype stride;
    [[nodiscard]] Byte* Row(int y) const { return bits + y * stride; }
};
using TRowAccess = TRows<uint8_t>;
using TSourceRows = TRows<const uint8_t>;

TSourceRows SourceRows(const QImage& image) {
    return {image.constBits(), image.bytesPerLine()};
}

class TBlurStrip {
public:
    TBlurStrip(const TBlurKernel& kernel, int width, int height, int stripWidth)
        : kernel_(kernel), width_(width), height_(height), ringRows_(std::min(kernel.TapCount() + 1, height)),
          rowFloats_(RoundUpToBlock(kBytesPerPixel * stripWidth)),
          source_(static_cast<size_t>(rowFloats_ + kBytesPerPixel * (kernel.TapCount() - 1) + kBlockFloats)),
          ring_(static_cast<size_t>(ringRows_) * static_cast<size_t>(rowFloats_)),
          rows_(static_cast<size_t>(kernel.TapCount() + 1)) {}

    // Blurs columns x0 ... x0 + count - 1: reads source rows, writes target rows.
    void Run(const TSourceRows& source, const TRowAccess& target, int x0, int count) {
        int next = 0;
        const int k = kernel_.half;
        for (int y = 0; y < height_; y += 2) {
            const bool pair = y + 1 < height_;
            for (const int last = std::min(y + pair + k, height_ - 1); next <= last; ++next)
                Horizontal(source.Row(next), next, x0, count);
            for (int t = 0; t < kernel_.TapCount() + pair; ++t)
                rows_[static_cast<size_t>(t)] = RingRow(std::clamp(y + t - k, 0, height_ - 1));
            uint8_t* out = target.Row(y) + kBytesPerPixel * x0;
            if (pair)
                Kernels().verticalPair(rows_.data(), kernel_.Taps(), kernel_.TapCount(), out,
                                       target.Row(y + 1) + kBytesPerPixel * x0, kBytesPerPixel * count);
            else
                Kernels().vertical(rows_.data(), kernel_.Taps(), kernel_.TapCount(), out,
                                   kBytesPerPixel * count);
        }
    }

private:
    float* RingRow(int y) {
        return ring_.data() + static_cast<size_t>(y % ringRows_) * static_cast<size_t>(rowFloats_);
    }

    // Source columns x0 - K ... x0 + count + K - 1 as floats, columns outside the image replicated.
    void Horizontal(const uint8_t* row, int y, int x0, int count) {
        const int k = kernel_.half;
        const int first = x0 - k;
        const int end = x0 + count + k;
        const int inFirst = std::max(first, 0);
        const int inEnd = std::min(end, width_);
        float* dst = source_.data();
        for (int x = first; x < inFirst; ++x, dst += kBytesPerPixel)
            ToFloatPlain(row, dst, kBytesPerPixel);
        Kernels().toFloat(row + kBytesPerPixel * inFirst, dst, kBytesPerPixel * (inEnd - inFirst));
        dst += kBytesPerPixel * (inEnd - inFirst);
        for (int x = inEnd; x < end; ++x, dst += kBytesPerPixel)
            ToFloatPlain(row + kBytesPerPixel * (width_ - 1), dst, kBytesPerPixel);
        Kernels().horizontal(source_.data(), kernel_.Taps(), kernel_.TapCount(), RingRow(y), rowFloats_);
    }

    const TBlurKernel& kernel_;
    int width_;
    int height_;
    int ringRows_;
    int rowFloats_;
    std::vector<float> source_; // one padded source row; the padding stays 0
    std::vector<float> ring_;
    std::vector<const float*> rows_;
};

// Work units of a blur: about a microsecond each on one core.
qint64 BlurUnits(const QImage& image, int tapCount) {
    return qint64(image.width()) * image.height() * tapCount / 4096;
}

// A writable copy of the image's pixels, for passes that must read what others overwrite.
QImage SourceCopy(const QImage& image) {
    QImage copy = image.copy();
    if (copy.isNull())
        throw std::bad_alloc();
    return copy;
}

// Column strips, each blurred whole (both passes) by one thread: every pixel is summed exactly as on
// one thread, so the bytes do not depend on the number of threads.
void BlurImage(QImage& image, const TBlurKernel& kernel) {
    const int width = image.width();
    const int height = image.height();
    const int threads = FilterThreads(BlurUnits(image, kernel.TapCount()));
    const int strips = StripCount(kernel.TapCount() + 1, width, threads);
    // Each row's horizontal sums are taken before that row is written, so one strip can work in
    // place; neighbouring strips read across their edges and need the unchanged source.
    const QImage copy = strips > 1 ? SourceCopy(image) : QImage();
    const TRowAccess target{image.bits(), image.bytesPerLine()};
    const TSourceRows source = copy.isNull() ? TSourceRows{target.bits, target.stride} : SourceRows(copy);
    const auto stripBegin = [&](int strip) { return static_cast<int>(qint64(width) * strip / strips); };
    const int widest = (width + strips - 1) / strips;
    std::vector<std::unique_ptr<TBlurStrip>> workers(static_cast<size_t>(std::min(threads, strips)));
    RunParts(strips, threads, [&](int worker, int strip) {
        auto& blur = workers[static_cast<size_t>(worker)];
        if (!blur)
            blur = std::make_unique<TBlurStrip>(kernel, width, height, widest);
        blur->Run(source, target, stripBegin(strip), stripBegin(strip + 1) - stripBegin(strip));
    });
}

// ---- blur of radius 1 ----------------------------------------------------------------------------
//
// Radius 1 has the weights 1/4, 1/2, 1/4. Every product and partial sum of both passes is then a
// multiple of 1/16 below 256 and so exact in single precision: the definition's sums are the integer
// sums a + 2b + c along each row and (h0 + 2 h1 + h2) / 16 down each column, and the rounding half to
// even can be done on integers. Three rows of row sums in 16 bits replace the float buffer.

bool IsRadiusOneKernel(const TBlurKernel& kernel) {
    const float* w = kernel.Taps();
    return kernel.half == 1 && w[0] == 0.25f && w[1] == 0.5f && w[2] == 0.25f;
}

// Row sums with the columns left and right of the image replicated.
void TentRowSums(const uint8_t* row, uint16_t* out, int width) {
    const int last = kBytesPerPixel * (width - 1);
    for (int c = 0; c < kBytesPerPixel; ++c) {
        const int left = row[c];
        const int right = row[last + c];
        out[c] = static_cast<uint16_t>(3 * left + (width > 1 ? row[kBytesPerPixel + c] : left));
        out[last + c] =
            static_cast<uint16_t>((width > 1 ? row[last - kBytesPerPixel + c] : right) + 3 * right);
    }
    if (width > 2)
        Kernels().tentRow(row, out, kBytesPerPixel, last);
}

// The row sums of rows y0 - 1 and y1, the rows next to a band of rows y0 ... y1 - 1, taken before
// any band is written: they belong to the neighbouring bands.
struct TBandEdges {
    std::vector<uint16_t> above;
    std::vector<uint16_t> below;
};

// Rows y0 ... y1 - 1 in place: row y + 1's sums are taken before row y is written, so every row is read
// before it changes.
void BlurRadiusOneBand(const TRowAccess& rows, int width, int height, int y0, int y1,
                       const TBandEdges& edges) {
    const auto count = static_cast<size_t>(kBytesPerPixel) * static_cast<size_t>(width);
    std::vector<uint16_t> ring(3 * count);
    const auto sums = [&](int y) { return ring.data() + static_cast<size_t>(y % 3) * count; };
    const auto rowSums = [&](int y) -> const uint16_t* {
        y = std::clamp(y, 0, height - 1);
        return y < y0 ? edges.above.data() : y >= y1 ? edges.below.data() : sums(y);
    };
    TentRowSums(rows.Row(y0), sums(y0), width);
    for (int y = y0; y < y1; ++y) {
        if (y + 1 < y1)
            TentRowSums(rows.Row(y + 1), sums(y + 1), width);
        Kernels().tentColumn(rowSums(y - 1), rowSums(y), rowSums(y + 1), rows.Row(y),
                             static_cast<int>(count));
    }
}

// Bands of rows, one thread each, in place.
void BlurRadiusOne(QImage& image) {
    const int width = image.width();
    const int height = image.height();
    const int bands = std::min(FilterThreads(BlurUnits(image, 1) / 2), height);
    const TRowAccess rows{image.bits(), image.bytesPerLine()};
    const auto bandBegin = [&](int band) { return static_cast<int>(qint64(height) * band / bands); };
    const auto count = static_cast<size_t>(kBytesPerPixel) * static_cast<size_t>(width);
    std::vector<TBandEdges> edges(static_cast<size_t>(bands));
    for (int band = 0; band < bands; ++band) {
        TBandEdges& edge = edges[static_cast<size_t>(band)];
        if (band > 0) {
            edge.above.resize(count);
            TentRowSums(rows.Row(bandBegin(band) - 1), edge.above.data(), width);
        }
        if (band + 1 < bands) {
            edge.below.resize(count);
            TentRowSums(rows.Row(bandBegin(band + 1)), edge.below.data(), width);
        }
    }
    RunParts(bands, bands, [&](int, int band) {
        BlurRadiusOneBand(rows, width, height, bandBegin(band), bandBegin(band + 1),
                          edges[static_cast<size_t>(band)]);
    });
}

// ---- sharpen driver ----------------------------------------------------------------------------

// Above this amount every result is already 0, 255 or the centre, exactly as with this amount; the
// limit keeps the sums in 32-bit range.
constexpr int kSaturatingAmount = 192 * 256;

// A pixel by the definition: a neighbour outside the image is replaced by the centre pixel.
void SharpenPixelAtBorder(const TSourceRows& source, const TRowAccess& target, int width, int height, int x,
                          int y, int amount) {
    const uint8_t* centre = source.Row(y) + kBytesPerPixel * x;
    uint8_t* out = target.Row(y) + kBytesPerPixel * x;
    for (int c = 0; c < kBytesPerPixel; ++c) {
        int diagonals = 0;
        for (int dy : {-1, 1}) {
            for (int dx : {-1, 1}) {
                const int nx = x + dx;
                const int ny = y + dy;
                const bool inside = nx >= 0 && nx < width && ny >= 0 && ny < height;
                diagonals += inside ? source.Row(ny)[kBytesPerPixel * nx + c] : centre[c];
            }
        }
        out[c] = SharpenResult(SharpenSum(centre[c], diagonals, amount));
    }
}

// Rows y0 ... y1 - 1 of target from source.
void SharpenRows(const TSourceRows& source, const TRowAccess& target, int width, int height, int y0, int y1,
                 int amount) {
    for (int y = y0; y < y1; ++y) {
        if (y == 0 || y == height - 1 || width < 3) {
            for (int x = 0; x < width; ++x)
                SharpenPixelAtBorder(source, target, width, height, x, y, amount);
            continue;
        }
        SharpenPixelAtBorder(source, target, width, height, 0, y, amount);
        Kernels().sharpen(source.Row(y - 1), source.Row(y), source.Row(y + 1), target.Row(y), kBytesPerPixel,
                          kBytesPerPixel * (width - 1), amount);
        SharpenPixelAtBorder(source, target, width, height, width - 1, y, amount);
    }
}

// Bands of rows, one thread each: the source is only read, so the bands are independent.
void SharpenImage(const QImage& source, QImage& target, int amount) {
    const int width = source.width();
    const int height = source.height();
    const int bands = std::min(FilterThreads(qint64(width) * height / 1024), height);
    const TSourceRows from = SourceRows(source);
    const TRowAccess to{target.bits(), target.bytesPerLine()};
    const auto bandBegin = [&](int band) { return static_cast<int>(qint64(height) * band / bands); };
    RunParts(bands, bands, [&](int, int band) {
        SharpenRows(from, to, width, height, bandBegin(band), bandBegin(band + 1), amount);
    });
}

} // namespace

void BlurBitmap(QImage& bitmap, float radius) {
    if (!(radius > 0))
        return;
    SetPixelFormat24(bitmap);
    if (bitmap.isNull())
        return;
    const TBlurKernel kernel = MakeBlurKernel(std::min(radius, kMaxBlurRadius));
    if (IsRadiusOneKernel(kernel))
        BlurRadiusOne(bitmap);
    else
        BlurImage(bitmap, kernel);
}

void SharpenBitmap(QImage& bitmap, int amount) {
    if (amount <= 0 || bitmap.isNull())
        return;
    if (bitmap.format() != QImage::Format_BGR888)
        throw std::invalid_argument("SharpenBitmap needs a 24-bit bitmap");
    QImage copy(bitmap.size(), QImage::Format_BGR888);
    if (copy.isNull())
        throw std::bad_alloc();
    SharpenImage(bitmap, copy, std::min(amount, kSaturatingAmount));
    bitmap = copy;
}

} // namespace orma
