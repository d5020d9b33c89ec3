// Auto-size labels and bands to look at: captions, descriptions, images, the three alignments and
// the mark-up, in bands nested with borders, at a chosen label scale percent.
//
//     orma-controls-demo [--scale PERCENT] [--design] [--screenshot FILE]
//
// The spin box changes the label class percent while the window is open; the window follows.
#include "app/ModuleOrder.h"
#include "examples/shared/ExampleScreenshot.h"
#include "orma/controls/AutoSizeLabel.h"
#include "orma/controls/ov_Band.h"
#include "orma/platform/ImageList.h"
#include "orma/platform/StartupSequence.h"

#include <QCommandLineParser>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>

namespace orma {
namespace {

// Shared by the first resize and the strip that holds the width, so the window opens at the width
// it keeps.
constexpr int kWindowWidth = 520;

// The 32 by 32 pixels match the item size main gives the image list.
QImage Badge(const QColor& colour) {
    QImage image(32, 32, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so without this fill the corners outside the disc
    // would show random bytes.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    // The inset leaves 30 by 30 pixels at (1, 1), one pixel on each side for the smoothed edge.
    painter.drawEllipse(image.rect().adjusted(1, 1, -1, -1));
    // Text is drawn with the pen, which was off so that the disc gets no outline.
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Open Sans"), 14, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("i"));
    return image;
}

Tov_Band* NewBand(QWidget* parent, int borderWidth, TAlign align = TAlign::alTop) {
    Tov_Band* band = Tov_Band::Create<Tov_Band>(parent);
    band->SetAutoSize(true);
    band->SetBorderWidth(borderWidth);
    SetWidgetAlign(band, align);
    return band;
}

TAutoSizeLabel* NewLabel(QWidget* parent, const QString& caption, const QString& description = {}) {
    auto* label = new TAutoSizeLabel(parent);
    label->SetCaption(caption);
    label->SetDescription(description);
    return label;
}

// The constructor builds the whole tree and keeps no pointers to it; the design mode reaches
// labels and bands through a search at the end.
class TDemoWindow : public TAlignPanel {
public:
    TDemoWindow(bool designMode, TImageList* images) {
        setWindowTitle(QStringLiteral("ORMA Layout-Steuerelemente"));
        resize(kWindowWidth, 100);
        SetAutoSize(true);
        // An unaligned strip keeps the window's width (auto size follows the unaligned children).
        auto* widthKeeper = new QWidget(this);
        widthKeeper->setGeometry(0, 0, kWindowWidth, 1);

        Tov_Band* toolbar = NewBand(this, 6);
        auto* percent = new QSpinBox(toolbar);
        // The range has to come before the value: a spin box starts with 0 to 99 and would cut 100
        // down to 99.
        percent->setRange(50, 300);
        percent->setSuffix(QStringLiteral(" %"));
        // Set before the signal is connected, so that filling the box does not write back to the
        // scaler.
        percent->setValue(AutoSizeLabelScaler()->ScalePercent());
        // Placed by hand just inside the border of 6: the box ends at 116 and the hint starts 8
        // pixels further on, at 124.
        percent->setGeometry(6, 6, 110, 28);
        auto* hint = new QLabel(QStringLiteral("Skalierung der Beschriftungen"), toolbar);
        hint->setGeometry(124, 6, 300, 28);
        // The window as context object ends the connection with it; the lambda captures nothing
        // because the scaler is reached through a global function.
        connect(percent, &QSpinBox::valueChanged, this,
                [](int value) { AutoSizeLabelScaler()->SetScalePercent(value); });

        Tov_Band* content = NewBand(this, 8);
        // Tags in both cases, quoted and bare attributes, soft hyphens and fixed spaces share one
        // caption, long enough to wrap.
        NewLabel(content, QStringLiteral(
                              "<B>Fett</B>, <I>kursiv</I>, <U>unterstrichen</U>, <S>durchgestrichen</S>, "
                              "<FONT COLOR=#C00000>rot</FONT>, <font face=\"DejaVu Serif\",size=14>größer "
                              "mit Serifen</font> und ein erzwungener<BR>Zeilenumbruch. Silben&shy;trennung "
                              "an wei&shy;chen Tren&shy;nern, ge-schützte&nbsp;Leer&nbsp;zeichen und && "
                              "für das Und-Zeichen."));
        TAutoSizeLabel* titled = NewLabel(content, QStringLiteral("Überschrift mit Beschreibung"),
                                          QStringLiteral("Mit einer Beschreibung wird die Beschriftung fett, "
                                                         "darunter folgt der Text in normaler Schrift."));
        titled->SetImages(images);
        // Index 0 is the badge, the first image main adds to the list.
        titled->SetImageIndex(0);
        TAutoSizeLabel* centred = NewLabel(content, QStringLiteral("Zentriert: der Text steht in jeder Zeile "
                                                                   "mittig, auch wenn er umbricht."));
        centred->SetAlignment(taCenter);
        TAutoSizeLabel* right = NewLabel(content, QStringLiteral("Rechtsbündig"));
        right->SetAlignment(taRightJustify);

        Tov_Band* nested = NewBand(content, 6);
        Tov_Band* inner = NewBand(nested, 5, TAlign::alNone);
        // With alNone no edge places this band, so it gets its position by hand.
        inner->move(8, 6);
        inner->SetDesignMode(designMode);
        auto* innerText = new QLabel(QStringLiteral("Ein Band ohne Ausrichtung, 5 px Rand"), inner);
        // Starts at (5, 5), right inside the 5 px border that the text names.
        innerText->setGeometry(5, 5, 260, 24);

        // findChildren searches at any depth, so these loops must follow the creation of the last
        // child; earlier they would miss the later ones.
        for (TAutoSizeLabel* label : findChildren<TAutoSizeLabel*>())
            label->SetDesignMode(designMode);
        for (Tov_Band* band : findChildren<Tov_Band*>())
            band->SetDesignMode(designMode);
    }
};

} // namespace
} // namespace orma

int main(int argc, char** argv) {
    // Comes first because it supplies the application that the parser, the badge's text and the
    // widgets need, and is therefore also destroyed last.
    orma::TStartupSequence sequence(argc, argv, orma::ProgramModules());
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("Label scale percent."),
                                   QStringLiteral("percent"));
    const QCommandLineOption design(QStringLiteral("design"),
                                    QStringLiteral("Show the design-time outlines."));
    parser.addOption(scale);
    parser.addOption(design);
    // Its constructor adds the --screenshot option, so it must exist before the parser processes
    // the arguments.
    const orma::TExampleScreenshot screenshot(parser);
    parser.process(sequence.Application());
    if (parser.isSet(scale)) {
        bool ok = false;
        // Text that is no number clears ok; 10 and 1000 themselves are accepted.
        const int percent = parser.value(scale).toInt(&ok);
        if (!ok || percent < 10 || percent > 1000) {
            qCritical("--scale needs a percent from 10 to 1000");
            return 2;
        }
        // Must precede the window, whose spin box reads the percent once while being built:
        // --scale 150 opens with 150 in the box.
        orma::AutoSizeLabelScaler()->SetScalePercent(percent);
    }
    // Declared before the window, so the list outlives the labels that were given its address.
    orma::TImageList images(32, 32);
    images.Add(orma::Badge(QColor(6, 71, 111)));
    orma::TDemoWindow window(parser.isSet(design), &images);
    // Save shows the window itself and returns the exit code, so the event loop is not entered.
    if (screenshot.Wanted())
        return screenshot.Save(window);
    window.show();
    return sequence.Application().exec();
}
