// The whole program against the identity-platform simulator: the demo build's settings, the real
// main window, the browser-window plugin with a real web view, real mouse clicks.
#include "app/BuildSettings.h"
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "app/SignInButton.h"
#include "tests/support/TestEnvironment.h"
#include "tools/simulator/IdentityPlatformSimulator.h"

#include <QApplication>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace orma {
namespace {

constexpr std::uint16_t kListenerPort = 2132;
constexpr int kPageTimeoutMs = 60000;
constexpr int kSignInTimeoutMs = 90000;
constexpr int kClickAttempts = 20;

const std::string kFirstTenant = "0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f";
const std::string kSecondTenant = "7b8c9d0e-1f2a-4b3c-9d4e-5f6a7b8c9d0e";

bool SomethingListensOn(std::uint16_t port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(1000);
}

QDialog* OpenBrowserWindow() {
    return qobject_cast<QDialog*>(QApplication::activeModalWidget());
}

// Runs JavaScript in the page and waits for its result.
QVariant Evaluate(QWebEngineView* view, const QString& script) {
    std::optional<QVariant> result;
    view->page()->runJavaScript(script, [&result](const QVariant& value) { result = value; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, kPageTimeoutMs))
        return {};
    return *result;
}

// The centre of a page element in the view's coordinates, once the simulator's page shows it.
std::optional<QPoint> ElementCentre(QWebEngineView* view, const QString& id) {
    const QString script =
        QStringLiteral("(function () { const e = document.getElementById('%1');"
                       " if (!e) return ''; const r = e.getBoundingClientRect();"
                       " return JSON.stringify({x: r.x + r.width / 2, y: r.y + r.height / 2}); })()")
            .arg(id);
    std::optional<QPoint> centre;
    // An element that never appears leaves centre empty, which the caller checks.
    (void)QTest::qWaitFor(
        [&] {
            const QString json = Evaluate(view, script).toString();
            if (json.isEmpty())
                return false;
            const QJsonObject point = QJsonDocument::fromJson(json.toUtf8()).object();
            centre = QPoint(qRound(point["x"].toDouble()), qRound(point["y"].toDouble()));
            return true;
        },
        kPageTimeoutMs);
    return centre;
}

class ProgramEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        test::ShownErrors().clear();
        form = TForm55::Create();
        StartSimulator(kFirstTenant);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void TearDown() override {
        // Destroying the window destroys the authenticator, which stops the listener.
        form.reset();
        EXPECT_FALSE(SomethingListensOn(kListenerPort));
    }

    // The simulator on a free port; the consent endpoint stays the demo build's with that port in it.
    void StartSimulator(const std::string& tenant) {
        simulator.reset();
        TSimulatorSettings settings;
        settings.port = 0;
        settings.tenant = tenant;
        simulator = std::make_unique<TIdentityPlatformSimulator>(settings);
        simulator->Start();
        QUrl endpoint(BuildSettings::ConsentEndpoint());
        endpoint.setPort(simulator->Port());
        // DecodeReserved leaves the braces of "{tenant}" as they are.
        form->Auth()->SetAuthorizationEndpoint(endpoint.toString(QUrl::DecodeReserved));
    }

    // A real mouse click on the sign-in button, through the window system's input path. The click
    // returns when the browser window has closed; whileOpen runs inside its modal loop.
    void ClickSignIn(std::function<void(QDialog*)> whileOpen = {}) {
        browserSeen = false;
        // Armed before the click: a page that never answers must not leave the test waiting in the
        // modal loop, however long the window takes to appear.
        QTimer closeWatchdog;
        closeWatchdog.setSingleShot(true);
        QObject::connect(&closeWatchdog, &QTimer::timeout, [] {
            if (QDialog* browser = OpenBrowserWindow()) {
                ADD_FAILURE() << "the browser window stayed open";
                browser->close();
            }
        });
        closeWatchdog.start(kSignInTimeoutMs);
        if (whileOpen)
            QTimer::singleShot(0, [this, whileOpen] {
                if (QTest::qWaitFor([] { return OpenBrowserWindow() != nullptr; }, kPageTimeoutMs)) {
                    browserSeen = true;
                    whileOpen(OpenBrowserWindow());
                }
            });
        const QPoint centre =
            form->JvBitmapButton1->mapTo(form.get(), form->JvBitmapButton1->rect().center());
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, centre);
    }

    // A real mouse click on one of the simulator page's buttons ("accept" or "cancel"), repeated
    // while the window stays open: a click that comes before the page's first frame hits nothing.
    static void ClickPageButton(QDialog* browser, const QString& id) {
        auto* view = browser->findChild<QWebEngineView*>();
        ASSERT_NE(view, nullptr);
        const std::optional<QPoint> centre = ElementCentre(view, id);
        ASSERT_TRUE(centre.has_value()) << "the simulator's page did not show " << id.toStdString();
        const QPointer<QDialog> window(browser);
        for (int attempt = 0; attempt < kClickAttempts && window && window->isVisible(); ++attempt) {
            QWidget* input = view->focusProxy() ? view->focusProxy() : view;
            QTest::mouseClick(input, Qt::LeftButton, {}, *centre);
            // Not closed yet: the next attempt clicks again.
            (void)QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 1000);
        }
    }

    std::unique_ptr<TIdentityPlatformSimulator> simulator;
    std::unique_ptr<TForm55> form;
    bool browserSeen = false;
};

