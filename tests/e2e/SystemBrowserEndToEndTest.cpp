// The whole program signing in through the system browser: the real main window, the browser-window
// plugin with its choice, QDesktopServices::openUrl reaching a stand-in browser that talks to the
// identity-platform simulator, and the redirect reaching the program's listener on a free port.
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "app/SignInButton.h"
#include "tests/e2e/ProgramDriver.h"
#include "tests/e2e/StandInBrowser.h"
#include "tests/support/TestEnvironment.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace orma::test {
namespace {

class SystemBrowserEndToEnd : public TProgramDriver {};

// The choice in the browser window, taken with its keyboard shortcut while the sign-in page has the focus.
void ChooseTheSystemBrowser(QDialog* browser) {
    auto* view = browser->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(ElementCentre(view, QStringLiteral("accept")).has_value()) << "the sign-in page did not load";
    QPushButton* choice = SystemBrowserButton(browser);
    ASSERT_NE(choice, nullptr);
    EXPECT_TRUE(choice->isVisible());
    EXPECT_TRUE(choice->focusPolicy() & Qt::TabFocus);
    QTest::keyClick(browser->windowHandle(), Qt::Key_S, Qt::AltModifier);
}

TEST_F(SystemBrowserEndToEnd, AcceptInTheSystemBrowserShowsTheTenantAndClosesTheWindow) {
    standIn.SetDecision("accept");
    bool waitingShown = false;
    ClickSignIn([&](QDialog* browser) {
        ChooseTheSystemBrowser(browser);
        // The window says that sign-in goes on in the browser and offers to cancel.
        waitingShown = WaitingCancelButton(browser) != nullptr;
    });
    EXPECT_TRUE(browserSeen);
    EXPECT_TRUE(waitingShown);
    EXPECT_EQ(form->Edit1->text(), kTenant);
    EXPECT_EQ(ActiveModalDialog(), nullptr);
    EXPECT_TRUE(ShownErrors().isEmpty()) << ShownErrors().join('\n').toStdString();
    const std::optional<QString> page = standIn.ReceivedPage();
    ASSERT_TRUE(page.has_value());
    EXPECT_TRUE(page->contains(QStringLiteral("<h1>Berechtigungen erteilt</h1>"))) << page->toStdString();
    EXPECT_TRUE(page->contains(QStringLiteral("Sie können diesen Tab jetzt schließen")));
}

TEST_F(SystemBrowserEndToEnd, CancelInTheSystemBrowserShowsTheErrorCode) {
    standIn.SetDecision("cancel");
    form->Edit1->setText(QStringLiteral("vorher"));
    ClickSignIn([&](QDialog* browser) { ChooseTheSystemBrowser(browser); });
    EXPECT_TRUE(browserSeen);
    EXPECT_EQ(ShownErrors(), QStringList{QStringLiteral("access_denied")});
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("vorher"));
    EXPECT_EQ(ActiveModalDialog(), nullptr);
    const std::optional<QString> page = standIn.ReceivedPage();
    ASSERT_TRUE(page.has_value());
    EXPECT_TRUE(page->contains(QStringLiteral("<h1>Berechtigungen nicht erteilt</h1>")))
        << page->toStdString();
    EXPECT_TRUE(page->contains(QStringLiteral("<code>access_denied</code>")));
}

TEST_F(SystemBrowserEndToEnd, CancellingTheWaitClosesTheWindowAndTheNextSignInShowsThePageAgain) {
    standIn.SetDecision("ignore"); // the user never finishes in the browser
    ClickSignIn([&](QDialog* browser) {
        ChooseTheSystemBrowser(browser);
        QPushButton* cancel = WaitingCancelButton(browser);
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    EXPECT_TRUE(ShownErrors().isEmpty()) << ShownErrors().join('\n').toStdString();
    EXPECT_TRUE(form->Edit1->text().isEmpty());

    standIn.SetDecision("accept");
    ClickSignIn([&](QDialog* browser) {
        // The kept window shows the sign-in page again, with its choice.
        ChooseTheSystemBrowser(browser);
    });
    EXPECT_EQ(form->Edit1->text(), kTenant);
}

TEST_F(SystemBrowserEndToEnd, TheBrowserWindowIsNamedApartFromTheMainWindowAndHasTheDesignedOuterSize) {
    QString title;
    QSize outer;
    ClickSignIn([&](QDialog* browser) {
        ASSERT_TRUE(ElementCentre(browser->findChild<QWebEngineView*>(), QStringLiteral("accept")));
        title = browser->windowTitle();
        outer = browser->frameGeometry().size();
        browser->close();
    });
    EXPECT_EQ(title, QStringLiteral("Bei Microsoft anmelden – ") + form->windowTitle());
    EXPECT_EQ(outer, QSize(1000, 900));
}

// The pictures of the README, written when ORMA_SCREENSHOT_DIR names a folder: the browser window
// waiting for the system browser, and the page the browser shows at the end (the window with the
// choice is the program's end-to-end test's picture of the consent page).
TEST_F(SystemBrowserEndToEnd, Screenshots) {
    const QString folder = qEnvironmentVariable("ORMA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ORMA_SCREENSHOT_DIR is not set";
    standIn.SetDecision("ignore");
    ClickSignIn([&](QDialog* browser) {
        ChooseTheSystemBrowser(browser);
        ASSERT_NE(WaitingCancelButton(browser), nullptr);
        EXPECT_TRUE(Screenshot(browser).save(folder + "/screenshot-browser-waiting.png"));
        browser->close();
    });
    standIn.SetDecision("accept");
    ClickSignIn([&](QDialog* browser) { ChooseTheSystemBrowser(browser); });
    const std::optional<QString> page = standIn.ReceivedPage();
    ASSERT_TRUE(page.has_value());
    EXPECT_TRUE(ScreenshotOfPage(*page).save(folder + "/screenshot-result-page.png"));
}

} // namespace
} // namespace orma::test
