#include "graphics/XGraphic.Bitmap.h"

#include "graphics/XGraphic.h"
#include "platform/DevicePixels.h"
#include "platform/Rounding.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <stdexcept>
#include <vector>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ORMA_HAVE_AVX2_PATH 1
#define ORMA_AVX2 __attribute__((target("avx2,fma")))
#else
#define ORMA_HAVE_AVX2_PATH 0
#endif

namespace orma {
namespace {

// ---- blur kernel -------------------------------------------------------------------------------

constexpr int KernelSlots = 201;
constexpr int KernelCentre = 100;
constexpr float MaxBlurRadius = 99.0f;
constexpr int BytesPerPixel = 3;

struct TBlurKernel {
    std::array<float, KernelSlots> weights{}; // slot KernelCentre + i holds tap i
    uint8_t half = 0;                         // K: taps run from -K to K
    [[nodiscard]] const float* Taps() const { return &weights[static_cast<size_t>(KernelCentre - half)]; }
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
        float& w = kernel.weights[static_cast<size_t>(KernelCentre + i)];
        w = r1 - static_cast<float>(std::abs(i));
        sum += w;
    }
    for (int i = -k; i <= k; ++i)
        kernel.weights[static_cast<size_t>(KernelCentre + i)] /= sum;
    return kernel;
}

// ---- blur and sharpen kernels, one plain and one vectorised set ----------------------------------
//
// Both passes of the blur work on rows of interleaved channel values (blue, green, red, blue, ...),
// so a tap at column offset i is a float offset of 3 * i and the three channels need no separate
// handling. The kernels vectorise across those values and keep the taps in their order, so every
// value gets exactly the summation of the definition: per tap one fused multiply-add in single
// precision. The partial sums of the horizontal pass only grow (bytes and weights are >= 0), so
// limiting each step to 0 ... 255 gives the same as limiting the final sum to 255.

constexpr int BlockFloats = 64; // values per kernel block; row buffers are padded to a multiple

struct TFilterKernels {
    // dst[j] := bytes as floats, j < count.
    void (*toFloat)(const uint8_t* src, float* dst, int count);
    // out[j] := min(255, taps applied to src[j + 3 t]), j < count (count a multiple of BlockFloats).
    void (*horizontal)(const float* src, const float* taps, int tapCount, float* out, int count);
    // out[j] := the rounded, limited sum of taps applied to rows[t][j], j < count.
    void (*vertical)(const float* const* rows, const float* taps, int tapCount, uint8_t* out, int count);
    // Two neighbouring rows at once, each loaded row serving both: out0 from rows[0 ... tapCount - 1],
    // out1 from rows[1 ... tapCount].
    void (*verticalPair)(const float* const* rows, const float* taps, int tapCount, uint8_t* out0,
                         uint8_t* out1, int count);
    // Sharpen of interior bytes j in [begin, end) of a row with rows above and below.
    void (*sharpen)(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* out, int begin,
                    int end, int amount);
    // The blur of radius 1 in integers (see BlurRadiusOne): out[j] := row[j - 3] + 2 row[j] + row[j + 3]
    // for interior bytes j in [begin, end).
    void (*tentRow)(const uint8_t* row, uint16_t* out, int begin, int end);
    // out[j] := (up[j] + 2 mid[j] + down[j]) / 16 rounded half to even, j < count.
    void (*tentColumn)(const uint16_t* up, const uint16_t* mid, const uint16_t* down, uint8_t* out,
                       int count);
};

// Half to even (the default rounding mode), then limited to 0 ... 255.
uint8_t RoundToByte(float sum) {
    return static_cast<uint8_t>(std::clamp(std::nearbyint(sum), 0.0f, 255.0f));
}

// The sharpen's result byte: the kernel sum over 192, truncated toward zero, limited to 0 ... 255.
uint8_t SharpenResult(int sum) {
    return static_cast<uint8_t>(std::clamp(sum / 192, 0, 255));
}

int SharpenSum(int centre, int diagonals, int amount) {
    return (4 * amount + 192) * centre - amount * diagonals;
}

// a * b + c rounded once to single precision, without fused hardware: the product is exact in
// double, the sum's rounding error is found exactly (two-sum), and an inexact sum is rounded to odd,
// after which rounding to single is correct. The library's fmaf would do the same through slow
// rounding-mode switches.
float FusedMultiplyAdd(float a, float b, float c) {
    const double product = static_cast<double>(a) * b;
    double sum = product + c;
    const double back = sum - product;
    const double error = (product - (sum - back)) + (c - back);
    if (error != 0) {
        auto bits = std::bit_cast<uint64_t>(sum);
        if ((bits & 1) == 0)
            bits = (error > 0) == (sum > 0) ? bits + 1 : bits - 1;
        sum = std::bit_cast<double>(bits);
    }
    return static_cast<float>(sum);
}

void ToFloatPlain(const uint8_t* src, float* dst, int count) {
    for (int j = 0; j < count; ++j)
        dst[j] = src[j];
}

void HorizontalPlain(const float* src, const float* taps, int tapCount, float* out, int count) {
    for (int j = 0; j < count; ++j) {
        float sum = 0;
        for (int t = 0; t < tapCount; ++t)
            sum = FusedMultiplyAdd(src[j + BytesPerPixel * t], taps[t], sum);
        out[j] = std::min(sum, 255.0f);
    }
}

void VerticalPlain(const float* const* rows, const float* taps, int tapCount, uint8_t* out, int count) {
    for (int j = 0; j < count; ++j) {
        float sum = 0;
        for (int t = 0; t < tapCount; ++t)
            sum = FusedMultiplyAdd(rows[t][j], taps[t], sum);
        out[j] = RoundToByte(sum);
    }
}

void VerticalPairPlain(const float* const* rows, const float* taps, int tapCount, uint8_t* out0,
                       uint8_t* out1, int count) {
    VerticalPlain(rows, taps, tapCount, out0, count);
    VerticalPlain(rows + 1, taps, tapCount, out1, count);
}

void SharpenPlain(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* out, int begin,
                  int end, int amount) {
    for (int j = begin; j < end; ++j) {
        const int diagonals = up[j - 3] + up[j + 3] + down[j - 3] + down[j + 3];
        out[j] = SharpenResult(SharpenSum(mid[j], diagonals, amount));
    }
}

void TentRowPlain(const uint8_t* row, uint16_t* out, int begin, int end) {
    for (int j = begin; j < end; ++j)
        out[j] = static_cast<uint16_t>(row[j - 3] + 2 * row[j] + row[j + 3]);
}

// sum / 16 rounded half to even, for sums 0 ... 16 * 255: adding 7 rounds the halves down, and the
// quotient's lowest bit raises exactly those of odd quotients.
uint8_t SixteenthRounded(int sum) {
    return static_cast<uint8_t>((sum + 7 + ((sum >> 4) & 1)) >> 4);
}

void TentColumnPlain(const uint16_t* up, const uint16_t* mid, const uint16_t* down, uint8_t* out, int count) {
    for (int j = 0; j < count; ++j)
        out[j] = SixteenthRounded(up[j] + 2 * mid[j] + down[j]);
}

#if ORMA_HAVE_AVX2_PATH

// 32 int32 values (each 0 ... 255 after saturation) into 32 bytes in order.
ORMA_AVX2 __m256i PackToBytes(__m256i a, __m256i b, __m256i c, __m256i d) {
    const __m256i ab = _mm256_packus_epi32(a, b);
    const __m256i cd = _mm256_packus_epi32(c, d);
    const __m256i bytes = _mm256_packus_epi16(ab, cd);
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

ORMA_AVX2 void ToFloatAvx2(const uint8_t* src, float* dst, int count) {
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + j));
        _mm256_storeu_ps(dst + j, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)));
    }
    ToFloatPlain(src + j, dst + j, count - j);
}

