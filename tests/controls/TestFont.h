#pragma once
// A font that is the same on every machine (the DejaVu Sans files of the Debian package), so that
// text widths in the tests do not depend on which fonts happen to be installed.
#include <QFont>
#include <QImage>

namespace orma::test {

// DejaVu Sans with a character height of `pixelSize` pixels.
[[nodiscard]] QFont FixedTestFont(int pixelSize = 12);

// A white image at 96 dots per inch, the density the controls are designed for.
[[nodiscard]] QImage WhiteImage(int width, int height);

} // namespace orma::test
