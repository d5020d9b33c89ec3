#pragma once
// A 24-bit image of random bytes from a seed, the same on every run: the filters' test input.
#include <QImage>
#include <cstdint>
#include <random>

namespace orma::test {

inline QImage RandomImage(int width, int height, uint32_t seed) {
    std::mt19937 random(seed);
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 3 * width; ++x)
            image.scanLine(y)[x] = static_cast<uint8_t>(random() & 0xFF);
    return image;
}

} // namespace orma::test