ORMA_AVX2 void HorizontalAvx2(const float* src, const float* taps, int tapCount, float* out, int count) {
    const __m256 limit = _mm256_set1_ps(255.0f);
    for (int j = 0; j < count; j += BlockFloats) {
        __m256 acc[8];
#pragma GCC unroll 8
        for (auto& a : acc)
            a = _mm256_setzero_ps();
        const float* s = src + j;
        for (int t = 0; t < tapCount; ++t, s += BytesPerPixel) {
            const __m256 w = _mm256_broadcast_ss(taps + t);
#pragma GCC unroll 8
            for (int v = 0; v < 8; ++v)
                acc[v] = _mm256_fmadd_ps(_mm256_loadu_ps(s + 8 * v), w, acc[v]);
        }
#pragma GCC unroll 8
        for (int v = 0; v < 8; ++v)
            _mm256_storeu_ps(out + j + 8 * v, _mm256_min_ps(acc[v], limit));
    }
}

ORMA_AVX2 void VerticalAvx2(const float* const* rows, const float* taps, int tapCount, uint8_t* out,
                            int count) {
    alignas(32) uint8_t tail[BlockFloats];
    for (int j = 0; j < count; j += BlockFloats) {
        __m256 acc[8];
#pragma GCC unroll 8
        for (auto& a : acc)
            a = _mm256_setzero_ps();
        for (int t = 0; t < tapCount; ++t) {
            const float* r = rows[t] + j;
            const __m256 w = _mm256_broadcast_ss(taps + t);
#pragma GCC unroll 8
            for (int v = 0; v < 8; ++v)
                acc[v] = _mm256_fmadd_ps(_mm256_loadu_ps(r + 8 * v), w, acc[v]);
        }
        // cvtps rounds half to even (the default rounding mode); the packs limit to 0 ... 255.
        __m256i n[8];
#pragma GCC unroll 8
        for (int v = 0; v < 8; ++v)
            n[v] = _mm256_cvtps_epi32(acc[v]);
        const __m256i lo = PackToBytes(n[0], n[1], n[2], n[3]);
        const __m256i hi = PackToBytes(n[4], n[5], n[6], n[7]);
        uint8_t* dst = j + BlockFloats <= count ? out + j : tail;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), hi);
        if (dst == tail)
            std::memcpy(out + j, tail, static_cast<size_t>(count - j));
    }
}

