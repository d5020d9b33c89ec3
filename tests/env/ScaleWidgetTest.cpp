/*
 * Runs real widget trees through the main scaler and checks that sizes, margins, spacings and
 * fonts all follow its percent exactly once. Each test sets the density with TScreenAt before its
 * first use of MainScaler(), then builds a fresh TForm, since scaling changes the widgets in
 * place.
 */
#include "orma/env/ov_Scale.h"
#include "tests/env/ScreenAt.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace orma {
namespace {

using test::TScreenAt;

// Pixels rather than points, so the expected sizes do not depend on the density of the real
// screen.
QFont PixelFont(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

// A small form: a placed child, a fixed-height child, a layout holder, a font holder with a child
// that inherits its font.
struct TForm {
    // The numbers are chosen to stay whole at 150 %, so rounding plays no part here. The form is a
    // member and owns the other widgets through their parents.
    TForm() {
        form.setGeometry(30, 40, 200, 100);
        placed = new QWidget(&form);
        placed->setGeometry(10, 10, 20, 20);
        fixed = new QWidget(&form);
        fixed->setGeometry(0, 40, 50, 20);
        fixed->setFixedHeight(20);
        holder = new QWidget(&form);
        holder->setGeometry(100, 0, 100, 100);
        layout = new QVBoxLayout(holder);
        layout->setContentsMargins(4, 4, 4, 6);
        layout->setSpacing(6);
        grid = new QGridLayout;
        grid->setHorizontalSpacing(2);
        grid->setVerticalSpacing(4);
        layout->addLayout(grid);
        fontHolder = new QLabel(QStringLiteral("Text"), &form);
        fontHolder->setFont(PixelFont(12));
        // Gets no font of its own and takes 12 pixels from its parent. If it were scaled as well
        // as its parent, it would end at 27 instead of 18.
        inheriting = new QLabel(QStringLiteral("Text"), fontHolder);
    }
    QWidget form;
    QWidget* placed;
    QWidget* fixed;
    QWidget* holder;
    QVBoxLayout* layout;
    QGridLayout* grid;
    QLabel* fontHolder;
    QLabel* inheriting;
};

TEST(ScaleWidgetTest, ScaleWinControlRescalesTheTreeByTheEffectivePercent) {
    TScreenAt screen(144);
    TForm f;
    MainScaler()->ScaleWinControl(&f.form);
    EXPECT_EQ(f.form.pos(), QPoint(30, 40)) << "a window keeps its place";
    EXPECT_EQ(f.form.size(), QSize(300, 150));
    EXPECT_EQ(f.placed->geometry(), QRect(15, 15, 30, 30));
    EXPECT_EQ(f.fixed->geometry(), QRect(0, 60, 75, 30));
    EXPECT_EQ(f.fixed->minimumHeight(), 30);
    EXPECT_EQ(f.fixed->maximumHeight(), 30);
    // QWIDGETSIZE_MAX means no limit and must not be multiplied like a real maximum.
    EXPECT_EQ(f.placed->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(f.layout->contentsMargins(), QMargins(6, 6, 6, 9));
    EXPECT_EQ(f.layout->spacing(), 9);
    EXPECT_EQ(f.grid->horizontalSpacing(), 3);
    EXPECT_EQ(f.grid->verticalSpacing(), 6);
    EXPECT_EQ(f.fontHolder->font().pixelSize(), 18);
    EXPECT_EQ(f.inheriting->font().pixelSize(), 18) << "an inherited font is not scaled twice";
}

TEST(ScaleWidgetTest, ScaleWinControlUsesTheClassPercentAndDoesNothingAt100) {
    TScreenAt screen(96);
    TForm f;
    MainScaler()->ScaleWinControl(&f.form);
    EXPECT_EQ(f.form.size(), QSize(200, 100));
    EXPECT_EQ(f.fontHolder->font().pixelSize(), 12);
}

// The first scaling marks the form with a property, and the second call sees the mark and returns
// false; otherwise 200 would grow to 300 and then 450. At 100 % nothing is scaled and no mark is
// set.
TEST(ScaleWidgetTest, ScaleFormIfNotScaledScalesOnce) {
    struct TCase {
        int dpi;
        bool first, second;
        QSize size;
    };
    for (const TCase& c : {TCase{96, false, false, QSize(200, 100)}, TCase{144, true, false, QSize(300, 150)},
                           TCase{120, true, false, QSize(250, 125)}}) {
        TScreenAt screen(c.dpi);
        TForm f;
        EXPECT_EQ(MainScaler()->ScaleFormIfNotScaled(&f.form), c.first) << c.dpi;
        EXPECT_EQ(MainScaler()->ScaleFormIfNotScaled(&f.form), c.second) << c.dpi;
        EXPECT_EQ(f.form.size(), c.size) << c.dpi;
        EXPECT_EQ(f.form.property(Tov_Scaler::kScaledFormProperty).toBool(), c.first) << c.dpi;
    }
}

TEST(ScaleWidgetTest, AVirtualMainScalerScalesEvenAScaledForm) {
    // 96 dpi is required, because a virtual percent is accepted only while the main scaler is
    // unscaled.
    TScreenAt screen(96);
    MainScaler()->SetVirtualScale(150);
    TForm f;
    // The mark would normally stop the scaling; a virtual main scaler goes past it, so 200 by 100
    // still becomes 300 by 150.
    f.form.setProperty(Tov_Scaler::kScaledFormProperty, true);
    EXPECT_TRUE(MainScaler()->ScaleFormIfNotScaled(&f.form));
    EXPECT_EQ(f.form.size(), QSize(300, 150));
}

} // namespace
} // namespace orma
