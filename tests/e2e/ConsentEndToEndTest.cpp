// The consent in the real web view, against the identity-platform simulator on loopback.
#include "orma/auth/ov_Microsoft365_OAuth.h"
#include "orma/platform/Privileges.h"
#include "tools/simulator/IdentityPlatformSimulator.h"

#include <QApplication>
#include <QDialog>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace orma::test {
namespace {

// Listening on port 0 makes the system pick an unused port. The server is destroyed on return,
// which releases that number for the authenticator's own listener.
std::uint16_t FreePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Recognises the window by its content: a visible top-level dialog that holds a web view. A window
// that is kept but hidden does not count, so null means that no browser window is on screen.
QDialog* ShownBrowserWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget);
            dialog && dialog->isVisible() && dialog->findChild<QWebEngineView*>())
            return dialog;
    return nullptr;
}

// Authenticate() runs the whole consent before it returns, so the tests check the results straight
// after it. Meanwhile the handlers append one text per callback to events_, in the order they
// arrive.
class ConsentEndToEnd : public ::testing::Test {
protected:
    // The endpoint is not set here: a test has to call Simulator() before Authenticate().
    void SetUp() override {
        auth_.SetDefaultPort(port_);
        auth_.SetClientID(QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301"));
        auth_.SetAuthenticationDlgCaption(QStringLiteral("Anmeldung"));
        // The suffix is worked out while the handler runs, which makes the order of callback and
        // closing testable: "tenant X (window open)" means that the window was still showing when
        // X was reported.
        auth_.OnTenantChanged = [this](QObject*, const QString& tenant) {
            events_ << QStringLiteral("tenant ") + tenant + (ShownBrowserWindow() ? " (window open)" : "");
        };
        auth_.OnOAuthError = [this](QObject*, Tov_OAuth20_ErrorType type, const QString& error,
                                    const QString& description) {
            EXPECT_EQ(type, Tov_OAuth20_ErrorType::etAuthError);
            events_ << QStringLiteral("error ") + error + (ShownBrowserWindow() ? " (window open)" : "");
            description_ = description;
        };
        // A consent that goes wrong ends the test instead of hanging it.
        watchdog_.setSingleShot(true);
        // The time runs from SetUp and covers the whole test, so two consents in one test share
        // these 90 seconds.
        watchdog_.setInterval(90000);
        QObject::connect(&watchdog_, &QTimer::timeout, [] {
            ADD_FAILURE() << "the consent did not finish";
            if (QDialog* window = ShownBrowserWindow())
                window->reject();
        });
        watchdog_.start();
    }

    // Two ports are involved. Port 0 lets the simulator choose its own, so its address is read
    // after Start(), while the redirect goes to port_, where the authenticator listens. "accept"
    // or "cancel" answers the consent page by itself; an empty autoSubmit leaves it waiting. The
    // caller owns the simulator and must keep it until the consent has ended.
    std::unique_ptr<TIdentityPlatformSimulator> Simulator(const std::string& autoSubmit) {
        TSimulatorSettings settings;
        settings.port = 0;
        settings.redirectAddress = "http://localhost:" + std::to_string(port_) + "/";
        settings.autoSubmit = autoSubmit;
        auto simulator = std::make_unique<TIdentityPlatformSimulator>(settings);
        simulator->Start();
        auth_.SetAuthorizationEndpoint(QString::fromStdString(simulator->BaseAddress()) +
                                       QStringLiteral("/{tenant}/adminconsent"));
        return simulator;
    }

    // Chosen once per fixture object, so that the authenticator's listener and the simulator's
    // redirect address agree.
    std::uint16_t port_ = FreePort();
    Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator auth_;
    QStringList events_;
    QString description_;
    QTimer watchdog_;
};

TEST_F(ConsentEndToEnd, AcceptReportsTheTenantAndClosesTheWindow) {
    const auto simulator = Simulator("accept");
    auth_.Authenticate();
    // Comparing the whole list also proves that the tenant came exactly once and that no error
    // came with it.
    EXPECT_EQ(events_, QStringList{QString::fromStdString("tenant " + simulator->Settings().tenant +
                                                          " (window open)")});
    EXPECT_EQ(auth_.Tenant(), QString::fromStdString(simulator->Settings().tenant));
    EXPECT_EQ(ShownBrowserWindow(), nullptr);
}

TEST_F(ConsentEndToEnd, CancelReportsTheErrorBeforeTheWindowCloses) {
    const auto simulator = Simulator("cancel");
    auth_.Authenticate();
    EXPECT_EQ(events_, QStringList{"error access_denied (window open)"});
    // The description is expected as it stands in the redirect's query, still encoded: %3a is a
    // colon, + a space and %0d%0a a line break.
    EXPECT_TRUE(description_.startsWith(QStringLiteral("AADSTS65004%3a+User+declined+to+consent")))
        << description_.toStdString();
    EXPECT_TRUE(description_.contains(QStringLiteral("%0d%0aTrace+ID%3a+")));
    EXPECT_TRUE(auth_.Tenant().isEmpty());
    EXPECT_EQ(ShownBrowserWindow(), nullptr);
}

TEST_F(ConsentEndToEnd, WindowClosedByTheUserIsShownAgainByTheNextConsent) {
    QWidget mainWindow;
    // With room around it on the 1600 × 1200 screen for the 1000 × 900 window centred on it.
    mainWindow.setGeometry(550, 400, 500, 400);
    mainWindow.show();
    // Nothing answers this page, so only the timer below can end the first consent.
    auto simulator = Simulator("");
    QPointer<QDialog> firstWindow;
    QRect firstFrame;
    QTimer user;
    // Plays the user from inside the running Authenticate(). Until the consent page has set its
    // title there is nothing to close, and the next tick looks again.
    QObject::connect(&user, &QTimer::timeout, [&] {
        QDialog* window = ShownBrowserWindow();
        auto* view = window ? window->findChild<QWebEngineView*>() : nullptr;
        if (!view || view->title() != QStringLiteral("Angeforderte Berechtigungen"))
            return;
        firstWindow = window;
        firstFrame = window->frameGeometry();
        // Stopped before closing, as a running timer would also close the window of the second
        // consent.
        user.stop();
        window->close();
    });
    user.start(50);
    auth_.Authenticate();
    // The pointer clears itself when the dialog is destroyed, so this also proves that a closed
    // window is kept. The checks below dereference it.
    ASSERT_TRUE(firstWindow);
    EXPECT_TRUE(events_.isEmpty());
    EXPECT_FALSE(firstWindow->isVisible());
    EXPECT_EQ(firstWindow->windowTitle(), QStringLiteral("Anmeldung"));
    EXPECT_EQ(firstFrame.size(), QSize(1000, 900));
    // Without a frame, the main window spans x 550 to 1049 and y 400 to 799, with its centre at
    // (799, 599). A 1000 × 900 window has the same centre when it starts at (300, 150).
    EXPECT_EQ(firstFrame.center(), mainWindow.frameGeometry().center());
    EXPECT_EQ(firstWindow->findChild<QWebEngineView*>()->url(), QUrl(QStringLiteral("about:blank")));

    // The new simulator is started and its endpoint set before the assignment destroys the old
    // one.
    simulator = Simulator("accept");
    QPointer<QDialog> secondWindow;
    // Replaces the fixture's handler to catch the window while it is open, so this event has no
    // "(window open)" suffix.
    auth_.OnTenantChanged = [&](QObject*, const QString& tenant) {
        secondWindow = ShownBrowserWindow();
        events_ << QStringLiteral("tenant ") + tenant;
    };
    auth_.Authenticate();
    EXPECT_EQ(events_, QStringList{QString::fromStdString("tenant " + simulator->Settings().tenant)});
    EXPECT_EQ(secondWindow.data(), firstWindow.data());
    // Lets a pending deletion of the window run before the pointer is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(firstWindow); // discarded after the redirect
}

// Chromium refuses to run as root with its sandbox on, so the sign-in has to throw before the web
// engine starts.
TEST_F(ConsentEndToEnd, RootWithTheSandboxOnGetsAClearErrorInsteadOfAnEndedProcess) {
    if (!IsSuperUser())
        GTEST_SKIP() << "needs root";
    const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const auto simulator = Simulator("accept");
    try {
        auth_.Authenticate();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("root"), std::string::npos) << e.what();
    }
    // The environment belongs to the whole process, so later tests would otherwise run with the
    // sandbox on.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
    // The failure arrives as an exception alone, not through the handlers as well.
    EXPECT_TRUE(events_.isEmpty());
}

} // namespace
} // namespace orma::test