// Stores 32 bytes, or the first count of them.
ORMA_AVX2 void StoreBytes(uint8_t* out, __m256i bytes, int count) {
    if (count >= 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
        return;
    }
    alignas(32) uint8_t tail[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(tail), bytes);
    std::memcpy(out, tail, static_cast<size_t>(count));
}

ORMA_AVX2 __m256i RoundToBytes(const __m256* sums) {
    return PackToBytes(_mm256_cvtps_epi32(sums[0]), _mm256_cvtps_epi32(sums[1]), _mm256_cvtps_epi32(sums[2]),
                       _mm256_cvtps_epi32(sums[3]));
}

ORMA_AVX2 void VerticalPairAvx2(const float* const* rows, const float* taps, int tapCount, uint8_t* out0,
                                uint8_t* out1, int count) {
    for (int j = 0; j < count; j += 32) {
        __m256 a[4];
        __m256 b[4];
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) {
            a[v] = _mm256_mul_ps(_mm256_loadu_ps(rows[0] + j + 8 * v), _mm256_broadcast_ss(taps));
            b[v] = _mm256_setzero_ps();
        }
        for (int q = 1; q < tapCount; ++q) {
            const float* r = rows[q] + j;
            const __m256 wa = _mm256_broadcast_ss(taps + q);
            const __m256 wb = _mm256_broadcast_ss(taps + q - 1);
#pragma GCC unroll 4
            for (int v = 0; v < 4; ++v) {
                const __m256 x = _mm256_loadu_ps(r + 8 * v);
                a[v] = _mm256_fmadd_ps(x, wa, a[v]);
                b[v] = _mm256_fmadd_ps(x, wb, b[v]);
            }
        }
        const float* last = rows[tapCount] + j;
        const __m256 wl = _mm256_broadcast_ss(taps + tapCount - 1);
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v)
            b[v] = _mm256_fmadd_ps(_mm256_loadu_ps(last + 8 * v), wl, b[v]);
        StoreBytes(out0 + j, RoundToBytes(a), count - j);
        StoreBytes(out1 + j, RoundToBytes(b), count - j);
    }
}

ORMA_AVX2 __m256i LoadBytes8(const uint8_t* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Eight sharpen results: the sum limited to 0 ... 255 * 192 + 191 first, which keeps every result
// of the truncating division and its limits, then divided by 192 as (n / 64) / 3 exactly.
ORMA_AVX2 __m256i SharpenEight(const uint8_t* up, const uint8_t* mid, const uint8_t* down,
                               __m256i centreWeight, __m256i amount) {
    const __m256i diagonals = _mm256_add_epi32(_mm256_add_epi32(LoadBytes8(up - 3), LoadBytes8(up + 3)),
                                               _mm256_add_epi32(LoadBytes8(down - 3), LoadBytes8(down + 3)));
    __m256i sum = _mm256_sub_epi32(_mm256_mullo_epi32(LoadBytes8(mid), centreWeight),
                                   _mm256_mullo_epi32(diagonals, amount));
    sum = _mm256_min_epi32(_mm256_max_epi32(sum, _mm256_setzero_si256()), _mm256_set1_epi32(255 * 192 + 191));
    const __m256i q = _mm256_srli_epi32(sum, 6);
    return _mm256_srli_epi32(_mm256_mullo_epi32(q, _mm256_set1_epi32(43691)), 17);
}

ORMA_AVX2 void SharpenAvx2(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* out,
                           int begin, int end, int amount) {
    const __m256i centreWeight = _mm256_set1_epi32(4 * amount + 192);
    const __m256i weight = _mm256_set1_epi32(amount);
    int j = begin;
    // The loads reach 3 bytes beyond a block; interior bytes end 3 bytes before the row does.
    for (; j + 32 <= end; j += 32) {
        const __m256i a = SharpenEight(up + j, mid + j, down + j, centreWeight, weight);
        const __m256i b = SharpenEight(up + j + 8, mid + j + 8, down + j + 8, centreWeight, weight);
        const __m256i c = SharpenEight(up + j + 16, mid + j + 16, down + j + 16, centreWeight, weight);
        const __m256i d = SharpenEight(up + j + 24, mid + j + 24, down + j + 24, centreWeight, weight);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), PackToBytes(a, b, c, d));
    }
    SharpenPlain(up, mid, down, out, j, end, amount);
}

