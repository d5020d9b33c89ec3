/*
 * Rounds floating-point values and scaled integers to whole numbers, the former to even on an
 * exact half, the latter away from zero.
 */
#include "orma/platform/Rounding.h"

#include <cmath>
#include <limits>

namespace orma {

int64_t RoundHalfEven(long double v) {
    // nearbyintl uses the current rounding mode, which is round-to-nearest-even unless changed.
    return static_cast<int64_t>(std::nearbyintl(v));
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(number) * numerator;
    const int64_t den = denominator;
    const int64_t absProduct = product < 0 ? -product : product;
    const int64_t absDen = den < 0 ? -den : den;
    // Division truncates, so half the divisor is added to the magnitude first: 5 * 3 / 2 gives (15
    // + 1) / 2 = 8, and -5 gives -8.
    int64_t quotient = (absProduct + absDen / 2) / absDen;
    if ((product < 0) != (den < 0))
        quotient = -quotient;
    if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(quotient);
}

uint8_t ClampRound(double v) {
    // Negated so that NaN, which fails such comparisons, ends here instead of reaching the cast.
    if (!(v <= 255.0))
        return 255;
    if (!(v >= 0.0))
        return 0;
    return static_cast<uint8_t>(std::nearbyint(v));
}

} // namespace orma
