// The sign-in window for where the web view cannot be used, and the factory that falls back to it.
#include "orma/auth/ov_SystemBrowserWindow.h"
#include "orma/auth/ov_WebViewWindow.Notice.h"
#include "orma/platform/DefaultBrowser.h"
#include "orma/platform/ExplainedError.h"
#include "tests/auth/AuthTestSupport.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

namespace orma::test {
namespace {

// Drives the sign-in dialog as a user would and checks what it shows, which addresses it hands to
// the default browser and how it closes. The fixture swaps the browser opener for a recorder and
// numbers the start addresses, so a test can tell from the recorded list how often the browser was
// asked for and with which address. Navigate blocks in a modal loop, so clicks and key presses run
// from a timer inside that loop and the outcome is checked once it returns. The last two tests
// cover the panel for failed page loads and the factory that chooses between the two windows.
const QString kAddress =
    QStringLiteral("https://login.example.test/organizations/adminconsent?response_type=code&state=e0E%3D");

// Records what the default browser is asked to open, in place of the system browser.
struct TUrlRecorder {
    QStringList opened;
    bool browserStarts = true;
};

// The ampersand that marks a mnemonic is removed before comparing, so callers name the text as the
// user reads it. Buttons of a page not currently shown are passed over, which lets a null result
// prove that a choice is gone.
QPushButton* VisibleButton(const QWidget& window, const QString& text) {
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->isVisible() && button->text().remove(QLatin1Char('&')) == text)
            return button;
    return nullptr;
}

class SystemBrowserWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The address is recorded before the outcome is returned, so a refused start is listed as
        // well. The encoded form keeps percent escapes as they were handed over.
        SetDefaultBrowserOpener([this](const QUrl& url) {
            recorder_.opened << QString::fromLatin1(url.toEncoded());
            return recorder_.browserStarts;
        });
        // The counter goes up with each request and is not reset within a test, so a second
        // sign-in in the same window gets number 2.
        window_.SetStartAddressMaker([this] { return StartAddress(++made_); });
    }
    // The recording opener holds a pointer to this fixture and must be gone before the fixture is
    // destroyed.
    void TearDown() override { SetDefaultBrowserOpener({}); }

    // The start address that the window's n-th request for one gets.
    static QString StartAddress(int n) { return QStringLiteral("http://127.0.0.1:2132/start/%1").arg(n); }

    // Navigates and runs user inside the modal loop.
    void NavigateAndThen(const std::function<void()>& user) {
        // Queued before Navigate, because nothing after that call runs until the window closes.
        // Capturing by reference is sound for the same reason: this frame is still alive while the
        // modal loop runs.
        QTimer::singleShot(0, &window_, [&] {
            if (!test::WaitFor([&] { return window_.isVisible(); }, 10000)) {
                ADD_FAILURE() << "the window was not shown";
                return;
            }
            user();
            // A failed ASSERT in user returns only from user, which can leave the window open.
            // Rejecting it here ends the modal loop, so the test fails instead of hanging.
            if (window_.isVisible()) {
                ADD_FAILURE() << "the window stayed open";
                window_.reject();
            }
        });
        window_.Navigate(kAddress);
    }

    int made_ = 0;
    TUrlRecorder recorder_;
    // The markup in the reason is deliberate: it must reach the user as literal characters. The
    // first text is expected after "Grund: " and the last after "Details: ".
    TSystemBrowserWindow window_{
        TErrorReport{QStringLiteral("Das Anmeldefenster <b>fehlt</b>."),
                     {},
                     QStringLiteral("The browser window cannot be loaded: no plugin")}};
};

TEST_F(SystemBrowserWindow, GivesTheReasonAsPlainTextAndStaysCompact) {
    window_.SetOuterSize(1000, 900);
    QStringList texts;
    NavigateAndThen([&] {
        // Only labels set to plain text are collected, so a reason shown in a label of another
        // format would be missing from the list and fail the check below.
        for (const QLabel* label : window_.findChildren<QLabel*>())
            if (label->isVisible() && label->textFormat() == Qt::PlainText)
                texts << label->text();
        EXPECT_LT(window_.frameGeometry().width(), 1000);
        EXPECT_LT(window_.frameGeometry().height(), 900);
        window_.reject();
    });
    EXPECT_TRUE(texts.contains(QStringLiteral("Grund: Das Anmeldefenster <b>fehlt</b>.")) &&
                texts.contains(QStringLiteral("Details: The browser window cannot be loaded: no plugin")))
        << texts.join('\n').toStdString();
    EXPECT_TRUE(recorder_.opened.isEmpty()) << "the system browser opens only when the user chooses it";
}

