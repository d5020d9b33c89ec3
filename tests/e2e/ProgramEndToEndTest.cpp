// The whole program against the identity-platform simulator: the demo build's settings, the real
// main window, the browser-window plugin with a real web view, real mouse clicks.
#include "app/BuildSettings.h"
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "app/SignInButton.h"
#include "orma/platform/Application.h"
#include "tests/auth/AuthTestSupport.h"
#include "tests/e2e/ProgramDriver.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"
#include "tools/simulator/IdentityPlatformSimulator.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

namespace orma {
namespace {

constexpr std::uint16_t kListenerPort = 2132;
constexpr int kPageTimeoutMs = 60000;
constexpr int kClickAttempts = 20;

const std::string kFirstTenant = "0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f";
const std::string kSecondTenant = "7b8c9d0e-1f2a-4b3c-9d4e-5f6a7b8c9d0e";

bool SomethingListensOn(std::uint16_t port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(1000);
}

using test::ActiveModalDialog;
using test::ElementCentre;

class ProgramEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        test::ShownErrors().clear();
        ShowNewForm();
    }

    // A new main window, as at the program's start.
    void ShowNewForm() {
        form.reset();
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

    void ClickSignIn(const std::function<void(QDialog*)>& whileOpen = {},
                     test::TSignInBy by = test::TSignInBy::Mouse) {
        browserSeen = test::ClickSignIn(*form, whileOpen, by);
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
            (void)test::WaitFor([&] { return !window || !window->isVisible(); }, 1000);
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
    EXPECT_EQ(ActiveModalDialog(), nullptr);

    StartSimulator(kSecondTenant);
    ClickSignIn([](QDialog* browser) { ClickPageButton(browser, "accept"); });
    EXPECT_TRUE(browserSeen);
    EXPECT_EQ(form->Edit1->text().toStdString(), kSecondTenant);
    EXPECT_TRUE(test::ShownErrors().isEmpty()) << test::ShownErrors().join('\n').toStdString();
}

TEST_F(ProgramEndToEnd, CancelShowsTheBareErrorCodeExplainedAndLeavesTheField) {
    form->Edit1->setText(QStringLiteral("vorher"));
    // What the browser window shows behind the error box, which is shown while it is still open.
    bool webViewBehindTheBox = true;
    TApplication::SetErrorDisplay([&](const TErrorReport& report) {
        const QDialog* browser = ActiveModalDialog();
        const auto* view = browser ? browser->findChild<QWebEngineView*>() : nullptr;
        webViewBehindTheBox = view && view->isVisible();
        test::ShownErrors().append(report.text);
        test::ShownErrorReports().append(report);
    });
    test::ShownErrorReports().clear();
    ClickSignIn([](QDialog* browser) { ClickPageButton(browser, "cancel"); });
    test::RecordShownErrors();
    EXPECT_TRUE(browserSeen);
    EXPECT_EQ(test::ShownErrors().join('\n').toStdString(), "access_denied");
    ASSERT_EQ(test::ShownErrorReports().size(), 1);
    const TErrorReport& report = test::ShownErrorReports().first();
    EXPECT_TRUE(report.explanation.startsWith(QStringLiteral("Die Berechtigungen wurden nicht erteilt")));
    EXPECT_TRUE(report.details.startsWith(
        QStringLiteral("AADSTS65004: User declined to consent to access the app.\r\nTrace ID: ")))
        << report.details.toStdString();
    EXPECT_FALSE(webViewBehindTheBox) << "the page written for a browser tab showed in the window";
    EXPECT_EQ(form->Edit1->text().toStdString(), "vorher");
}

TEST_F(ProgramEndToEnd, TheKeyboardAloneStartsTheSignIn) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(form->Edit1->hasFocus());
    ClickSignIn([](QDialog* browser) { ClickPageButton(browser, "accept"); }, test::TSignInBy::Keyboard);
    EXPECT_TRUE(browserSeen);
    EXPECT_EQ(form->Edit1->text().toStdString(), kFirstTenant);
}

TEST_F(ProgramEndToEnd, ClosingTheBrowserWindowShowsNothing) {
    ClickSignIn([](QDialog* browser) {
        auto* view = browser->findChild<QWebEngineView*>();
        EXPECT_TRUE(ElementCentre(view, "accept").has_value()); // the consent page is showing
        browser->close();
    });
    EXPECT_TRUE(browserSeen);
    EXPECT_TRUE(test::ShownErrors().isEmpty()) << test::ShownErrors().join('\n').toStdString();
    EXPECT_TRUE(form->Edit1->text().isEmpty());
    EXPECT_EQ(ActiveModalDialog(), nullptr);
}

TEST_F(ProgramEndToEnd, ABusyPortIsReportedAndTheButtonWorksAgainAfterwards) {
    {
        QTcpServer occupant;
        ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, kListenerPort));
        test::ShownErrorReports().clear();
        ClickSignIn();
        ASSERT_EQ(test::ShownErrorReports().size(), 1);
        // German first, naming the process that holds the port and what to do; the English text as details.
        const TErrorReport& report = test::ShownErrorReports().first();
        EXPECT_TRUE(
            report.text.contains(QStringLiteral("(Prozess %1 ").arg(QCoreApplication::applicationPid())) &&
            report.text.contains(QString::number(kListenerPort)))
            << report.text.toStdString();
        EXPECT_TRUE(report.details.contains(QStringLiteral("Address already in use")))
            << report.details.toStdString();
        EXPECT_EQ(ActiveModalDialog(), nullptr);
    }
    test::ShownErrors().clear();
    ClickSignIn([](QDialog* browser) { ClickPageButton(browser, "accept"); });
    EXPECT_TRUE(browserSeen);
    EXPECT_EQ(form->Edit1->text().toStdString(), kFirstTenant);
    EXPECT_TRUE(test::ShownErrors().isEmpty()) << test::ShownErrors().join('\n').toStdString();
}

