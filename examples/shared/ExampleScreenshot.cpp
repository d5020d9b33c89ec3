#include "examples/shared/ExampleScreenshot.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace orma {

TExampleScreenshot::TExampleScreenshot(QCommandLineParser& parser)
    : parser_(parser),
      option_(QStringLiteral("screenshot"),
              QStringLiteral("Save the laid-out window as a PNG file and quit."), QStringLiteral("file")) {
    parser.addOption(option_);
}

bool TExampleScreenshot::Wanted() const {
    return parser_.isSet(option_);
}

int TExampleScreenshot::Save(QWidget& window) const {
    window.show();
    // A few rounds let the nested layout requests travel up to the window.
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round)
        QCoreApplication::processEvents();
    // Opaque and most compressed: the pictures are kept in the repository.
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB888);
    constexpr int kMostCompressed = 0;
    return picture.save(parser_.value(option_), "PNG", kMostCompressed) ? 0 : 1;
}

} // namespace orma