TEST_F(SystemBrowserWindow, OpensTheAddressOnlyWhenChosenThenWaitsForTheRedirectOrACancel) {
    const std::vector<std::pair<const char*, int>> ends = {{"CloseBrowser", QDialog::Accepted},
                                                           {"Abbrechen", QDialog::Rejected}};
    // The same window serves both rounds, so the second one also shows that nothing is left over
    // from the first.
    for (const auto& [end, result] : ends) {
        SCOPED_TRACE(end);
        recorder_.opened.clear();
        bool offered = false;
        // The copy into a std::string makes the comparison with "CloseBrowser" below compare
        // characters; on the const char* it would compare pointers.
        NavigateAndThen([&, end = std::string(end)] {
            QPushButton* choice = VisibleButton(window_, QStringLiteral("Im Standardbrowser anmelden"));
            ASSERT_NE(choice, nullptr);
            // Read before the click, while an empty list still means that the browser was not
            // opened unasked.
            offered = recorder_.opened.isEmpty();
            QTest::mouseClick(choice, Qt::LeftButton);
            QPushButton* cancel = VisibleButton(window_, QStringLiteral("Abbrechen"));
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(VisibleButton(window_, QStringLiteral("Im Standardbrowser anmelden")), nullptr);
            if (end == "CloseBrowser")
                window_.CloseBrowser();
            else
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        // A kept window offers again rather than opening the browser at once.
        EXPECT_TRUE(offered);
        // Exactly one opening per round, with the latest address made: number 1 in the first round
        // and 2 in the second. An address requested but not opened would fail this too.
        EXPECT_EQ(recorder_.opened, QStringList{StartAddress(made_)});
        EXPECT_EQ(window_.result(), result);
    }
}

TEST_F(SystemBrowserWindow, WaitingOffersToOpenAgainAndTheAddressToOpenByHand) {
    NavigateAndThen([&] {
        QTest::mouseClick(VisibleButton(window_, QStringLiteral("Im Standardbrowser anmelden")),
                          Qt::LeftButton);
        QPushButton* again = VisibleButton(window_, QStringLiteral("Browser erneut öffnen"));
        ASSERT_NE(again, nullptr);
        QTest::mouseClick(again, Qt::LeftButton);
        // Comparing the whole list also requires that exactly one field is visible, and that the
        // %3D in the address is shown undecoded.
        QStringList addresses;
        for (const QLineEdit* field : window_.findChildren<QLineEdit*>())
            if (field->isVisible())
                addresses << field->text();
        // The address to copy is the authorization address itself, which keeps working.
        EXPECT_EQ(addresses, QStringList{kAddress});
        window_.reject();
    });
    // Each opening gets a fresh start address; the authorization address is never handed over.
    EXPECT_EQ(recorder_.opened, (QStringList{StartAddress(1), StartAddress(2)}));
}

// Enter in the dialog, wherever the focus is, as the user presses it.
void PressEnter(QWidget& window) {
    // Looked up anew for each press, because the focus moves when the page changes. Without a
    // focused child the key goes to the window itself.
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    QTest::keyClick(target, Qt::Key_Return);
}

// The visible address field of the wait for the system browser.
QLineEdit* AddressField(const QWidget& window) {
    for (QLineEdit* field : window.findChildren<QLineEdit*>())
        if (field->isVisible())
            return field;
    return nullptr;
}

TEST_F(SystemBrowserWindow, SaysAtOnceWhenNoBrowserCouldBeStartedAndOffersTheAddressToCopy) {
    recorder_.browserStarts = false;
    QStringList texts;
    QString selected;
    QString focused;
    NavigateAndThen([&] {
        PressEnter(window_); // takes the offer
        for (const QLabel* label : window_.findChildren<QLabel*>())
            if (label->isVisible())
                texts << label->text();
        // Without a visible field, selected stays empty and the check after the loop fails, with
        // no null pointer followed here. The focused button is handled the same way.
        if (const QLineEdit* field = AddressField(window_))
            selected = field->selectedText();
        if (const auto* button = qobject_cast<QPushButton*>(window_.focusWidget()))
            focused = button->text().remove(QLatin1Char('&')) + QStringLiteral(": ") +
                      button->accessibleDescription();
        PressEnter(window_); // tries again
        window_.reject();
    });
    EXPECT_TRUE(texts.contains(QStringLiteral("Der Standardbrowser konnte nicht gestartet werden.")))
        << texts.join('\n').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Die Anmeldung wird im Standardbrowser fortgesetzt.")));
    // Opened by hand, the address still leads back only on this computer.
    EXPECT_TRUE(texts.contains(QStringLiteral("Anmeldeadresse:")));
    // Joined first, because contains on a list matches whole entries, while on a string it finds
    // the sentence inside a longer label.
    EXPECT_FALSE(texts.join('\n').contains(QStringLiteral("Falls sich kein Browser geöffnet hat")));
    EXPECT_EQ(selected, kAddress) << "the address, selected for Ctrl+C";
    // The focus, on what Enter does, carries the page's heading for a screen reader.
    EXPECT_TRUE(focused.startsWith(QStringLiteral(
        "Browser erneut öffnen: Der Standardbrowser konnte nicht gestartet werden. Kopieren Sie")))
        << focused.toStdString();
    // Both attempts are listed although neither started a browser, and the second one asked for a
    // new start address.
    EXPECT_EQ(recorder_.opened, (QStringList{StartAddress(1), StartAddress(2)}));
}

// A press out of habit must not end a sign-in that goes on in the browser; Esc and Alt+A do.
TEST_F(SystemBrowserWindow, EnterTakesTheOfferButEndsNoWaitWhichEscAndAltAEnd) {
    const std::vector<std::pair<const char*, std::pair<Qt::Key, Qt::KeyboardModifiers>>> cancels = {
        {"Esc", {Qt::Key_Escape, Qt::NoModifier}}, {"Alt+A", {Qt::Key_A, Qt::AltModifier}}};
    for (const auto& [name, key] : cancels) {
        SCOPED_TRACE(name);
        bool openAfterEnter = false;
        QString heading;
        NavigateAndThen([&, key = key] {
            PressEnter(window_);
            ASSERT_NE(VisibleButton(window_, QStringLiteral("Abbrechen")), nullptr);
            // While waiting, the focus is expected on the heading label, not on a button. With
            // anything else focused, heading stays empty and fails the check below.
            if (const auto* label = qobject_cast<QLabel*>(window_.focusWidget()))
                heading = label->text() + QStringLiteral(" | ") + label->accessibleDescription();
            PressEnter(window_);
            openAfterEnter = window_.isVisible();
            // Mnemonics belong to the active window, and click their button with a short animation.
            window_.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
            // The wait that follows may run out unnoticed here, since NavigateAndThen reports a
            // window that is still open.
            QTest::keyClick(window_.focusWidget(), key.first, key.second);
            (void)test::WaitFor([&] { return !window_.isVisible(); }, 5000);
        });
        EXPECT_TRUE(openAfterEnter);
        EXPECT_TRUE(heading.startsWith(
            QStringLiteral("Die Anmeldung wird im Standardbrowser fortgesetzt. | Melden Sie sich dort an")))
            << heading.toStdString();
        EXPECT_EQ(window_.result(), QDialog::Rejected);
    }
    // One opening for each of the two rounds. Had the second Enter opened the browser again, there
    // would be more entries.
    EXPECT_EQ(recorder_.opened, (QStringList{StartAddress(1), StartAddress(2)}));
}

// Each page's Tab cycle, from the offer to the wait and to the browser's failure.
TEST_F(SystemBrowserWindow, TheTabKeyReachesOnlyVisibleControls) {
    recorder_.browserStarts = false;
    QStringList hidden;
    const auto cycle = [&](const char* page) {
        // Each Tab is sent to the widget that the previous one focused, so the steps walk along
        // the chain. Losing the focus altogether counts as a failure too.
        for (int step = 0; step < 8; ++step) {
            QTest::keyClick(window_.focusWidget(), Qt::Key_Tab);
            QWidget* focus = window_.focusWidget();
            if (!focus || !focus->isVisible())
                hidden << QString::fromLatin1(page) + QStringLiteral(": ") +
                              (focus ? QString::fromLatin1(focus->metaObject()->className()) : QString());
        }
    };
    NavigateAndThen([&] {
        cycle("offer");
        QTest::mouseClick(VisibleButton(window_, QStringLiteral("Im Standardbrowser anmelden")),
                          Qt::LeftButton);
        cycle("browser failed");
        window_.reject();
    });
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join('\n').toStdString();
}

// WCAG 2.x relative luminance and contrast ratio.
double Luminance(const QColor& colour) {
    // Undoes the gamma encoding of one channel in the range 0 to 1: 0.5 becomes about 0.214, while
    // 0 and 1 stay as they are.
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The order of the colours does not matter. Black and white give 1.05 / 0.05 = 21, and two equal
// colours give 1.
double Contrast(const QColor& a, const QColor& b) {
    const double first = Luminance(a);
    const double second = Luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// Each visible text against the background it is drawn on, at least 4.5:1 (WCAG AA for normal text).
QStringList HardToReadTexts(const QWidget& window) {
    QStringList faint;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QColor background = window.palette().color(window.backgroundRole());
        // A translucent text colour is drawn blended with the background.
        const QColor drawn = label->palette().color(label->foregroundRole());
        // Black at alpha 0.5 on white is drawn as 0.5 in each channel, which gives 1.05 / 0.264,
        // about 3.98, and is listed as too faint.
        const double alpha = drawn.alphaF();
        const QColor text = QColor::fromRgbF(drawn.redF() * alpha + background.redF() * (1 - alpha),
                                             drawn.greenF() * alpha + background.greenF() * (1 - alpha),
                                             drawn.blueF() * alpha + background.blueF() * (1 - alpha));
        if (Contrast(text, background) < 4.5)
            faint << QStringLiteral("%1 (%2 on %3)").arg(label->text(), text.name(), background.name());
    }
    return faint;
}

TEST_F(SystemBrowserWindow, EveryTextHasAReadableContrast) {
    QStringList faint;
    NavigateAndThen([&] {
        // Measured once on the offer and again after the click, because each call sees only the
        // current page.
        faint << HardToReadTexts(window_);
        QTest::mouseClick(VisibleButton(window_, QStringLiteral("Im Standardbrowser anmelden")),
                          Qt::LeftButton);
        faint << HardToReadTexts(window_);
        window_.reject();
    });
    EXPECT_TRUE(faint.isEmpty()) << faint.join('\n').toStdString();
}

TEST(LoadFailurePanel, SaysTheNoticeReadablyAndOffersToRetry) {
    TLoadFailurePanel panel;
    panel.show();
    const auto notice = LoadFailureNotice(-202, QStringLiteral("net::ERR_CERT_AUTHORITY_INVALID"),
                                          QUrl("https://127.0.0.1:4433/"));
    ASSERT_TRUE(notice.has_value());
    panel.Show(*notice);
    EXPECT_EQ(panel.Heading()->text(), notice->heading);
    EXPECT_EQ(panel.Details()->text(), QStringLiteral("Details: ") + notice->details);
    // The details are a stop of the Tab key, to be selected and copied.
    EXPECT_TRUE(panel.Details()->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(panel.Details()->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // A widget has the focus only in an active window, so a run in which no window is active is
    // accepted as well.
    EXPECT_TRUE(panel.RetryButton()->hasFocus() || QApplication::focusWidget() == nullptr);
    EXPECT_EQ(panel.RetryButton()->accessibleDescription(),
              notice->heading + QLatin1Char(' ') + notice->explanation);
    EXPECT_TRUE(HardToReadTexts(panel).isEmpty()) << HardToReadTexts(panel).join('\n').toStdString();
    bool retried = false;
    QObject::connect(&panel, &TLoadFailurePanel::Retry, [&] { retried = true; });
    QTest::mouseClick(panel.RetryButton(), Qt::LeftButton);
    EXPECT_TRUE(retried);
}

TEST(SystemBrowserFallbackFactory, MakesThePluginsWindowOrWhereThatFailsTheOfferWithTheReason) {
    TBrowserLog log;
    TRecordingBrowserFactory plugin(log);
    TSystemBrowserFallbackFactory working([&]() -> IBrowserWindowFactory& { return plugin; });
    // The temporary window lives until the end of this statement, so the cast pointer is only
    // compared with null and not kept.
    EXPECT_NE(dynamic_cast<TRecordingBrowserWindow*>(working.CreateBrowserWindow().get()), nullptr);

    // Throwing here plays the part of a plugin that cannot be loaded. The first text is for the
    // user, the second for the details.
    TSystemBrowserFallbackFactory missing([]() -> IBrowserWindowFactory& {
        throw EExplainedError(QStringLiteral("Das Anmeldefenster fehlt."),
                              "The browser window cannot be loaded");
    });
    const std::unique_ptr<IBrowserWindow> window = missing.CreateBrowserWindow();
    ASSERT_NE(dynamic_cast<TSystemBrowserWindow*>(window.get()), nullptr);
    QStringList texts;
    // This window is never shown, so the labels are read without the visibility filter used in the
    // other tests.
    for (const QLabel* label : dynamic_cast<QWidget*>(window.get())->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Grund: Das Anmeldefenster fehlt.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Details: The browser window cannot be loaded")));
}

} // namespace
} // namespace orma::test
