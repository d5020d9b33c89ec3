// The browser window under a window manager that frames it: the frame is known only after the first
// show, and the outer size must still be the one asked for.
#include "orma/auth/ov_SignInWindow.Loader.h"
#include "tests/e2e/WindowManager.h"
#include "tests/support/WaitFor.h"

#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace orma::test {
namespace {

constexpr int kWaitMs = 30000;

// The window manager runs while the tests of this suite do.
class FramedBrowserWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { windowManager_ = new TWindowManager; }
    static void TearDownTestSuite() {
        delete windowManager_;
        windowManager_ = nullptr;
    }

    static inline TWindowManager* windowManager_ = nullptr;
};

const QString kPage = QStringLiteral("data:text/html,<title>Seite</title><p>Anmeldung</p>");

// Shows the window on the page and runs user once it has loaded.
void NavigateAndThen(IBrowserWindow& window, QDialog& dialog, const std::function<void()>& user) {
    QTimer::singleShot(0, &dialog, [&] {
        auto* view = dialog.findChild<QWebEngineView*>();
        if (!test::WaitFor([&] { return view->title() == QStringLiteral("Seite"); }, kWaitMs))
            ADD_FAILURE() << "the page did not load";
        user();
        if (dialog.isVisible())
            dialog.reject();
    });
    window.Navigate(kPage);
}

TEST_F(FramedBrowserWindow, FirstShowHasTheOuterSizeAskedForAndIsCentredOverTheMainWindow) {
    QWidget mainWindow;
    // With room around it on the 1600 × 1200 screen for the 1000 × 900 window centred on it.
    mainWindow.setGeometry(550, 400, 500, 400);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    const auto window = LoadBrowserWindowFactory().CreateBrowserWindow();
    auto& dialog = dynamic_cast<QDialog&>(*window);
    window->SetOuterSize(1000, 900);
    QRect frame;
    bool framed = false;
    NavigateAndThen(*window, dialog, [&] {
        frame = dialog.frameGeometry();
        framed = frame.size() != dialog.size();
    });
    EXPECT_TRUE(framed) << "no frame: the test shows nothing";
    EXPECT_EQ(frame.size(), QSize(1000, 900));
    EXPECT_EQ(frame.center(), mainWindow.frameGeometry().center());
}

TEST_F(FramedBrowserWindow, AKeptWindowTheUserResizedIsShownAgainUnchanged) {
    const auto window = LoadBrowserWindowFactory().CreateBrowserWindow();
    auto& dialog = dynamic_cast<QDialog&>(*window);
    window->SetOuterSize(1000, 900);
    QRect userFrame;
    NavigateAndThen(*window, dialog, [&] {
        dialog.resize(700, 500);
        // What the window manager made of it is what the user sees.
        QTest::qWait(300);
        userFrame = dialog.frameGeometry();
    });
    QRect shownAgain;
    NavigateAndThen(*window, dialog, [&] { shownAgain = dialog.frameGeometry(); });
    EXPECT_EQ(shownAgain.size(), userFrame.size());
}

} // namespace
} // namespace orma::test