ORMA_AVX2 __m256i LoadBytes16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

ORMA_AVX2 void TentRowAvx2(const uint8_t* row, uint16_t* out, int begin, int end) {
    int j = begin;
    // The loads reach 3 bytes beyond a block; interior bytes end 3 bytes before the row does.
    for (; j + 16 <= end; j += 16) {
        const __m256i sides = _mm256_add_epi16(LoadBytes16(row + j - 3), LoadBytes16(row + j + 3));
        const __m256i sum = _mm256_add_epi16(sides, _mm256_slli_epi16(LoadBytes16(row + j), 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), sum);
    }
    TentRowPlain(row, out, j, end);
}

ORMA_AVX2 __m256i LoadWords16(const uint16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// SixteenthRounded of 16 column sums (at most 16 * 255, so no lane overflows).
ORMA_AVX2 __m256i TentSixteenths(const uint16_t* up, const uint16_t* mid, const uint16_t* down) {
    const __m256i sides = _mm256_add_epi16(LoadWords16(up), LoadWords16(down));
    const __m256i sum = _mm256_add_epi16(sides, _mm256_slli_epi16(LoadWords16(mid), 1));
    const __m256i odd = _mm256_and_si256(_mm256_srli_epi16(sum, 4), _mm256_set1_epi16(1));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(7)), odd), 4);
}

ORMA_AVX2 void TentColumnAvx2(const uint16_t* up, const uint16_t* mid, const uint16_t* down, uint8_t* out,
                              int count) {
    int j = 0;
    for (; j + 32 <= count; j += 32) {
        const __m256i a = TentSixteenths(up + j, mid + j, down + j);
        const __m256i b = TentSixteenths(up + j + 16, mid + j + 16, down + j + 16);
        // packus works per 128-bit lane; the permute puts the four quarters back in order.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), bytes);
    }
    TentColumnPlain(up + j, mid + j, down + j, out + j, count - j);
}

#endif

