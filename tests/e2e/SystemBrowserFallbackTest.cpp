// The whole program where the web view cannot be used: the sign-in button offers the system browser
// with the reason, and the consent completes through it (a stand-in browser, the simulator, the
// program's listener on a free port).
#include "orma/auth/ov_SignInWindow.Loader.h"
#include "orma/platform/Privileges.h"
#include "tests/auth/AuthTestSupport.h"
#include "tests/e2e/ProgramDriver.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackClients.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace orma::test {
namespace {

class SystemBrowserFallback : public TProgramDriver {
protected:
    // Signs in through the offer and returns the reason the offer gave, its details on a line of their own.
    QString SignInThroughTheOffer() {
        QString reason;
        ClickSignIn([&](QDialog* window) {
            EXPECT_EQ(window->findChild<QWebEngineView*>(), nullptr);
            for (const QLabel* label : window->findChildren<QLabel*>())
                if (label->isVisible() && (label->text().startsWith(QStringLiteral("Grund: ")) ||
                                           label->text().startsWith(QStringLiteral("Details: "))))
                    reason += label->text() + QLatin1Char('\n');
            QPushButton* choice = SystemBrowserButton(window);
            ASSERT_NE(choice, nullptr);
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            EXPECT_TRUE(choice->hasFocus());
            QTest::keyClick(window->windowHandle(), Qt::Key_Space);
        });
        return reason;
    }
};

// Before the test below, which may load the plugin.
TEST_F(SystemBrowserFallback, Screenshot) {
    const QString folder = qEnvironmentVariable("ORMA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ORMA_SCREENSHOT_DIR is not set";
    // A folder as an installation has it, for the picture (nothing is installed there).
    SetBrowserPluginFolders({QStringLiteral("/usr/lib/x86_64-linux-gnu/orma-admin-consent")});
    ClickSignIn([&](QDialog* window) {
        EXPECT_TRUE(orma::test::Screenshot(window).save(folder + "/screenshot-fallback.png"));
        window->close();
    });
}

const QString kForeignTenant = QStringLiteral("66666666-6666-4666-8666-666666666666");

// Another local user who watches every process's command line for the start address and redeems it
// first (the watcher of the issue got there 3 to 8 ms after it appeared) takes nothing: the listener
// takes the start address and the answer only from the user's own processes, so each of twenty
// sign-ins shows the simulator's tenant, never the watcher's.
TEST_F(SystemBrowserFallback, AnotherUserRacingTheBrowserToTheStartAddressNeverChangesTheField) {
    if (const QString why = loopback::WhyNoOtherUser(); !why.isEmpty())
        GTEST_SKIP() << "no client of another user: " << why.toStdString();
    SetBrowserPluginFolders({QDir(TempFolder()).filePath(QStringLiteral("no-plugin-here"))});
    loopback::TClientProcess watcher(
        loopback::TClientProcess::TUser::Nobody,
        {"race-start", QString::number(form->Auth()->DefaultPort()), kForeignTenant});
    ASSERT_TRUE(watcher.WaitUntilReady());
    standIn.SetDecision("accept");
    for (int attempt = 1; attempt <= 20; ++attempt) {
        SCOPED_TRACE(attempt);
        form->Edit1->clear();
        standIn.ForgetReceivedPage();
        static_cast<void>(SignInThroughTheOffer());
        EXPECT_EQ(form->Edit1->text().toStdString(), kTenant.toStdString());
        const std::optional<QString> page = standIn.ReceivedPage();
        ASSERT_TRUE(page.has_value());
        EXPECT_TRUE(page->contains(QStringLiteral("<h1>Berechtigungen erteilt</h1>")));
    }
    EXPECT_TRUE(ShownErrors().isEmpty()) << ShownErrors().join('\n').toStdString();
    // The watcher did race: it found start addresses and got the default page for each, so it never
    // learnt a state to forge an answer with.
    const QStringList seen = watcher.Finish();
    EXPECT_FALSE(seen.filter(QStringLiteral("start ")).isEmpty()) << seen.join(' ').toStdString();
    EXPECT_EQ(seen.filter(QStringLiteral("start ")),
              QStringList(seen.filter(QStringLiteral("start ")).size(), QStringLiteral("start 200")));
    EXPECT_TRUE(seen.filter(QStringLiteral("forged")).isEmpty()) << seen.join(' ').toStdString();
}

// An answer that carries an error and a tenant ID: the error box shows the error, the field keeps what it
// had, and the browser's page says the permissions were not granted.
TEST_F(SystemBrowserFallback, AnAnswerWithAnErrorAndATenantChangesNoField) {
    SetBrowserPluginFolders({QDir(TempFolder()).filePath(QStringLiteral("no-plugin-here"))});
    standIn.SetDecision("ignore");
    form->Edit1->setText(QStringLiteral("vorher"));
    THttpAnswer answer;
    ClickSignIn([&](QDialog* window) {
        QPushButton* choice = SystemBrowserButton(window);
        ASSERT_NE(choice, nullptr);
        QTest::mouseClick(choice, Qt::LeftButton);
        QString address;
        ASSERT_TRUE(test::WaitFor(
            [&] {
                const auto* shown = window->findChild<QLineEdit*>();
                address = shown ? shown->text() : QString();
                return !address.isEmpty();
            },
            30000));
        answer = Send("GET", form->Auth()->DefaultPort(),
                      "/?error=access_denied&error_description=D&admin_consent=True&tenant=" +
                          kForeignTenant.toStdString() + "&state=" + StateIn(address));
    });
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(Heading(answer.body), "Berechtigungen nicht erteilt");
    EXPECT_EQ(ShownErrors(), QStringList{QStringLiteral("access_denied")});
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("vorher"));
    EXPECT_EQ(ActiveModalDialog(), nullptr);
}

// One test, in this order: once the plugin has been loaded it stays loaded.
TEST_F(SystemBrowserFallback, WithoutTheWebViewTheSystemBrowserCompletesTheConsent) {
    {
        SCOPED_TRACE("browser-window plugin missing");
        SetBrowserPluginFolders({QDir(TempFolder()).filePath(QStringLiteral("no-plugin-here"))});
        standIn.SetDecision("accept");
        const QString reason = SignInThroughTheOffer();
        EXPECT_TRUE(browserSeen);
        // The German reason names the package to install; where it was looked for is said once, in the
        // details.
        EXPECT_TRUE(reason.startsWith(QStringLiteral("Grund: Das Anmeldefenster ist nicht installiert. Es "
                                                     "gehört zum Paket orma-admin-consent-browserwindow;")) &&
                    reason.contains(QStringLiteral("\nDetails: Looked for orma_browserwindow in: ")) &&
                    reason.count(QStringLiteral("no-plugin-here")) == 1)
            << reason.toStdString();
        EXPECT_EQ(form->Edit1->text(), kTenant);
        EXPECT_EQ(ActiveModalDialog(), nullptr);
        EXPECT_TRUE(ShownErrors().isEmpty()) << ShownErrors().join('\n').toStdString();
        const std::optional<QString> page = standIn.ReceivedPage();
        ASSERT_TRUE(page.has_value());
        EXPECT_TRUE(page->contains(QStringLiteral("<h1>Berechtigungen erteilt</h1>")));
    }
    if (!IsSuperUser())
        return;
    {
        SCOPED_TRACE("root with the web engine's sandbox on");
        SetBrowserPluginFolders({});
        ShownErrors().clear();
        standIn.ForgetReceivedPage();
        const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        standIn.SetDecision("cancel");
        const QString reason = SignInThroughTheOffer();
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
        EXPECT_TRUE(reason.startsWith(QStringLiteral(
                        "Grund: Das Programm läuft mit den Rechten des Administrators root")) &&
                    reason.contains(QStringLiteral("\nDetails: The browser window cannot be opened")))
            << reason.toStdString();
        EXPECT_EQ(ShownErrors(), QStringList{QStringLiteral("access_denied")});
        EXPECT_EQ(ActiveModalDialog(), nullptr);
    }
}

} // namespace
} // namespace orma::test
