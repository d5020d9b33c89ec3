/*
 * Checks three ways of rounding to an integer against tables of cases. They differ on halves:
 * RoundHalfEven takes 2.5 to 2, while MulDiv takes 5 * 1 / 2 to 3, away from zero. ClampRound
 * rounds like the first but keeps to 0 to 255.
 */
#include "orma/platform/Rounding.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orma {
namespace {

TEST(RoundHalfEven, ExactHalvesGoToTheEvenNeighbour) {
    const struct {
        long double in;
        int64_t out;
    } cases[] = {{0.5L, 0},   {1.5L, 2},    {2.5L, 2},    {-0.5L, 0}, {-1.5L, -2},
                 {-2.5L, -2}, {2.4999L, 2}, {2.5001L, 3}, {7.0L, 7},  {-7.6L, -8}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << static_cast<double>(c.in);
}

// A zero divisor or a result too large for int gives -1. Only the result has to fit: the largest
// int times 2 exceeds 32 bits, yet divided by 2 again it is valid.
TEST(MulDiv, MatchesTheSystemCall) {
    const struct {
        int number, numerator, denominator, out;
    } cases[] = {
        {96, 100, 96, 100},
        {120, 100, 96, 125},
        {144, 100, 96, 150},
        {168, 100, 96, 175},
        {192, 100, 96, 200},
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {5, -1, 2, -3},
        {-5, -1, 2, 3},
        {3, 1, 2, 2},
        {7, 1, 3, 2},
        {8, 1, 3, 3},
        {10, 150, 100, 15},
        {1, 1, 0, -1},
        {0, 5, 0, -1},                                                            // zero divisor
        {std::numeric_limits<int>::max(), 2, 1, -1},                              // overflow
        {std::numeric_limits<int>::max(), 2, 2, std::numeric_limits<int>::max()}, // 64-bit middle
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.out)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

// NaN compares false with both limits, so its result needs a case of its own; it ends at 255, like
// positive infinity.
TEST(ClampRound, LimitsToAByteAndRoundsHalfEven) {
    const struct {
        double in;
        int out;
    } cases[] = {{-0.1, 0},
                 {-1000, 0},
                 {0.5, 0},
                 {1.5, 2},
                 {254.5, 254},
                 {255.0, 255},
                 {255.4, 255},
                 {300, 255},
                 {std::numeric_limits<double>::quiet_NaN(), 255},
                 {std::numeric_limits<double>::infinity(), 255},
                 {-std::numeric_limits<double>::infinity(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampRound(c.in), c.out) << c.in;
}

} // namespace
} // namespace orma
