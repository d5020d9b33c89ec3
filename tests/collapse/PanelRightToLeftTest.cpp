// A right-to-left collapse panel mirrors as Qt's widgets do: its painting is the left-to-right one the
// other way round (the shadow at the left), its caption reads as it should at the right of the header,
// and its children stand in the mirrored client area; a band's left-aligned child goes to the right.
#include "orma/collapse/CollapsePanel.Styles.Default.h"
#include "orma/collapse/CollapsePanel.h"
#include "orma/controls/ov_Band.h"

#include <QStyle>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace orma {
namespace {

class PanelRightToLeft : public ::testing::Test {
protected:
    void SetUp() override {
        CollapseHolder()->SetCollapsStyleObj(std::make_unique<TCollapsStyleStandard>());
        window.resize(300, 200);
        panel = new TCollapsePanel(&window);
        panel->setGeometry(0, 0, 240, 120);
        child = new QWidget(panel);
        child->setFixedHeight(60);
        SetWidgetAlign(child, TAlign::alTop);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        CollapseHolder()->SetCollapsStyleObj(std::make_unique<TCollapsStyleInvert>());
    }

    QImage Picture() const { return panel->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void SetDirection(Qt::LayoutDirection direction) {
        panel->setLayoutDirection(direction);
        QCoreApplication::processEvents();
    }

    QWidget window;
    TCollapsePanel* panel = nullptr;
    QWidget* child = nullptr;
};

TEST_F(PanelRightToLeft, PaintsTheLeftToRightPanelMirrored) {
    const QImage leftToRight = Picture();
    SetDirection(Qt::RightToLeft);
    EXPECT_EQ(Picture(), leftToRight.mirrored(true, false));
}

// The columns of the header holding the caption's white glyphs and halo (light on the darker gradient).
std::pair<int, int> CaptionColumns(const QImage& picture, const QRect& header) {
    int left = picture.width(), right = -1;
    for (int y = header.top(); y <= header.bottom(); ++y)
        for (int x = header.left(); x <= header.right(); ++x)
            if (qGray(picture.pixel(x, y)) >= 250) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

TEST_F(PanelRightToLeft, TheCaptionStandsAtTheRightAndReadsForwards) {
    panel->SetCaption(QStringLiteral("Konto"));
    const QImage leftToRight = Picture();
    const QRect header = CollapseHolder()->CollapsStyleObj()->GetCollapsePanelHeaderRect(panel);
    SetDirection(Qt::RightToLeft);
    const QImage rightToLeft = Picture();
    const QRect mirroredHeader = QStyle::visualRect(Qt::RightToLeft, panel->rect(), header);
    const auto [ltrLeft, ltrRight] = CaptionColumns(leftToRight, header);
    const auto [rtlLeft, rtlRight] = CaptionColumns(rightToLeft, mirroredHeader);
    ASSERT_GT(ltrRight, ltrLeft);
    // As far from the header's right end as it was from its left end.
    EXPECT_EQ(mirroredHeader.right() - rtlRight, ltrLeft - header.left());
    // The same glyphs in the same order, up to the anti-aliasing of another fraction of a pixel; the
    // caption mirrored would read backwards and differ throughout.
    const auto gray = [](const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); };
    long shifted = 0, mirrored = 0;
    for (int y = header.top(); y <= header.bottom(); ++y)
        for (int x = ltrLeft; x <= ltrRight; ++x) {
            shifted += std::abs(gray(leftToRight, x, y) - gray(rightToLeft, x + rtlLeft - ltrLeft, y));
            mirrored += std::abs(gray(leftToRight, x, y) - gray(rightToLeft, rtlRight - (x - ltrLeft), y));
        }
    EXPECT_LT(3 * shifted, mirrored);
}

TEST_F(PanelRightToLeft, ChildrenStandInTheMirroredClientArea) {
    const QRect leftToRight = child->geometry();
    const QRect ltrClient = panel->ClientRect();
    SetDirection(Qt::RightToLeft);
    EXPECT_EQ(panel->ClientRect(), QStyle::visualRect(Qt::RightToLeft, panel->rect(), ltrClient));
    EXPECT_EQ(child->geometry(), QStyle::visualRect(Qt::RightToLeft, panel->rect(), leftToRight));
}

TEST(BandRightToLeft, ALeftAlignedChildGoesToTheRight) {
    QWidget window;
    Tov_Band* band = Tov_CustomBand::Create<Tov_Band>(&window);
    band->setGeometry(0, 0, 200, 50);
    band->SetBorderWidth(4);
    auto* side = new QWidget(band);
    side->setFixedWidth(30);
    SetWidgetAlign(side, TAlign::alLeft);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(side->x(), 4);
    band->setLayoutDirection(Qt::RightToLeft);
    QCoreApplication::processEvents();
    EXPECT_EQ(side->geometry().right(), 200 - 4 - 1);
}

} // namespace
} // namespace orma