const TFilterKernels& Kernels() {
    static const TFilterKernels kernels = [] {
#if ORMA_HAVE_AVX2_PATH
        // ORMA_GRAPHICS_PLAIN_KERNELS=1 selects the plain path, so that it can be tested here too.
        const bool plainWanted = qEnvironmentVariableIntValue("ORMA_GRAPHICS_PLAIN_KERNELS") == 1;
        if (!plainWanted && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            return TFilterKernels{ToFloatAvx2, HorizontalAvx2, VerticalAvx2,  VerticalPairAvx2,
                                  SharpenAvx2, TentRowAvx2,    TentColumnAvx2};
#endif
        return TFilterKernels{ToFloatPlain, HorizontalPlain, VerticalPlain,  VerticalPairPlain,
                              SharpenPlain, TentRowPlain,    TentColumnPlain};
    }();
    return kernels;
}

// ---- blur driver -------------------------------------------------------------------------------
//
// The vertical pass makes two output rows at a time from 2K + 2 rows of horizontal sums. They live
// in a ring of rows, and for large radii the image is cut into column strips so that the ring stays
// in the second-level cache.

constexpr size_t RingBudgetBytes = 512 * 1024;

int RoundUpToBlock(int floats) {
    return (floats + BlockFloats - 1) / BlockFloats * BlockFloats;
}

int StripWidth(int tapCount, int width) {
    const auto perPixel = static_cast<size_t>(tapCount) * BytesPerPixel * sizeof(float);
    const int fits = static_cast<int>(RingBudgetBytes / perPixel);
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
          rowFloats_(RoundUpToBlock(BytesPerPixel * stripWidth)),
          source_(static_cast<size_t>(rowFloats_ + BytesPerPixel * (kernel.TapCount() - 1) + BlockFloats)),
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
            uint8_t* out = target.Row(y) + BytesPerPixel * x0;
            if (pair)
                Kernels().verticalPair(rows_.data(), kernel_.Taps(), kernel_.TapCount(), out,
                                       target.Row(y + 1) + BytesPerPixel * x0, BytesPerPixel * count);
            else
                Kernels().vertical(rows_.data(), kernel_.Taps(), kernel_.TapCount(), out,
                                   BytesPerPixel * count);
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
        for (int x = first; x < inFirst; ++x, dst += BytesPerPixel)
            ToFloatPlain(row, dst, BytesPerPixel);
        Kernels().toFloat(row + BytesPerPixel * inFirst, dst, BytesPerPixel * (inEnd - inFirst));
        dst += BytesPerPixel * (inEnd - inFirst);
        for (int x = inEnd; x < end; ++x, dst += BytesPerPixel)
            ToFloatPlain(row + BytesPerPixel * (width_ - 1), dst, BytesPerPixel);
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
    const int last = BytesPerPixel * (width - 1);
    for (int c = 0; c < BytesPerPixel; ++c) {
        const int left = row[c];
        const int right = row[last + c];
        out[c] = static_cast<uint16_t>(3 * left + (width > 1 ? row[BytesPerPixel + c] : left));
        out[last + c] =
            static_cast<uint16_t>((width > 1 ? row[last - BytesPerPixel + c] : right) + 3 * right);
    }
    if (width > 2)
        Kernels().tentRow(row, out, BytesPerPixel, last);
}

void BlurRadiusOne(QImage& image) {
    const int width = image.width();
    const int height = image.height();
    const auto count = static_cast<size_t>(BytesPerPixel) * static_cast<size_t>(width);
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
constexpr int SaturatingAmount = 192 * 256;

// A pixel by the definition: a neighbour outside the image is replaced by the centre pixel.
void SharpenPixelAtBorder(const QImage& source, QImage& target, int x, int y, int amount) {
    const uint8_t* centre = source.constScanLine(y) + BytesPerPixel * x;
    uint8_t* out = target.scanLine(y) + BytesPerPixel * x;
    for (int c = 0; c < BytesPerPixel; ++c) {
        int diagonals = 0;
        for (int dy : {-1, 1}) {
            for (int dx : {-1, 1}) {
                const int nx = x + dx;
                const int ny = y + dy;
                const bool inside = nx >= 0 && nx < source.width() && ny >= 0 && ny < source.height();
                diagonals += inside ? source.constScanLine(ny)[BytesPerPixel * nx + c] : centre[c];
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
                          target.scanLine(y), BytesPerPixel, BytesPerPixel * (width - 1), amount);
        SharpenPixelAtBorder(source, target, width - 1, y, amount);
    }
}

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

} // namespace

void BlurBitmap(QImage& bitmap, float radius) {
    if (!(radius > 0))
        return;
    SetPixelFormat24(bitmap);
    if (bitmap.isNull())
        return;
    const TBlurKernel kernel = MakeBlurKernel(std::min(radius, MaxBlurRadius));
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
    SharpenImage(bitmap, copy, std::min(amount, SaturatingAmount));
    bitmap = copy;
}

// ---- PNG image operations ----------------------------------------------------------------------

namespace {

QImage NewBitmap24(int width, int height) {
    QImage bitmap(width, height, QImage::Format_BGR888);
    if (bitmap.isNull() && width > 0 && height > 0)
        throw std::bad_alloc();
    return bitmap;
}

// Opacity limited to 0 ... 1; a NaN opacity counts as 0.
float LimitUnit(float value) {
    return value >= 0 ? std::min(value, 1.0f) : 0.0f;
}

uint8_t MaskValue(uint8_t alpha, bool cosine, float threshold, float factor) {
    int g = alpha;
    if (!(255.0L * threshold <= alpha))
        g = 0;
    else if (threshold < 1)
        g = 255 - ClampRound(static_cast<double>((1 - alpha / 255.0L) * 255 /
                                                 (1 - static_cast<long double>(threshold))));
    if (cosine) {
        const double curve = (1 - std::cos(g / 255.0 * std::numbers::pi / 2)) * 255;
        g = static_cast<int>(std::clamp<int64_t>(RoundHalfEven(curve), 0, 255));
    }
    if (factor != 1)
        g = ClampRound(static_cast<double>(g) * factor);
    return static_cast<uint8_t>(g);
}

// The toolkit's halftone stretch as a box filter: each target pixel is the mean of the source area it
// covers. A span is the source pixels one target pixel covers, and the share of each.
struct TBoxSpan {
    int first = 0;
    std::vector<double> weights;
    // The weighted sum of values[(first + i) * step].
    template <typename T> [[nodiscard]] double Average(const T* values, size_t step) const {
        double sum = 0;
        for (size_t i = 0; i < weights.size(); ++i)
            sum += weights[i] * values[(static_cast<size_t>(first) + i) * step];
        return sum;
    }
};

std::vector<TBoxSpan> BoxSpans(int sourceSize, int targetSize) {
    std::vector<TBoxSpan> spans(static_cast<size_t>(targetSize));
    const double scale = static_cast<double>(sourceSize) / targetSize;
    for (int t = 0; t < targetSize; ++t) {
        const double begin = t * scale;
        const double end = (t + 1) * scale;
        TBoxSpan& span = spans[static_cast<size_t>(t)];
        span.first = static_cast<int>(std::floor(begin));
        const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(end)) - 1);
        for (int s = span.first; s <= last; ++s)
            span.weights.push_back((std::min<double>(end, s + 1) - std::max<double>(begin, s)) / scale);
    }
    return spans;
}

// Works on any image of whole bytes per pixel (24-bit colour copies and masks, premultiplied 32-bit
// images), each byte a channel of its own.
QImage HalftoneStretch(const QImage& source, int width, int height) {
    const size_t channels = static_cast<size_t>(source.depth() / 8);
    const std::vector<TBoxSpan> across = BoxSpans(source.width(), width);
    const std::vector<TBoxSpan> down = BoxSpans(source.height(), height);
    const size_t rowLength = static_cast<size_t>(width) * channels;
    std::vector<double> rows(static_cast<size_t>(source.height()) * rowLength);
    for (int y = 0; y < source.height(); ++y) {
        const uint8_t* src = source.constScanLine(y);
        double* dst = &rows[static_cast<size_t>(y) * rowLength];
        for (size_t x = 0; x < static_cast<size_t>(width); ++x)
            for (size_t c = 0; c < channels; ++c)
                dst[x * channels + c] = across[x].Average(src + c, channels);
    }
    QImage target(width, height, source.format());
    if (target.isNull() && width > 0 && height > 0)
        throw std::bad_alloc();
    for (int y = 0; y < height; ++y) {
        uint8_t* dst = target.scanLine(y);
        for (size_t j = 0; j < rowLength; ++j)
            dst[j] = ClampRound(down[static_cast<size_t>(y)].Average(rows.data() + j, rowLength));
    }
    return target;
}

QImage SmoothStretch(const QImage& source, int width, int height) {
    return source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_BGR888);
}

