#pragma once
// Shared by the controls' tests: a font that is the same on every machine (the DejaVu Sans files of
// the Debian package), so that text widths do not depend on the installed fonts; a settled layout.
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <ostream>

class QWidget;

namespace orma::test {

// DejaVu Sans with a character height of `pixelSize` pixels.
[[nodiscard]] QFont FixedTestFont(int pixelSize = 12);

// A white image at 96 dots per inch, the density the controls are designed for.
[[nodiscard]] QImage WhiteImage(int width, int height);

// Shows the window and handles pending layout requests until its children stop moving.
void Settle(QWidget* window);

} // namespace orma::test

// Readable geometry in failure messages.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) {
    *os << "QSize(" << s.width() << " x " << s.height() << ")";
}
