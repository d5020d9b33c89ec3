#pragma once
// What the files of XGraphic.Bitmap share: the filter kernels and a few pixel helpers. Not installed.
#include <QImage>
#include <cstdint>

namespace orma::BitmapDetail {

constexpr int kBytesPerPixel = 3;
constexpr int kBlockFloats = 64; // values per kernel block; row buffers are padded to a multiple

struct TFilterKernels {
    // dst[j] := bytes as floats, j < count.
    void (*toFloat)(const uint8_t* src, float* dst, int count);
    // out[j] := min(255, taps applied to src[j + 3 t]), j < count (count a multiple of kBlockFloats).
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

// The kernels for this processor: the vectorised set where it runs, the plain one otherwise.
const TFilterKernels& Kernels();

// The sharpen's result byte: the kernel sum over 192, truncated toward zero, limited to 0 ... 255.
uint8_t SharpenResult(int sum);
int SharpenSum(int centre, int diagonals, int amount);
void ToFloatPlain(const uint8_t* src, float* dst, int count);

// The threads a filter spreads its rows over, for work of `units` (a unit: about a microsecond's worth
// on one core): one below the size where starting threads pays, else up to the available cores.
int FilterThreads(qint64 units);
// Every filter on exactly this many threads, whatever the size, for tests and benchmarks that compare
// the two paths; 0 restores the choice by size.
void SetFilterThreads(int threads);

// The toolkit's switch of a bitmap to 24 bits per pixel, keeping the stored colour bytes.
void SetPixelFormat24(QImage& bitmap);

// Opacity limited to 0 ... 1; a NaN opacity counts as 0.
float LimitUnit(float value);

// The toolkit's halftone stretch as a box filter, for any image of whole bytes per pixel.
QImage HalftoneStretch(const QImage& source, int width, int height);

} // namespace orma::BitmapDetail
