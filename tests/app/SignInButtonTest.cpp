/*
 * Checks a sign-in picture by sampling single pixels, then the button that shows it. The picture
 * tests need only the image from SignInPicture. The button tests put a TSignInButton into a
 * visible window, send it mouse events directly and read back what it paints. Coordinates are
 * those of the 215 by 41 design unless a test scales them.
 */
#include "app/SignInButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace orma {
namespace {

// Both limits are exclusive, so 0x61 to 0xBF pass; the white field fails, and so does any tinted
// pixel.
bool IsGrey(QColor c) {
    return c.red() == c.green() && c.green() == c.blue() && c.red() > 0x60 && c.red() < 0xC0;
}

TEST(SignInPicture, IsTheDesignedSizeIn24Bits) {
    const QImage picture = SignInPicture(kSignInPictureSize);
    EXPECT_EQ(picture.size(), QSize(215, 41));
    EXPECT_EQ(picture.depth(), 24);
}

TEST(SignInPicture, HasAThinGreyFrameAroundALightField) {
    const QImage picture = SignInPicture(kSignInPictureSize);
    // The four corners and a point on each side; in a picture of 215 by 41 the last column is 214
    // and the last row 40.
    for (const QPoint p : {QPoint(0, 0), QPoint(214, 0), QPoint(0, 40), QPoint(214, 40), QPoint(107, 0),
                           QPoint(107, 40), QPoint(0, 20), QPoint(214, 20)})
        EXPECT_TRUE(IsGrey(picture.pixelColor(p))) << p.x() << "," << p.y();
    // Just inside the frame the field is light again: the frame is one pixel wide.
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(213, 39), QColor(Qt::white));
}

TEST(SignInPicture, ShowsTheFourSquareMarkAtTheLeft) {
    const QImage picture = SignInPicture(kSignInPictureSize);
    struct TSquare {
        QPoint centre;
        QColor colour;
    };
    // The centres lie 11 pixels apart both ways (17 to 28, 15 to 26). Sampling there keeps clear
    // of the squares' edges.
    const TSquare squares[] = {{{17, 15}, QColor(0xF2, 0x50, 0x22)},
                               {{28, 15}, QColor(0x7F, 0xBA, 0x00)},
                               {{17, 26}, QColor(0x00, 0xA4, 0xEF)},
                               {{28, 26}, QColor(0xFF, 0xB9, 0x00)}};
    for (const auto& [centre, colour] : squares)
        EXPECT_EQ(picture.pixelColor(centre), colour) << centre.x() << "," << centre.y();
}

TEST(SignInPicture, ShowsTheWordsRightOfTheMark) {
    const QImage picture = SignInPicture(kSignInPictureSize);
    // The bounds start crossed over, so a picture without words gives 0 - 215 and fails the span
    // check below.
    int dark = 0, leftmost = picture.width(), rightmost = 0;
    // Rows 0 and 40 and column 214 are left out because the grey frame could itself count as dark.
    for (int y = 1; y < 40; ++y)
        for (int x = 40; x < 214; ++x)
            if (picture.pixelColor(x, y).lightness() < 160) {
                ++dark;
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
    EXPECT_GT(dark, 100);
    // A caption of 22 characters spans most of the room beside the mark, and all of it shows:
    // nothing touches the frame.
    EXPECT_GT(rightmost - leftmost, 100);
    EXPECT_GE(leftmost, 45);
    EXPECT_LE(rightmost, 208);
}

TEST(SignInPicture, ScalesWithItsSize) {
    // One and a half times the design is 322.5 by 61.5, rounded up here.
    const QImage picture = SignInPicture(QSize(323, 62));
    EXPECT_EQ(picture.size(), QSize(323, 62));
    // Integer division gives (25, 22), still inside the first square.
    EXPECT_EQ(picture.pixelColor(17 * 3 / 2, 15 * 3 / 2), QColor(0xF2, 0x50, 0x22));
    EXPECT_TRUE(IsGrey(picture.pixelColor(0, 30)));
    EXPECT_EQ(picture.pixelColor(1, 30), QColor(Qt::white));
}

class SignInButtonTest : public ::testing::Test {
protected:
    QWidget window;
    // The window is the parent and deletes the button, so the fixture must not.
    TSignInButton* button = new TSignInButton(&window);
    void SetUp() override {
        window.resize(300, 100);
        button->move(5, 5);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST_F(SignInButtonTest, IsNotFocusableAndReportsAClick) {
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button->size(), QSize(215, 41));
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(button->hasFocus());
}

TEST_F(SignInButtonTest, LightensUnderTheMouseAndDarkensWhenPressed) {
    // The centre of a coloured square: a white pixel could not get any lighter under the mouse.
    const QPoint mark(17, 15);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave); // the pointer may rest on the button when it is shown
    const int normal = button->grab().toImage().pixelColor(mark).lightness();
    QEnterEvent enter(QPointF(mark), button->mapTo(&window, QPointF(mark)),
                      button->mapToGlobal(QPointF(mark)));
    QApplication::sendEvent(button, &enter);
    const int hover = button->grab().toImage().pixelColor(mark).lightness();
    QApplication::sendEvent(button, &leave);
    // Set after the leave event, so the pressed look is tested without hover.
    button->setDown(true);
    const QImage pressed = button->grab().toImage();
    EXPECT_GT(hover, normal);
    EXPECT_LT(pressed.pixelColor(mark + QPoint(1, 1)).lightness(), normal);
    EXPECT_LT(pressed.pixelColor(100, 3).lightness(), 255);
}

// Painted at the device pixels it covers: at 150 % and 200 % the button shows the picture made at that
// many pixels, not the 100 % picture stretched.
TEST_F(SignInButtonTest, IsPaintedAtDevicePixels) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    for (const qreal ratio : {1.5, 2.0}) {
        // At 1.5 this gives 322.51 and 61.51, so 323 by 62; at 2.0 the extra 0.01 is rounded away,
        // leaving 430 by 82.
        const QSize device(qRound(215 * ratio + 0.01), qRound(41 * ratio + 0.01));
        // Image equality includes the pixel format, so the target has the picture's 24 bits.
        QImage shown(device, QImage::Format_RGB888);
        // With the ratio set, the button's 215 by 41 logical pixels cover the whole image.
        shown.setDevicePixelRatio(ratio);
        button->render(&shown);
        shown.setDevicePixelRatio(1);
        EXPECT_EQ(shown, SignInPicture(device)) << ratio;
    }
}

} // namespace
} // namespace orma
