/*
 * Gives the control tests a fixed font, a 96 dpi image and a way to wait for a settled layout.
 * Settle compares the geometry of the window and its descendants from round to round.
 */
#include "tests/controls/ControlsTestSupport.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>
#include <QWidget>
#include <stdexcept>

namespace orma::test {
namespace {

QString LoadFamily() {
    QString family;
    // Bold text needs the second file, or Qt would synthesize it. Both files are taken to share
    // one family name.
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(ORMA_TEST_FONT_DIR "/") + file);
        if (id < 0)
            throw std::runtime_error(std::string("test font missing: ") + file);
        family = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    return family;
}

} // namespace

QFont FixedTestFont(int pixelSize) {
    // Loaded once, on first use, which needs a running application object.
    static const QString family = LoadFamily();
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QImage WhiteImage(int width, int height) {
    // 96 / 0.0254 = 3779.5, rounded up.
    constexpr int kDotsPerMeterAt96Dpi = 3780;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeterAt96Dpi);
    image.setDotsPerMeterY(kDotsPerMeterAt96Dpi);
    image.fill(Qt::white);
    return image;
}

namespace {

QList<QRect> Geometries(const QWidget* window) {
    QList<QRect> result{window->geometry()};
    for (const QWidget* child : window->findChildren<QWidget*>())
        result.append(child->geometry());
    return result;
}

} // namespace

void Settle(QWidget* window) {
    window->show();
    // Layout requests travel up one parent per round; a deep nest needs several.
    constexpr int kMaxRounds = 30;
    int quietRounds = 0;
    // Ends after two unchanged rounds in a row, or silently after 30.
    for (int round = 0; round < kMaxRounds && quietRounds < 2; ++round) {
        const QList<QRect> before = Geometries(window);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        quietRounds = Geometries(window) == before ? quietRounds + 1 : 0;
    }
}

} // namespace orma::test