TEST_F(ProgramEndToEnd, ConsentShowsTheTenantAndASecondConsentOverwritesIt) {
    EXPECT_TRUE(form->Edit1->text().isEmpty());
    EXPECT_FALSE(SomethingListensOn(kListenerPort));

    ClickSignIn([](QDialog* browser) { ClickPageButton(browser, "accept"); });
    EXPECT_TRUE(browserSeen);
    EXPECT_EQ(form->Edit1->text().toStdString(), kFirstTenant);
    EXPECT_EQ(OpenBrowserWindow(), nullptr);

    StartSimulator(kSecondTenant);
    ClickSignIn([](QDialog* browser) { ClickPageButton(browser, "accept"); });
    EXPECT_TRUE(browserSeen);
    EXPECT_EQ(form->Edit1->text().toStdString(), kSecondTenant);
    EXPECT_TRUE(test::ShownErrors().isEmpty()) << test::ShownErrors().join('\n').toStdString();
}

TEST_F(ProgramEndToEnd, CancelShowsTheBareErrorCodeAndLeavesTheField) {
    form->Edit1->setText(QStringLiteral("vorher"));
    ClickSignIn([](QDialog* browser) { ClickPageButton(browser, "cancel"); });
    EXPECT_TRUE(browserSeen);
    EXPECT_EQ(test::ShownErrors().join('\n').toStdString(), "access_denied");
    EXPECT_EQ(form->Edit1->text().toStdString(), "vorher");
}

TEST_F(ProgramEndToEnd, ClosingTheBrowserWindowShowsNothing) {
    ClickSignIn([](QDialog* browser) {
        auto* view = browser->findChild<QWebEngineView*>();
        ElementCentre(view, "accept"); // the consent page is showing
        browser->close();
    });
    EXPECT_TRUE(browserSeen);
    EXPECT_TRUE(test::ShownErrors().isEmpty()) << test::ShownErrors().join('\n').toStdString();
    EXPECT_TRUE(form->Edit1->text().isEmpty());
    EXPECT_EQ(OpenBrowserWindow(), nullptr);
}

TEST_F(ProgramEndToEnd, ABusyPortIsReportedAndTheButtonWorksAgainAfterwards) {
    {
        QTcpServer occupant;
        ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, kListenerPort));
        ClickSignIn();
        ASSERT_EQ(test::ShownErrors().size(), 1);
        EXPECT_TRUE(test::ShownErrors().first().contains(QString::number(kListenerPort)))
            << test::ShownErrors().first().toStdString();
        EXPECT_EQ(OpenBrowserWindow(), nullptr);
    }
    test::ShownErrors().clear();
    ClickSignIn([](QDialog* browser) { ClickPageButton(browser, "accept"); });
    EXPECT_TRUE(browserSeen);
    EXPECT_EQ(form->Edit1->text().toStdString(), kFirstTenant);
    EXPECT_TRUE(test::ShownErrors().isEmpty()) << test::ShownErrors().join('\n').toStdString();
}

// The pictures of the README, written when ORMA_SCREENSHOT_DIR names a folder: the simulator's
// consent page in the browser window, and the main window showing the tenant.
TEST_F(ProgramEndToEnd, Screenshots) {
    const QString folder = qEnvironmentVariable("ORMA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ORMA_SCREENSHOT_DIR is not set";
    const auto screenshot = [](QWidget* window) {
        QTest::qWait(500); // the web view paints its page asynchronously
        return window->grab();
    };
    ClickSignIn([&](QDialog* browser) {
        ElementCentre(browser->findChild<QWebEngineView*>(), "accept");
        EXPECT_TRUE(screenshot(browser).save(folder + "/screenshot-simulator.png"));
        ClickPageButton(browser, "accept");
    });
    form->activateWindow();
    // Under a window manager-less Xvfb activation may never be reported; the picture is taken anyway.
    (void)QTest::qWaitForWindowActive(form.get());
    EXPECT_TRUE(screenshot(form.get()).save(folder + "/screenshot.png"));
}

} // namespace
} // namespace orma