// The browser window that the warm-up made: hidden, waiting on the blank page.
QPointer<QDialog> WarmWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        auto* view = dialog ? dialog->findChild<QWebEngineView*>() : nullptr;
        if (view && !dialog->isVisible() && view->url() == QUrl(QStringLiteral("about:blank")))
            return dialog;
    }
    return nullptr;
}

// The program's own start: no web engine until the user shows intent, and the focus that every window
// gets at start is none. The pointer moving into the window or a key pressed in it starts the warm-up;
// its window waits hidden on the blank page (nothing fetched), and the first click shows that window.
TEST_F(ProgramEndToEnd, TheWebEngineWarmsUpOnTheFirstIntentAndTheFirstClickShowsItsWindow) {
    const std::pair<const char*, std::function<void(QWindow*)>> intents[] = {
        {"pointer", [](QWindow* window) { QTest::mouseMove(window, QPoint(20, 20)); }},
        {"key", [](QWindow* window) { QTest::keyClick(window, Qt::Key_Shift); }},
    };
    for (const auto& [name, showIntent] : intents) {
        SCOPED_TRACE(name);
        ShowNewForm();
        form->WarmUpSignInOnIntent();
        form->activateWindow();
        (void)test::WaitFor([&] { return form->isActiveWindow(); }, 2000);
        // Each step of a warm-up would be under way after a few passes of the event loop.
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::processEvents();
        ASSERT_TRUE(WarmWindow().isNull()) << "warmed up without intent";

        showIntent(form->windowHandle());
        ASSERT_TRUE(test::WaitFor([] { return !WarmWindow().isNull(); }, kPageTimeoutMs))
            << "no window warmed up";
        EXPECT_FALSE(SomethingListensOn(kListenerPort)); // nothing of the consent has started

        const QDialog* warmWindow = WarmWindow().data(); // the consent's end destroys it
        QDialog* shown = nullptr;
        ClickSignIn([&](QDialog* browser) {
            shown = browser;
            ClickPageButton(browser, "accept");
        });
        EXPECT_TRUE(browserSeen);
        EXPECT_EQ(shown, warmWindow);
        EXPECT_EQ(form->Edit1->text().toStdString(), kFirstTenant);
    }
    EXPECT_TRUE(test::ShownErrors().isEmpty()) << test::ShownErrors().join('\n').toStdString();
}

