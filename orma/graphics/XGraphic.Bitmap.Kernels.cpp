#include "orma/graphics/XGraphic.Bitmap.Detail.h"
#include "orma/graphics/XGraphic.Bitmap.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ORMA_HAVE_AVX2_PATH 1
#define ORMA_AVX2 __attribute__((target("avx2,fma")))
#else
#define ORMA_HAVE_AVX2_PATH 0
#endif

namespace orma {
namespace BitmapDetail {

// The sharpen's result byte: the kernel sum over 192, truncated toward zero, limited to 0 ... 255.
uint8_t SharpenResult(int sum) {
    return static_cast<uint8_t>(std::clamp(sum / 192, 0, 255));
}

int SharpenSum(int centre, int diagonals, int amount) {
    return (4 * amount + 192) * centre - amount * diagonals;
}

void ToFloatPlain(const uint8_t* src, float* dst, int count) {
    for (int j = 0; j < count; ++j)
        dst[j] = src[j];
}

} // namespace BitmapDetail

namespace {

using namespace BitmapDetail;

// ---- blur and sharpen kernels, one plain and one vectorised set ----------------------------------
//
// Both passes of the blur work on rows of interleaved channel values (blue, green, red, blue, ...),
// so a tap at column offset i is a float offset of 3 * i and the three channels need no separate
// handling. The kernels vectorise across those values and keep the taps in their order, so every
// value gets exactly the summation of the definition: per tap one fused multiply-add in single
// precision. The partial sums of the horizontal pass only grow (bytes and weights are >= 0), so
// limiting each step to 0 ... 255 gives the same as limiting the final sum to 255.

// Half to even (the default rounding mode), then limited to 0 ... 255.
uint8_t RoundToByte(float sum) {
    return static_cast<uint8_t>(std::clamp(std::nearbyint(sum), 0.0f, 255.0f));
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

void HorizontalPlain(const float* src, const float* taps, int tapCount, float* out, int count) {
    for (int j = 0; j < count; ++j) {
        float sum = 0;
        for (int t = 0; t < tapCount; ++t)
            sum = FusedMultiplyAdd(src[j + kBytesPerPixel * t], taps[t], sum);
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
    for (int j = 0; j < count; j += kBlockFloats) {
        __m256 acc[8];
#pragma GCC unroll 8
        for (auto& a : acc)
            a = _mm256_setzero_ps();
        const float* s = src + j;
        for (int t = 0; t < tapCount; ++t, s += kBytesPerPixel) {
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
    alignas(32) uint8_t tail[kBlockFloats];
    for (int j = 0; j < count; j += kBlockFloats) {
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
        uint8_t* dst = j + kBlockFloats <= count ? out + j : tail;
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

} // namespace

namespace BitmapDetail {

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

} // namespace BitmapDetail
} // namespace orma
