#pragma once
// Integer conversions with the rounding rules the whole library shares.
#include <cstdint>

namespace orma {

// Nearest integer, an exact half to the even neighbour (banker's rounding).
[[nodiscard]] int64_t RoundHalfEven(long double v);

// Multiply then divide through a 64-bit intermediate; halves away from zero.
// Returns -1 for a zero divisor or a result outside int, as the system call does.
[[nodiscard]] int MulDiv(int number, int numerator, int denominator);

// 255 if v is not <= 255 (NaN included), 0 if v is not >= 0, else RoundHalfEven(v).
[[nodiscard]] uint8_t ClampRound(double v);

} // namespace orma
