/*
 * Checks that a TCaretBlinkTimeout sets the application's cursor flash time to 0 once its time
 * passes without input, that input brings the system's value back, and that its destruction does
 * so too. The flash time belongs to the whole application, so the test reads it before the timeout
 * exists and compares later readings with that value.
 */
#include "orma/platform/CaretBlink.h"

#include "tests/support/WaitFor.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace orma {
namespace {

using namespace std::chrono_literals;

constexpr int kDeadlineMs = 10000;

int FlashTime() {
    return QGuiApplication::styleHints()->cursorFlashTime();
}

TEST(CaretBlinkTimeout, TheCaretStopsBlinkingWithoutInputAndEveryKindOfInputStartsItAgain) {
    const int system = FlashTime();
    // With a system value of 0 a stopped caret could not be told from a blinking one.
    ASSERT_GT(system, 0);
    {
        QLineEdit edit;
        QLineEdit other;
        edit.show();
        other.show();
        const TCaretBlinkTimeout timeout(50ms);
        EXPECT_EQ(FlashTime(), system);
        const std::vector<std::pair<const char*, std::function<void()>>> inputs = {
            {"key", [&] { QTest::keyClick(&edit, Qt::Key_A); }},
            {"click", [&] { QTest::mouseClick(&edit, Qt::LeftButton); }},
            {"focus",
             [&] {
                 QFocusEvent focus(QEvent::FocusIn);
                 // sendEvent delivers before it returns, so the flash time can be checked right
                 // after it without waiting.
                 QCoreApplication::sendEvent(&other, &focus);
             }},
        };
        for (const auto& [name, input] : inputs) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(test::WaitFor([] { return FlashTime() == 0; }, kDeadlineMs)) << "still blinking";
            input();
            EXPECT_EQ(FlashTime(), system);
        }
        // The last input started the blinking again; only from a stopped caret does the check
        // after the block show that the destructor restores it.
        ASSERT_TRUE(test::WaitFor([] { return FlashTime() == 0; }, kDeadlineMs));
    }
    EXPECT_EQ(FlashTime(), system); // the end restores the blinking
}

} // namespace
} // namespace orma
