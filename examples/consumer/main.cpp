// A collapse panel holding an auto-size label, on a band, in a plain QApplication: no start-up call.
// Exits with 0 when the sizes add up, so that it can serve as a test.
#include <QApplication>
#include <QFontMetrics>
#include <cstdio>
#include <orma/collapse/CollapsePanel.h>
#include <orma/controls/AutoSizeLabel.h>
#include <orma/controls/ov_Band.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(320, 240);
    auto* band = orma::Tov_CustomBand::Create<orma::Tov_Band>(&window);
    auto* panel = new orma::TCollapsePanel(band);
    panel->SetCaption(QStringLiteral("Konto"));
    auto* label = new orma::TAutoSizeLabel(panel);
    label->SetCaption(QStringLiteral("Mandanten-ID"));
    band->SetAutoSize(true); // the band wraps its children
    window.show();
    QApplication::processEvents();

    const int textHeight = QFontMetrics(label->font()).height();
    const bool ok = label->height() >= textHeight && panel->height() > label->height() &&
                    band->height() >= panel->height();
    std::printf("label %d, panel %d, band %d: %s\n", label->height(), panel->height(), band->height(),
                ok ? "ok" : "wrong");
    return ok ? 0 : 1;
}
