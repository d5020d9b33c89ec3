/*
 * Pins down the band container: where its colour comes from, how it paints, how it places aligned
 * children and how it sizes itself around them. Layout is partly deferred, so the tests change a
 * property or a child, call Settle and then compare geometry; where a call must act at once,
 * Settle is left out on purpose. TMainWindowNest builds a deep nest in which sizes have to travel
 * from the button up to the form. The last test covers the creation and destruction hooks, which
 * depend on bands being made through Create.
 */
#include "orma/controls/ov_Band.h"
#include "orma/graphics/XGraphic.h"
#include "tests/controls/ControlsTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace orma {
namespace {

using test::Settle;

// A form-like parent that states its colour the way the toolkit's controls do.
std::unique_ptr<QWidget> ColouredParent(TColor color) {
    // The colour is a dynamic property, which a band can look up by name on any QWidget without
    // knowing its class.
    auto parent = std::make_unique<QWidget>();
    parent->setProperty("Color", color);
    return parent;
}

TEST(Band, FollowsItsParentsColourAndIgnoresItsOwn) {
    auto form = ColouredParent(clBtnFace);
    Tov_Band* band = Tov_Band::Create<Tov_Band>(form.get());
    EXPECT_EQ(band->Color(), clBtnFace);
    // The band stores the colour it is given but goes on reporting its parent's as long as default
    // colour handling is off.
    band->SetColor(clRed);
    EXPECT_EQ(band->Color(), clBtnFace);
    form->setProperty("Color", clWindow);
    EXPECT_EQ(band->Color(), clWindow) << "the colour is computed on every read";

    // Without a parent there is nothing to follow; the answer is white, whatever colour is set.
    std::unique_ptr<Tov_Band> orphan(Tov_Band::Create<Tov_Band>(nullptr));
    EXPECT_EQ(orphan->Color(), clWhite);
    orphan->SetColor(clRed);
    EXPECT_EQ(orphan->Color(), clWhite);
}

TEST(Band, DefaultColourHandlingKeepsTheGivenColour) {
    auto form = ColouredParent(clBtnFace);
    Tov_Band* band = Tov_Band::Create<Tov_Band>(form.get());
    band->SetUseDefaultColorHandling(true);
    EXPECT_EQ(band->Color(), clBtnFace) << "ParentColor is still on";
    // Giving a colour also switches ParentColor off. Switching it on again makes the parent's
    // colour win over the red once more.
    band->SetColor(clRed);
    EXPECT_EQ(band->Color(), clRed);
    EXPECT_FALSE(band->ParentColor());
    band->SetParentColor(true);
    EXPECT_EQ(band->Color(), clBtnFace);
}

TEST(Band, ParentWithoutColourPropertyGivesItsPaletteColour) {
    QWidget form;
    QPalette palette = form.palette();
    // The colour is stored under the role the form itself uses for its background, and no Color
    // property is set, so the palette is the only source left.
    palette.setColor(form.backgroundRole(), QColor(1, 2, 3));
    form.setPalette(palette);
    Tov_Band* band = Tov_Band::Create<Tov_Band>(&form);
    EXPECT_EQ(band->Color(), RGBToColor(1, 2, 3));
}

TEST(Band, FreshBandPaintsOpaquelyWithoutBackgroundOfItsParent) {
    std::unique_ptr<Tov_Band> band(Tov_Band::Create<Tov_Band>(nullptr));
    EXPECT_TRUE(band->ParentColor());
    EXPECT_FALSE(band->ParentBackground());
    // With this attribute Qt does not clear the area before a paint event, so the band has to
    // cover every pixel itself.
    EXPECT_TRUE(band->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(band->UseMargins());
    EXPECT_FALSE(band->FUseDefaultColorHandling);
    EXPECT_EQ(band->BorderWidth(), 0);
}

TEST(Band, PaintsFlatInTheParentsColourAndOutlinesAtDesignTime) {
    const TColor green = RGBToColor(10, 200, 30);
    auto form = ColouredParent(green);
    form->resize(60, 40);
    Tov_Band* band = Tov_Band::Create<Tov_Band>(form.get());
    band->setGeometry(0, 0, 60, 40);
    QImage flat = band->grab().toImage();
    EXPECT_EQ(flat.pixelColor(0, 0), ToQColor(green));
    EXPECT_EQ(flat.pixelColor(30, 20), ToQColor(green));

    band->SetDesignMode(true);
    QImage design = band->grab().toImage();
    EXPECT_EQ(design.pixelColor(30, 20), ToQColor(green));
    // Counts the top row's pixels in the darkened frame colour; each comparison adds 0 or 1. A
    // solid line would give 60 and a missing one 0, so a result between 10 and 60 means a broken
    // line.
    int framePixels = 0;
    for (int x = 0; x < 60; ++x)
        framePixels += design.pixelColor(x, 0) == ToQColor(DarkenColor(green, 0.5));
    EXPECT_GT(framePixels, 10);
    EXPECT_LT(framePixels, 60) << "a dash-dot line has gaps";
}

TEST(Band, MarginsAndBorderWidthInsetAClientChild) {
    std::unique_ptr<Tov_Band> band(Tov_Band::Create<Tov_Band>(nullptr));
    band->resize(100, 80);
    band->SetBorderWidth(5);
    auto* child = new QWidget(band.get());
    SetWidgetAlign(child, TAlign::alClient);
    Settle(band.get());
    // Border 5 on both sides leaves 100 - 10 = 90 by 80 - 10 = 70. With margins the inset is 5 + 3
    // = 8, which leaves 84 by 64.
    EXPECT_EQ(child->geometry(), QRect(5, 5, 90, 70));
    band->SetUseMargins(true); // the toolkit's margins are 3 on every side
    Settle(band.get());
    EXPECT_EQ(child->geometry(), QRect(8, 8, 84, 64));
}

TEST(Band, AlignedChildrenStackTopBottomLeftRightThenClient) {
    std::unique_ptr<Tov_Band> band(Tov_Band::Create<Tov_Band>(nullptr));
    band->resize(200, 100);
    auto add = [&](TAlign align, QSize size) {
        auto* child = new QWidget(band.get());
        child->resize(size);
        SetWidgetAlign(child, align);
        return child;
    };
    // The children are added in the reverse of the expected placing order, so the result must come
    // from their alignment and not from the order of creation. The sizes of 1 are placeholders
    // that the layout stretches.
    QWidget* client = add(TAlign::alClient, {1, 1});
    QWidget* right = add(TAlign::alRight, {30, 1});
    QWidget* left = add(TAlign::alLeft, {20, 1});
    QWidget* bottom = add(TAlign::alBottom, {1, 15});
    QWidget* top = add(TAlign::alTop, {1, 10});
    QWidget* loose = add(TAlign::alNone, {7, 7});
    loose->move(50, 50);
    Settle(band.get());
    // Top and bottom take the full width first, leaving 100 - 10 - 15 = 75 rows. Left and right
    // share those, and the client gets the remaining 200 - 20 - 30 = 150 columns.
    EXPECT_EQ(top->geometry(), QRect(0, 0, 200, 10));
    EXPECT_EQ(bottom->geometry(), QRect(0, 85, 200, 15));
    EXPECT_EQ(left->geometry(), QRect(0, 10, 20, 75));
    EXPECT_EQ(right->geometry(), QRect(170, 10, 30, 75));
    EXPECT_EQ(client->geometry(), QRect(20, 10, 150, 75));
    EXPECT_EQ(loose->geometry(), QRect(50, 50, 7, 7));
}

TEST(Band, DisabledAlignKeepsChildrenUntilTheLastEnable) {
    std::unique_ptr<Tov_Band> band(Tov_Band::Create<Tov_Band>(nullptr));
    band->resize(100, 80);
    auto* child = new QWidget(band.get());
    SetWidgetAlign(child, TAlign::alClient);
    Settle(band.get());
    // Disabling is counted: two calls need two enables. Until then the new border of 10 must not
    // move the child, not even when Settle handles the pending layout requests.
    band->DisableAlign();
    band->DisableAlign();
    band->SetBorderWidth(10);
    Settle(band.get());
    EXPECT_EQ(child->geometry(), QRect(0, 0, 100, 80));
    band->EnableAlign();
    EXPECT_EQ(child->geometry(), QRect(0, 0, 100, 80));
    band->EnableAlign();
    EXPECT_EQ(child->geometry(), QRect(10, 10, 80, 60)) << "the last enable places at once";
}

// The main window's nest: a band holding a top-aligned text block (70 high), a top-aligned band with
// border 6 around an unaligned band with border 5 around the 215 x 41 button, and a 38-high edit.
struct TMainWindowNest {
    // The form owns the whole nest through Qt's parent links; the raw pointers below are only for
    // access and die with it.
    std::unique_ptr<TAlignPanel> form = std::make_unique<TAlignPanel>();
    Tov_Band* outer = nullptr;
    QWidget* text = nullptr;
    Tov_Band* buttonRow = nullptr;
    Tov_Band* buttonBand = nullptr;
    QPushButton* button = nullptr;
    QLineEdit* edit = nullptr;

    explicit TMainWindowNest(QWidget* textBlock = nullptr) {
        form->SetAutoSize(true);
        auto* titleBar = new QWidget(form.get()); // unaligned: it gives the form its width
        // It ends at row 3 + 16 = 19, within the 22 of the strip, so it adds to the form's width
        // but not to its height.
        titleBar->setGeometry(0, 3, 624, 16);
        auto* titleStrip = new QWidget(form.get());
        titleStrip->resize(624, 22);
        SetWidgetAlign(titleStrip, TAlign::alTop);
        outer = MakeBand(form.get(), 0);
        SetWidgetAlign(outer, TAlign::alTop);
        // A block passed in changes owner here: the outer band becomes its parent and deletes it.
        // It also keeps its own size, while the default block gets 624 x 70.
        text = textBlock ? textBlock : new QWidget;
        text->setParent(outer);
        if (!textBlock)
            text->resize(624, 70);
        SetWidgetAlign(text, TAlign::alTop);
        buttonRow = MakeBand(outer, 6);
        SetWidgetAlign(buttonRow, TAlign::alTop);
        buttonBand = MakeBand(buttonRow, 5);
        buttonBand->move(8, 6);
        button = new QPushButton(buttonBand);
        button->setGeometry(5, 5, 215, 41);
        edit = new QLineEdit(outer);
        edit->resize(624, 38);
        SetWidgetAlign(edit, TAlign::alTop);
        Settle(form.get());
    }

    // With a null parent nothing owns the band, so the caller has to delete it, as the tests with
    // a unique_ptr do.
    static Tov_Band* MakeBand(QWidget* parent, int borderWidth) {
        Tov_Band* band = Tov_Band::Create<Tov_Band>(parent);
        band->SetAutoSize(true);
        band->SetBorderWidth(borderWidth);
        return band;
    }
};

TEST(Band, MainWindowNestSizesItselfAroundItsContent) {
    TMainWindowNest nest;
    // Button 215 x 41 plus 5 on each side gives 225 x 51, and 6 above and below gives a row of 63.
    // The outer band is 70 + 63 + 38 = 171 high and the form 22 + 171 = 193.
    EXPECT_EQ(nest.buttonBand->geometry(), QRect(8, 6, 225, 51));
    EXPECT_EQ(nest.buttonRow->geometry(), QRect(0, 70, 624, 63));
    EXPECT_EQ(nest.edit->geometry(), QRect(0, 133, 624, 38));
    EXPECT_EQ(nest.outer->geometry(), QRect(0, 22, 624, 171));
    EXPECT_EQ(nest.form->size(), QSize(624, 193));
}

TEST(Band, MainWindowNestFollowsATallerTextBlock) {
    TMainWindowNest nest;
    nest.text->resize(624, 85);
    // Resizing the text alone does not reach the bands, so the resize is announced here. The 15
    // extra rows must show in the outer band and in the form above it.
    nest.outer->ReAutoSize(true);
    Settle(nest.form.get());
    EXPECT_EQ(nest.outer->height(), 85 + 63 + 38);
    EXPECT_EQ(nest.form->height(), 22 + 85 + 63 + 38);
}

TEST(Band, ReAutoSizePicksUpChildrenChangedBehindItsBack) {
    std::unique_ptr<Tov_Band> band(TMainWindowNest::MakeBand(nullptr, 5));
    auto* button = new QPushButton(band.get());
    button->setGeometry(5, 5, 100, 40);
    Settle(band.get());
    ASSERT_EQ(band->size(), QSize(110, 50));

    button->resize(200, 60); // a plain resize does not tell the container
    Settle(band.get());
    EXPECT_EQ(band->size(), QSize(110, 50));
    // Measures the children again: 200 + 2 * 5 = 210 by 60 + 2 * 5 = 70. Without this call the
    // band keeps its old 110 x 50, as the line before shows.
    band->ReAutoSize(false);
    Settle(band.get());
    EXPECT_EQ(band->size(), QSize(210, 70));
}

TEST(Band, ReAutoSizeWithoutAutoSizeReachesNestedBandsOnlyWhenRecursive) {
    std::unique_ptr<Tov_Band> outer(TMainWindowNest::MakeBand(nullptr, 0));
    // MakeBand switches auto-size on; the outer band needs it off here, so that only the nested
    // band can change size.
    outer->SetAutoSize(false);
    outer->resize(300, 300);
    Tov_Band* inner = TMainWindowNest::MakeBand(outer.get(), 5);
    auto* button = new QPushButton(inner);
    button->setGeometry(5, 5, 100, 40);
    Settle(outer.get());
    ASSERT_EQ(inner->size(), QSize(110, 50));

    button->resize(150, 40);
    outer->ReAutoSize(false);
    Settle(outer.get());
    EXPECT_EQ(inner->size(), QSize(110, 50));
    // The recursive form reaches the inner band, 150 + 10 = 160 wide. The outer band must keep its
    // 300 x 300, its auto-size setting and an enabled alignment.
    outer->ReAutoSize(true);
    Settle(outer.get());
    EXPECT_EQ(inner->size(), QSize(160, 50));
    EXPECT_EQ(outer->size(), QSize(300, 300));
    EXPECT_TRUE(outer->AlignDisabled() == false);
    EXPECT_FALSE(outer->AutoSize());
    EXPECT_TRUE(inner->AutoSize());
}

class TCountingBand : public Tov_Band {
public:
    // Called from this class's own destructor, because by the time a base destructor runs the
    // object no longer counts as a TCountingBand and the override below would not be reached.
    ~TCountingBand() override { RunFinalizeBand(); }
    // Not owned. The counters must outlive the band, since the second is written during
    // destruction.
    int* initialized;
    int* finalized;

protected:
    TCountingBand(QWidget* parent, int* init, int* fin)
        : Tov_Band(parent), initialized(init), finalized(fin) {}
    void InitializeBand() override {
        ++*initialized;
        // Sets both colour flags against the defaults, so that the test can see construction put
        // them back after the hook.
        SetParentColor(false);
        SetParentBackground(true);
    }
    void FinalizeBand() override { ++*finalized; }
    // The constructor is protected, so a band can only be made through Create, which needs this
    // access.
    friend class Tov_CustomBand;
};

TEST(Band, HooksRunOnceAtCreationAndDestruction) {
    int initialized = 0, finalized = 0;
    // Create calls the hook once the object is complete; from a base constructor the virtual call
    // would not reach this class's override.
    auto* band = Tov_CustomBand::Create<TCountingBand>(nullptr, &initialized, &finalized);
    EXPECT_EQ(initialized, 1);
    EXPECT_EQ(finalized, 0);
    EXPECT_TRUE(band->ParentColor()) << "construction settles the colour rule after the hook";
    EXPECT_FALSE(band->ParentBackground());
    delete band;
    EXPECT_EQ(finalized, 1);
}

} // namespace
} // namespace orma