// max(0, from / to - 1) worked out in extended precision and rounded to the blur's single precision
// once; single-precision steps would be an ulp off for about every other pair of sizes.
float ShrinkBlurRadius(int from, int to) {
    return static_cast<float>(std::max(0.0L, static_cast<long double>(from) / to - 1));
}

} // namespace

void ScalePngOpacity(TPngImage& png, float opacity) {
    if (!png.HasAlpha())
        png.CreateAlpha();
    opacity = LimitUnit(opacity);
    if (opacity >= 1)
        return;
    for (int y = 0; y < png.Height(); ++y) {
        uint8_t* alpha = png.AlphaScanline(y);
        for (int x = 0; x < png.Width(); ++x)
            alpha[x] = static_cast<uint8_t>(
                std::clamp<int64_t>(RoundHalfEven(static_cast<double>(alpha[x]) * opacity), 0, 255));
    }
}

QImage PngToBitmap(const TPngImage& png, TColor background) {
    if (background == clNone || background == clDefault)
        return png.ToBitmap();
    QImage canvas(png.Width(), png.Height(), QImage::Format_RGB32);
    if (canvas.isNull() && !png.Empty())
        throw std::bad_alloc();
    canvas.fill(ToQColor(background));
    {
        QPainter painter(&canvas);
        png.Draw(painter, canvas.rect());
    }
    return canvas.convertToFormat(QImage::Format_BGR888);
}

QImage PngAlphaToMask(const TPngImage& png, bool cosine, float threshold, float factor) {
    threshold = LimitUnit(threshold);
    QImage mask = NewBitmap24(png.Width(), png.Height());
    for (int y = 0; y < png.Height(); ++y) {
        const uint8_t* alpha = png.AlphaScanline(y);
        uint8_t* dst = mask.scanLine(y);
        for (int x = 0; x < png.Width(); ++x) {
            // An image without alpha plane is opaque.
            const uint8_t g = MaskValue(alpha ? alpha[x] : 255, cosine, threshold, factor);
            std::memset(dst + BytesPerPixel * x, g, BytesPerPixel);
        }
    }
    return mask;
}

