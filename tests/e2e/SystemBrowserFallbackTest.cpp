// The whole program where the web view cannot be used: the sign-in button offers the system browser
// with the reason, and the consent completes through it (a stand-in browser, the simulator, the
// program's listener on a free port).
#include "orma/auth/ov_SignInWindow.Loader.h"
#include "orma/platform/Privileges.h"
#include "tests/e2e/ProgramDriver.h"
#include "tests/support/TestEnvironment.h"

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
