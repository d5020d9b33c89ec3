/*
 * Checks the colours of a window's title strip, first from the colour functions alone, then on a
 * TTitleBar in a frameless window. The widget tests grab the painted bar or its close button and
 * compare pixels. The colours depend on whether the window is active, so tests that read pixels
 * activate it first.
 */
#include "app/TitleBar.h"

#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orma {
namespace {

const QColor kActive(0x06, 0x47, 0x6F);

TEST(TitleBarColors, FollowTheWindowAndTheButtonState) {
    struct TCase {
        bool active, hover, pressed;
        QColor text, background;
    };
    // With an active window, pressed wins over hover, and pressed alone looks the same as both
    // together. An inactive window ignores both flags.
    const TCase cases[] = {
        {true, false, false, Qt::white, kActive},
        {true, true, false, Qt::white, QColor(0x08, 0x62, 0x98)},
        {true, true, true, Qt::white, QColor(0x0B, 0x8A, 0xD5)},
        {true, false, true, Qt::white, QColor(0x0B, 0x8A, 0xD5)},
        {false, false, false, QColor(0x99, 0x99, 0x99), Qt::white},
        {false, true, true, QColor(0x99, 0x99, 0x99), Qt::white},
    };
    for (const TCase& c : cases) {
        const TTitleColors colors = CaptionButtonColors(c.active, c.hover, c.pressed);
        EXPECT_EQ(colors.text, c.text) << c.active << c.hover << c.pressed;
        EXPECT_EQ(colors.background, c.background) << c.active << c.hover << c.pressed;
    }
    EXPECT_EQ(TitleBarColors(true).background, kActive);
    EXPECT_EQ(TitleBarColors(false).background, QColor(Qt::white));
}

// A frameless window with the bar at its top, and a second window that serves to take the
// activation away. The bar belongs to its parent window, which deletes it.
class TitleBarTest : public ::testing::Test {
protected:
    QWidget window;
    QWidget other;
    TTitleBar* bar = new TTitleBar(&window);
    void SetUp() override {
        // Set before the window is shown, since changing the flags of a visible widget hides it.
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window.setWindowTitle("ORMA Admin Consent");
        auto* layout = new QVBoxLayout(&window);
        // Without margins the bar spans the full width of the window.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        layout->addStretch();
        bar->SetStripHeight(31);
        window.resize(400, 120);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // A failed ASSERT leaves only this helper; the calling test runs on.
    void Activate(QWidget& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

TEST_F(TitleBarTest, IsRepaintedInTheColoursOfTheWindowsActivity) {
    // Each call paints the bar afresh; (2, 2) lies in the corner, away from the centred caption.
    const auto barPixel = [this] { return bar->grab().toImage().pixelColor(2, 2); };
    Activate(window);
    EXPECT_TRUE(test::WaitFor([&] { return barPixel() == kActive; }, 5000)) << "not repainted as active";
    // Repeats the condition just awaited so that a failure prints the actual colour.
    EXPECT_EQ(barPixel(), kActive);
    Activate(other);
    EXPECT_TRUE(test::WaitFor([&] { return barPixel() == QColor(Qt::white); }, 5000))
        << "not repainted as inactive";
    EXPECT_FALSE(window.isActiveWindow());
    EXPECT_EQ(barPixel(), QColor(Qt::white));
    EXPECT_EQ(bar->CloseButton()->grab().toImage().pixelColor(1, 1), QColor(Qt::white));
}

TEST_F(TitleBarTest, CentresTheCaptionAndPutsTheCloseButtonRight) {
    Activate(window);
    EXPECT_EQ(bar->height(), 31);
    // QRect::right() is x + width - 1, so for a bar 400 wide it is 399.
    EXPECT_EQ(bar->CloseButton()->geometry().right(), bar->width() - 1);
    EXPECT_EQ(bar->CloseButton()->height(), 31);
    const QImage image = bar->grab().toImage();
    // Without any caption pixel left stays above right, and the ASSERT below stops the test.
    int left = image.width(), right = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < bar->CloseButton()->x(); ++x)
            if (image.pixelColor(x, y) != kActive) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LT(left, right);
    // The caption is centred on the whole bar, not on the room beside the button: with a width of
    // 400, pixels from 130 to 268 give 199, within 2 of 200.
    EXPECT_NEAR((left + right) / 2.0, bar->width() / 2.0, 2.0);
}

TEST_F(TitleBarTest, CloseButtonShowsHoverAndPressedStates) {
    Activate(window);
    auto* button = bar->CloseButton();
    const QPointF inside(3, 3);
    QEnterEvent enter(inside, button->mapTo(&window, inside), button->mapToGlobal(inside));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(button->grab().toImage().pixelColor(1, 1), QColor(0x08, 0x62, 0x98));
    button->setDown(true);
    EXPECT_EQ(button->grab().toImage().pixelColor(1, 1), QColor(0x0B, 0x8A, 0xD5));
    button->setDown(false);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(button->grab().toImage().pixelColor(1, 1), kActive);
}

TEST_F(TitleBarTest, CloseButtonClosesTheWindow) {
    QTest::mouseClick(bar->CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(TitleBarTest, DraggingTheStripMovesTheWindow) {
    const QPoint start = window.pos();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(50, 10));
    // A move is caused by no button, hence NoButton, while the left one is reported as held. From
    // (50, 10) to (80, 30) is the (30, 20) expected below; the release must add nothing to it.
    QMouseEvent move(QEvent::MouseMove, QPointF(80, 30), bar->mapToGlobal(QPointF(80, 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(80, 30));
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));
}

} // namespace
} // namespace orma
