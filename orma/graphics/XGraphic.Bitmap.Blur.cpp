#include "orma/graphics/XGraphic.Bitmap.Detail.h"
#include "orma/graphics/XGraphic.Bitmap.h"
#include "orma/platform/Rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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

int StripWidth(int tapCount, int width) {
    const auto perPixel = static_cast<size_t>(tapCount) * kBytesPerPixel * sizeof(float);
    const int fits = static_cast<int>(kRingBudgetBytes / perPixel);
    return std::min(width, std::max(32, fits));
}

// Rows of an image through one pointer and the stride, taken once: QImage::scanLine checks for
// sharing on every call.
struct TRowAccess {
    uint8_t* bits;
    qsizetype stride;
    [[nodiscard]] uint8_t* Row(int y) const { return bits + y * stride; }
};

class TBlurStrip {
public:
    TBlurStrip(const TBlurKernel& kernel, int width, int height, int stripWidth)
        : kernel_(kernel), width_(width), height_(height), ringRows_(std::min(kernel.TapCount() + 1, height)),
          rowFloats_(RoundUpToBlock(kBytesPerPixel * stripWidth)),
          source_(static_cast<size_t>(rowFloats_ + kBytesPerPixel * (kernel.TapCount() - 1) + kBlockFloats)),
          ring_(static_cast<size_t>(ringRows_) * static_cast<size_t>(rowFloats_)),
          rows_(static_cast<size_t>(kernel.TapCount() + 1)) {}

    // Blurs columns x0 ... x0 + count - 1: reads source rows, writes target rows.
    void Run(const TRowAccess& source, const TRowAccess& target, int x0, int count) {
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

void BlurImage(QImage& image, const TBlurKernel& kernel) {
    const int width = image.width();
    const int height = image.height();
    const int stripWidth = StripWidth(kernel.TapCount() + 1, width);
    // Each row's horizontal sums are taken before that row is written, so one strip can work in
    // place; neighbouring strips read across their edges and need the unchanged source.
    QImage copy;
    if (stripWidth < width) {
        copy = image.copy();
        if (copy.isNull())
            throw std::bad_alloc();
    }
    const TRowAccess target{image.bits(), image.bytesPerLine()};
    const TRowAccess source = copy.isNull() ? target : TRowAccess{copy.bits(), copy.bytesPerLine()};
    TBlurStrip strip(kernel, width, height, stripWidth);
    for (int x0 = 0; x0 < width; x0 += stripWidth)
        strip.Run(source, target, x0, std::min(stripWidth, width - x0));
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

void BlurRadiusOne(QImage& image) {
    const int width = image.width();
    const int height = image.height();
    const auto count = static_cast<size_t>(kBytesPerPixel) * static_cast<size_t>(width);
    const TRowAccess rows{image.bits(), image.bytesPerLine()};
    // Row y + 1's sums are taken before row y is written, so every row is read before it changes.
    std::vector<uint16_t> ring(3 * count);
    const auto sums = [&](int y) { return ring.data() + static_cast<size_t>(y % 3) * count; };
    TentRowSums(rows.Row(0), sums(0), width);
    for (int y = 0; y < height; ++y) {
        if (y + 1 < height)
            TentRowSums(rows.Row(y + 1), sums(y + 1), width);
        Kernels().tentColumn(sums(std::max(y - 1, 0)), sums(y), sums(std::min(y + 1, height - 1)),
                             rows.Row(y), static_cast<int>(count));
    }
}

// ---- sharpen driver ----------------------------------------------------------------------------

// Above this amount every result is already 0, 255 or the centre, exactly as with this amount; the
// limit keeps the sums in 32-bit range.
constexpr int kSaturatingAmount = 192 * 256;

// A pixel by the definition: a neighbour outside the image is replaced by the centre pixel.
void SharpenPixelAtBorder(const QImage& source, QImage& target, int x, int y, int amount) {
    const uint8_t* centre = source.constScanLine(y) + kBytesPerPixel * x;
    uint8_t* out = target.scanLine(y) + kBytesPerPixel * x;
    for (int c = 0; c < kBytesPerPixel; ++c) {
        int diagonals = 0;
        for (int dy : {-1, 1}) {
            for (int dx : {-1, 1}) {
                const int nx = x + dx;
                const int ny = y + dy;
                const bool inside = nx >= 0 && nx < source.width() && ny >= 0 && ny < source.height();
                diagonals += inside ? source.constScanLine(ny)[kBytesPerPixel * nx + c] : centre[c];
            }
        }
        out[c] = SharpenResult(SharpenSum(centre[c], diagonals, amount));
    }
}

void SharpenImage(const QImage& source, QImage& target, int amount) {
    const int width = source.width();
    const int height = source.height();
    for (int y = 0; y < height; ++y) {
        if (y == 0 || y == height - 1 || width < 3) {
            for (int x = 0; x < width; ++x)
                SharpenPixelAtBorder(source, target, x, y, amount);
            continue;
        }
        SharpenPixelAtBorder(source, target, 0, y, amount);
        Kernels().sharpen(source.constScanLine(y - 1), source.constScanLine(y), source.constScanLine(y + 1),
                          target.scanLine(y), kBytesPerPixel, kBytesPerPixel * (width - 1), amount);
        SharpenPixelAtBorder(source, target, width - 1, y, amount);
    }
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
