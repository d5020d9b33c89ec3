// Backgrounds from the palette's window colour, style sheets honoured: the label, the band and the
// collapse panel paint what a dark application palette or a style sheet asks for, as Qt's own widgets
// do, and a plain light palette paints as it always did.
#include "orma/collapse/CollapsePanel.Styles.Default.h"
#include "orma/collapse/CollapsePanel.h"
#include "orma/controls/AutoSizeLabel.h"
#include "orma/controls/ov_Band.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace orma {
namespace {

const QColor kDarkWindow(0x35, 0x35, 0x35);
const QColor kDarkButton(0x50, 0x50, 0x50); // not the window's: the background must come from Window
// The same colour as the "#123456" in the style sheet test; the two have to change together.
const QColor kSheetBackground(0x12, 0x34, 0x56);

// One row of the parameter table: the factory builds the control under the given parent, and the
// probe is in the control's own coordinates.
struct TControlCase {
    const char* name;
    std::function<QWidget*(QWidget* parent)> make;
    QPoint probe; // a pixel of plain background
};

// GoogleTest prints a parameter through this operator, so a failure shows the control's name
// instead of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const TControlCase& c) {
    return out << c.name;
}

QWidget* MakeLabel(QWidget* parent) {
    auto* label = new TAutoSizeLabel(parent);
    label->SetCaption(QStringLiteral("Mandanten-ID"));
    label->SetParentBackground(false); // the label fills its own background
    return label;
}

// The parent owns the band, as it does the label and the panel, so the fixture deletes the window
// and nothing else.
QWidget* MakeBand(QWidget* parent) {
    Tov_Band* band = Tov_CustomBand::Create<Tov_Band>(parent);
    band->resize(200, 60);
    return band;
}

QWidget* MakePanel(QWidget* parent) {
    auto* panel = new TCollapsePanel(parent);
    panel->SetCaption(QStringLiteral("Konto"));
    panel->resize(200, 100);
    return panel;
}

// Grabbing renders the control directly, whatever covers the window on screen. RGB32 has no alpha
// channel, so a pixel compares equal to an opaque QColor. Probes are used as image coordinates,
// which assumes a device pixel ratio of 1.
QImage Painted(QWidget* control) {
    return control->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Each test runs once per control. The style holder and the application palette outlive a test, so
// both are set again in TearDown.
class ControlBackground : public ::testing::TestWithParam<TControlCase> {
protected:
    void SetUp() override {
        CollapseHolder()->SetCollapsStyleObj(std::make_unique<TCollapsStyleStandard>());
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        control = GetParam().make(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        // The window takes the control with it before the palette and the style change, so neither
        // change reaches a control that is about to go.
        window.reset();
        QApplication::setPalette(QPalette());
        QCoreApplication::processEvents();
        CollapseHolder()->SetCollapsStyleObj(std::make_unique<TCollapsStyleInvert>());
    }
    [[nodiscard]] QColor Background() const { return Painted(control).pixelColor(GetParam().probe); }

    std::unique_ptr<QWidget> window;
    QWidget* control = nullptr;
};

TEST_P(ControlBackground, ALightPaletteGivesTheWindowColour) {
    // The expected colour is read from the current palette instead of being a constant, so the
    // test does not depend on the platform's theme.
    EXPECT_EQ(Background(), QApplication::palette().color(QPalette::Window));
}

TEST_P(ControlBackground, ADarkPaletteGivesItsWindowColourNotItsButtonColour) {
    QPalette dark = QApplication::palette();
    // Without a colour group, setColor changes the active, inactive and disabled groups alike, so
    // it does not matter whether the window has the focus.
    dark.setColor(QPalette::Window, kDarkWindow);
    dark.setColor(QPalette::Button, kDarkButton);
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    QCoreApplication::processEvents(); // the widgets hear of it from the event loop
    EXPECT_EQ(Background(), kDarkWindow);
}

TEST_P(ControlBackground, AStyleSheetBackgroundIsPainted) {
    // The sheet goes on the control itself and has no selector, so it applies without naming a
    // widget class.
    control->setStyleSheet(QStringLiteral("background: #123456;"));
    EXPECT_EQ(Background(), kSheetBackground);
}

// Three controls and three tests give nine runs, named after the control. GoogleTest accepts only
// letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(Controls, ControlBackground,
                         ::testing::Values(TControlCase{"Label", MakeLabel, {1, 1}},
                                           TControlCase{"Band", MakeBand, {1, 1}},
                                           // left of the header: the outer bevel in the base colour
                                           TControlCase{"Panel", MakePanel, {2, 10}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pixels of `image` within `area` near enough to `colour`, as anti-aliased glyphs leave some exact.
int PixelsNear(const QImage& image, const QRect& area, const QColor& colour) {
    int count = 0;
    // QRect's right() and bottom() are the last column and row inside the rectangle, hence <= in
    // both loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison is evaluated before +=, so each pixel adds 1 or 0. The three channel
            // differences are summed: against D00000, the colour B00000 differs by 32 and counts,
            // A00000 differs by 48 and does not.
            count += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                         std::abs(c.blue() - colour.blue()) <
                     40;
        }
    return count;
}

TEST(StyleSheetText, TheLabelAndThePanelCaptionTakeTheSheetsColourAndFont) {
    CollapseHolder()->SetCollapsStyleObj(std::make_unique<TCollapsStyleStandard>());
    QWidget window;
    window.resize(300, 300);
    auto* label = static_cast<TAutoSizeLabel*>(MakeLabel(&window));
    // Wide enough for the caption in the larger font; the height is left as it was, so that its
    // growth can be measured below.
    label->resize(280, label->height());
    auto* panel = static_cast<TCollapsePanel*>(MakePanel(&window));
    panel->move(0, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int plainLabelHeight = label->height();
    const QRect header = CollapseHolder()->CollapsStyleObj()->GetCollapsePanelHeaderRect(panel);
    const QColor red(0xD0, 0x00, 0x00);
    // With no red before the sheet is set, the red counted afterwards can be put down to the
    // sheet.
    EXPECT_EQ(PixelsNear(Painted(label), label->rect(), red), 0);
    EXPECT_EQ(PixelsNear(Painted(panel), header, red), 0);
    EXPECT_GT(PixelsNear(Painted(panel), header, Qt::white), 0) << "the style's white caption";

    // The colour must match `red` above, and the large bold font leaves enough solid glyph pixels
    // to pass the threshold of 20.
    const QString sheet = QStringLiteral("color: #D00000; font: bold 30px \"DejaVu Sans\";");
    label->setStyleSheet(sheet);
    panel->setStyleSheet(sheet);
    QCoreApplication::processEvents();
    EXPECT_GT(PixelsNear(Painted(label), label->rect(), red), 20);
    EXPECT_GT(label->height(), plainLabelHeight) << "measured in the sheet's larger font";
    // Counted within the header rectangle measured before the sheet was set.
    EXPECT_GT(PixelsNear(Painted(panel), header, red), 20);
    CollapseHolder()->SetCollapsStyleObj(std::make_unique<TCollapsStyleInvert>());
}

} // namespace
} // namespace orma
