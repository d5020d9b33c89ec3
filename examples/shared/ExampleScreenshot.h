#pragma once
// The examples' --screenshot FILE option: the laid-out window saved as a PNG file, at the device
// pixels of the screen (QT_SCALE_FACTOR=1.5 gives a picture at 150 %), instead of running.
#include <QCommandLineOption>

class QCommandLineParser;
class QWidget;

namespace orma {

class TExampleScreenshot {
public:
    // Adds the option to the parser.
    explicit TExampleScreenshot(QCommandLineParser& parser);

    [[nodiscard]] bool Wanted() const;
    // Shows the window, lets nested layout requests settle and saves it; the program's exit code
    // (0 saved, 1 not).
    [[nodiscard]] int Save(QWidget& window) const;

private:
    QCommandLineParser& parser_;
    QCommandLineOption option_;
};

} // namespace orma
