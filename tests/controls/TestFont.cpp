/*
 * Loads the test fonts from a configured folder on first use and hands out fonts and images with
 * fixed metrics.
 */
#include "tests/controls/TestFont.h"

#include <QFontDatabase>
#include <QStringList>
#include <stdexcept>

namespace orma::test {
namespace {

QString LoadFamily() {
    QString family;
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(ORMA_TEST_FONT_DIR "/") + file);
        // A missing file throws, as Qt would otherwise substitute another font and the widths
        // would change unnoticed.
        if (id < 0)
            throw std::runtime_error(std::string("test font missing: ") + file);
        family = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    return family;
}

} // namespace

QFont FixedTestFont(int pixelSize) {
    // Loaded once per process; if loading throws, the next call tries again.
    static const QString family = LoadFamily();
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QImage WhiteImage(int width, int height) {
    // 96 dots per inch / 0.0254 m = 3779.5, rounded up.
    constexpr int kDotsPerMeterAt96Dpi = 3780;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeterAt96Dpi);
    image.setDotsPerMeterY(kDotsPerMeterAt96Dpi);
    image.fill(Qt::white);
    return image;
}

} // namespace orma::test