void MaskToPngAlpha(TPngImage& png, QImage& mask, int x, int y, bool useMax, TColor tint) {
    if (png.Empty() || mask.isNull())
        return;
    SetPixelFormat24(mask);
    const TColor tintRGB = ColorToRGB(tint);
    const int left = std::max(0, x);
    const int right = std::min(png.Width(), x + mask.width());
    const int top = std::max(0, y);
    const int bottom = std::min(png.Height(), y + mask.height());
    for (int py = top; py < bottom; ++py) {
        uint8_t* alpha = png.AlphaScanline(py);
        if (!alpha)
            continue;
        const uint8_t* maskRow = mask.constScanLine(py - y);
        uint8_t* colour = png.Scanline(py);
        for (int px = left; px < right; ++px) {
            const uint8_t m = maskRow[BytesPerPixel * (px - x)]; // blue byte
            const uint8_t v = useMax ? std::max(alpha[px], m) : m;
            alpha[px] = v;
            if (tintRGB == clNone)
                continue;
            uint8_t* pixel = colour + BytesPerPixel * px;
            const TColor blended = BlendColors(RGBToColor(pixel[2], pixel[1], pixel[0]), tintRGB, v / 255.0);
            pixel[0] = GetBValue(blended);
            pixel[1] = GetGValue(blended);
            pixel[2] = GetRValue(blended);
        }
    }
}

void SharpenPng(TPngImage& png, int amount) {
    // Only the colours change: the alpha the mask would write back is the alpha it was taken from.
    if (amount <= 0 || png.Empty())
        return;
    SharpenBitmap(png.ColorPlane(), amount);
}

void ResizePng(TPngImage& png, int newWidth, int newHeight, bool useGdiPlus) {
    const int width = png.Width();
    const int height = png.Height();
    if ((newWidth < 1 && newHeight < 1) || width <= 0 || height <= 0)
        return;
    // The missing side follows the aspect ratio, but never collapses to nothing.
    if (newHeight < 1)
        newHeight = std::max(1, MulDiv(height, newWidth, width));
    else if (newWidth < 1)
        newWidth = std::max(1, MulDiv(width, newHeight, height));
    QImage colour = PngToBitmap(png, clDefault);
    QImage mask = PngAlphaToMask(png, false, 0, 1);
    QImage target;
    QImage alpha;
    if (useGdiPlus) {
        target = SmoothStretch(colour, newWidth, newHeight);
        alpha = SmoothStretch(mask, newWidth, newHeight);
    } else {
        // Shrinking: blur first so the box average does not alias, sharpen afterwards. An
        // enlargement would blur with a radius of 0, which changes nothing.
        const bool shrink = width > newWidth;
        if (shrink) {
            BlurBitmap(colour, ShrinkBlurRadius(width, newWidth));
            BlurBitmap(mask, ShrinkBlurRadius(width, 2 * newWidth));
        }
        target = HalftoneStretch(colour, newWidth, newHeight);
        if (shrink)
            SharpenBitmap(target, static_cast<int>(std::min<int64_t>(
                                      10, RoundHalfEven(static_cast<double>(width) / (2.0 * newWidth)))));
        alpha = HalftoneStretch(mask, newWidth, newHeight);
    }
    TPngImage result(TPngImage::COLOR_RGBALPHA, 8, newWidth, newHeight);
    result.ColorPlane() = target;
    MaskToPngAlpha(result, alpha, 0, 0, true, clNone);
    png = std::move(result);
}

// ---- conversions into PNG images ---------------------------------------------------------------

namespace {

// The colours of an image as a 24-bit bitmap (straight, not premultiplied).
QImage Bitmap24Of(const QImage& image) {
    const QImage straight = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32) : image;
    return straight.convertToFormat(QImage::Format_BGR888);
}

} // namespace

std::unique_ptr<TPngImage> GraphicToPng(const TPngImage& png) {
    return std::make_unique<TPngImage>(png);
}

std::unique_ptr<TPngImage> GraphicToPng(const QImage& bitmap, TTransparentMode mode,
                                        TColor transparentColor) {
    auto result = std::make_unique<TPngImage>();
    const QImage working = Bitmap24Of(bitmap);
    result->Assign(working);
    if (mode == TTransparentMode::None || working.isNull())
        return result;
    const uint8_t* corner = working.constScanLine(working.height() - 1);
    const TColor key = mode == TTransparentMode::Fixed ? ColorToRGB(transparentColor)
                                                       : RGBToColor(corner[2], corner[1], corner[0]);
    std::vector<uint8_t> alpha(static_cast<size_t>(working.width()) * working.height(), 255);
    bool hasAlpha = false;
    for (int y = 0; y < working.height(); ++y) {
        const uint8_t* row = working.constScanLine(y);
        for (int x = 0; x < working.width(); ++x) {
            const uint8_t* p = row + BytesPerPixel * x;
            if (RGBToColor(p[2], p[1], p[0]) == key) {
                alpha[static_cast<size_t>(y) * working.width() + x] = 0;
                hasAlpha = true;
            }
        }
    }
    if (!hasAlpha)
        return result;
    result->CreateAlpha();
    for (int y = 0; y < working.height(); ++y)
        std::memcpy(result->AlphaScanline(y), &alpha[static_cast<size_t>(y) * working.width()],
                    static_cast<size_t>(working.width()));
    return result;
}