// The pictures of the README, written when ORMA_SCREENSHOT_DIR names a folder: the simulator's
// consent page in the browser window, and the main window showing the tenant (screenshot-100.png at
// 100 %, screenshot-150.png at 150 % and so on).
TEST_F(ProgramEndToEnd, Screenshots) {
    const QString folder = qEnvironmentVariable("ORMA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ORMA_SCREENSHOT_DIR is not set";
    ClickSignIn([&](QDialog* browser) {
        EXPECT_TRUE(ElementCentre(browser->findChild<QWebEngineView*>(), "accept").has_value());
        EXPECT_TRUE(test::Screenshot(browser).save(folder + "/screenshot-simulator.png"));
        ClickPageButton(browser, "accept");
    });
    form->activateWindow();
    // Under a window manager-less Xvfb activation may never be reported; the picture is taken anyway.
    (void)QTest::qWaitForWindowActive(form.get());
    // The main window, sign-in button included, at the scale it runs at (QT_SCALE_FACTOR).
    const int percent = qRound(form->devicePixelRatioF() * 100);
    EXPECT_TRUE(
        test::Screenshot(form.get()).save(folder + QStringLiteral("/screenshot-%1.png").arg(percent)));
}

// The program as a process of its own: this test program started again with only the test below, which
// runs the main window like the program's entry does, on the listener port it is given.
constexpr const char* kProgramPortVariable = "ORMA_E2E_PROGRAM_LISTENER_PORT";
constexpr const char* kListeningLine = "program: listener on, browser window closed";
// How long closing the main window may take to end the process before the test fails.
constexpr int kProcessEndLimitMs = 2000;

TEST(ProgramProcess, RunsLikeTheProgram) {
    const QByteArray port = qgetenv(kProgramPortVariable);
    if (port.isEmpty())
        GTEST_SKIP()
            << "runs only as the process started by ClosingTheMainWindowEndsTheProcessWhileClientsTrickle";
    auto form = TForm55::Create();
    form->Auth()->SetDefaultPort(port.toUShort());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    // The user presses the button and closes the browser window: the listener stays on.
    QTimer::singleShot(0, [] {
        if (test::WaitFor([] { return ActiveModalDialog() != nullptr; }, kPageTimeoutMs))
            ActiveModalDialog()->close();
    });
    const QPoint centre = form->JvBitmapButton1->mapTo(form.get(), form->JvBitmapButton1->rect().center());
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, centre);
    std::printf("%s\n", kListeningLine);
    std::fflush(stdout);

    // The starting test's line closes the main window, as its close button does; then the program's
    // entry returns from the event loop and destroys the window.
    std::thread closer([&form] {
        std::string line;
        std::getline(std::cin, line);
        QMetaObject::invokeMethod(
            form.get(), [&form] { form->close(); }, Qt::QueuedConnection);
    });
    QApplication::exec();
    closer.join();
    form.reset();
}

TEST(ProgramProcess, ClosingTheMainWindowEndsTheProcessWhileClientsTrickle) {
    const std::uint16_t port = test::FreePort();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kProgramPortVariable, QString::number(port));
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_filter=ProgramProcess.RunsLikeTheProgram"});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray output;
    const bool listening = test::WaitFor(
        [&] {
            output += program.readAllStandardOutput();
            return output.contains(kListeningLine) || program.state() == QProcess::NotRunning;
        },
        kPageTimeoutMs);
    ASSERT_TRUE(listening && output.contains(kListeningLine)) << output.toStdString();

    test::THeldConnections tricklers(port, 3);
    ASSERT_TRUE(test::WaitFor([&] { return tricklers.Connected() == 3; }, 10000));
    // Two bytes each (the second one interval after the first): the program holds three requests it has
    // begun to read.
    ASSERT_TRUE(test::WaitFor([&] { return tricklers.Sent() >= 2 * 3; }, 10000));
    program.write("close\n");
    const bool ended =
        test::WaitFor([&] { return program.state() == QProcess::NotRunning; }, kProcessEndLimitMs);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    EXPECT_TRUE(ended) << "the program stayed alive while clients trickled";
    EXPECT_EQ(program.exitCode(), 0) << (output + program.readAll()).toStdString();
}

} // namespace
} // namespace orma