std::unique_ptr<TPngImage> IconToPng(const QImage& icon) {
    // An image with an alpha channel (a 32-bit icon) brings its alpha plane; one without has no
    // transparent pixel and gets none.
    auto result = std::make_unique<TPngImage>();
    result->Assign(icon);
    return result;
}

std::unique_ptr<TPngImage> IconToPng(const QIcon& icon, const QSize& size) {
    return IconToPng(icon.pixmap(size).toImage());
}

std::unique_ptr<TPngImage> ImageListItemToPng(const TImageList& images, int index) {
    const QImage icon = images.Icon(index);
    if (icon.isNull())
        return nullptr;
    return IconToPng(icon);
}

void FillBitmap32(QImage& bitmap, TColor color, uint8_t alpha) {
    if (bitmap.format() != QImage::Format_ARGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb value = qRgba(GetRValue(color), GetGValue(color), GetBValue(color), alpha);
    for (int y = 0; y < bitmap.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        std::fill(row, row + bitmap.width(), value);
    }
}

// ---- image-list drawing ------------------------------------------------------------------------

namespace {

void DrawCentred(QPainter& canvas, const TImageList& images, int index, const QRect& rect, float opacity) {
    opacity = LimitUnit(opacity);
    const QRect item(rect.x() + (rect.width() - images.Width()) / 2,
                     rect.y() + (rect.height() - images.Height()) / 2, images.Width(), images.Height());
    if (opacity >= 0.9999f) {
        images.Draw(canvas, item.x(), item.y(), index, true);
        return;
    }
    if (auto png = ImageListItemToPng(images, index)) {
        ScalePngOpacity(*png, opacity);
        png->Draw(canvas, item);
    }
}

// The largest square centred in rect.
QRect CentredSquare(const QRect& rect) {
    int left = rect.x();
    int top = rect.y();
    int right = rect.x() + rect.width();
    int bottom = rect.y() + rect.height();
    const int rw = rect.width();
    const int rh = rect.height();
    if (rh < rw) {
        left += (rw - rh) / 2;
        right = left + rh;
    }
    if (rw < rh) {
        top += (rh - rw) / 2;
        bottom = top + rw;
    }
    return QRect(left, top, right - left, bottom - top);
}

void DrawStretchedBitmap32(QPainter& canvas, const TImageList& images, int index, const QRect& square) {
    QImage bitmap(images.Width(), images.Height(), QImage::Format_ARGB32);
    FillBitmap32(bitmap, clSilver, 0);
    {
        QPainter painter(&bitmap);
        images.Draw(painter, 0, 0, index, true);
    }
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false); // colour-on-colour: plain stretch
    canvas.drawImage(square, bitmap);
}

// The halftone stretch of a PNG into rect. A shrink averages the box each device pixel covers, in
// premultiplied colours, so that transparent pixels lend the result no colour; an enlargement is
// smooth.
void DrawHalftone(QPainter& canvas, const TPngImage& png, const QRect& rect) {
    const QRect device = DeviceRect(canvas, rect);
    if (device.isEmpty())
        return;
    if (device.width() >= png.Width() && device.height() >= png.Height()) {
        canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
        png.Draw(canvas, rect);
        return;
    }
    const QImage premultiplied = png.ToImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    DrawAtDevicePixels(canvas, device.topLeft(),
                       HalftoneStretch(premultiplied, device.width(), device.height()));
}

} // namespace

void DrawImageListItem(QPainter& canvas, const TImageList* images, int index, QRect rect, bool centre,
                       uint8_t mode, float opacity) {
    if (!images)
        return;
    if (centre) {
        DrawCentred(canvas, *images, index, rect, opacity);
        return;
    }
    const QRect square = CentredSquare(rect);
    canvas.save();
    switch (mode) {
    case 0:
        DrawStretchedBitmap32(canvas, *images, index, square);
        break;
    case 1:
        if (auto png = ImageListItemToPng(*images, index))
            DrawHalftone(canvas, *png, square);
        break;
    case 2:
        if (auto png = ImageListItemToPng(*images, index)) {
            ResizePng(*png, square.width(), square.height(), true);
            SharpenPng(*png, png->Width() / 2);
            png->Draw(canvas, square);
        }
        break;
    default:
        break;
    }
    canvas.restore();
}

} // namespace orma
