// The whole program signing in through the system browser: the real main window, the browser-window
// plugin with its choice, QDesktopServices::openUrl reaching a stand-in browser that talks to the
// identity-platform simulator, and the redirect reaching the program's listener on a free port.
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "app/SignInButton.h"
#include "tests/auth/AuthTestSupport.h"
#include "tests/e2e/ProgramDriver.h"
#include "tests/e2e/StandInBrowser.h"
#include "tests/e2e/WindowManager.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>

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

// The address shown for copying on the window's wait for the system browser, once it is shown.
QString AddressToCopy(QDialog* browser) {
    QString text;
    (void)test::WaitFor(
        [&] {
            const auto* address = browser->findChild<QLineEdit*>();
            text = address ? address->text() : QString();
            return !text.isEmpty();
        },
        30000);
    return text;
}

// The request target of an address on the listener.
std::string TargetOf(const QString& address) {
    const QUrl url(address);
    return url.path(QUrl::FullyEncoded).toStdString() +
           (url.hasQuery() ? '?' + url.query(QUrl::FullyEncoded).toStdString() : std::string());
}

constexpr int kClickAttempts = 20;

// The note of the sign-in window on a link it did not open, while it shows one.
std::optional<QString> RefusalNote(QDialog* browser) {
    for (const QLabel* label : browser->findChildren<QLabel*>())
        if (label->isVisible() && label->text().startsWith(QStringLiteral("Der Link ")))
            return label->text();
    return std::nullopt;
}

const std::string kNoLongerCurrent = "Diese Anmeldung ist nicht mehr aktuell";
const std::string kUsedStartAddress = "Diese Startadresse ist nicht mehr g\xC3\xBCltig";

// The authorization address of the consent page that the window shows, once it shows it.
QString ShownPageAddress(QDialog* browser) {
    auto* view = browser->findChild<QWebEngineView*>();
    EXPECT_TRUE(ElementCentre(view, QStringLiteral("accept")).has_value()) << "the sign-in page did not load";
    return view->url().toString(QUrl::FullyEncoded);
}

// Ways the user ends a sign-in without finishing it; each returns the sign-in's authorization address.
struct TEnding {
    const char* name;
    QString (*end)(QDialog* browser);
};

const std::vector<TEnding> kEndings = {
    {"close button",
     [](QDialog* browser) {
         const QString address = ShownPageAddress(browser);
         browser->close();
         return address;
     }},
    {"Esc",
     [](QDialog* browser) {
         const QString address = ShownPageAddress(browser);
         QTest::keyClick(browser, Qt::Key_Escape);
         return address;
     }},
    {"Abbrechen on the wait for the system browser",
     [](QDialog* browser) {
         ChooseTheSystemBrowser(browser);
         const QString address = AddressToCopy(browser);
         QPushButton* cancel = WaitingCancelButton(browser);
         EXPECT_NE(cancel, nullptr);
         if (cancel)
             QTest::mouseClick(cancel, Qt::LeftButton);
         return address;
     }},
};

class LateAnswer : public SystemBrowserEndToEnd, public ::testing::WithParamInterface<TEnding> {};

// The sign-in ends with the window; an answer that comes afterwards (the user finishing in the
// browser after all, or anyone who learnt the state) changes nothing and opens no box.
TEST_P(LateAnswer, AfterTheSignInEndedChangesNothing) {
    standIn.SetDecision("ignore");
    QString address;
    ClickSignIn([&](QDialog* browser) { address = GetParam().end(browser); });
    EXPECT_EQ(ActiveModalDialog(), nullptr);
    const std::string state = StateIn(address);
    ASSERT_FALSE(state.empty()) << address.toStdString();
    const std::uint16_t port = form->Auth()->DefaultPort();
    for (const std::string& query : {"admin_consent=True&tenant=" + kTenant.toStdString(),
                                     std::string("error=access_denied&error_description=D")}) {
        const THttpAnswer answer = Send("GET", port, "/?" + query + "&state=" + state);
        EXPECT_EQ(Heading(answer.body), kNoLongerCurrent) << query;
    }
    RunQueuedWork();
    EXPECT_TRUE(form->Edit1->text().isEmpty());
    EXPECT_TRUE(ShownErrors().isEmpty()) << ShownErrors().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, LateAnswer, ::testing::ValuesIn(kEndings), TRowName());

TEST_F(SystemBrowserEndToEnd, TheStateStandsOnNoCommandLineAndTheStartAddressWorksOnce) {
    standIn.SetDecision("accept");
    QString address;
    ClickSignIn([&](QDialog* browser) {
        ChooseTheSystemBrowser(browser);
        address = AddressToCopy(browser);
    });
    EXPECT_EQ(form->Edit1->text(), kTenant);
    const QString state = QString::fromStdString(StateIn(address));
    ASSERT_FALSE(state.isEmpty()) << address.toStdString();
    const QStringList started = standIn.Addresses();
    ASSERT_EQ(started.size(), 1);
    const std::uint16_t port = form->Auth()->DefaultPort();
    EXPECT_TRUE(started[0].startsWith(QStringLiteral("http://127.0.0.1:%1/start/").arg(port)))
        << started[0].toStdString();
    const QString commandLines = standIn.CommandLines();
    EXPECT_TRUE(commandLines.contains(started[0])) << commandLines.toStdString();
    EXPECT_FALSE(commandLines.contains(state)) << commandLines.toStdString();
    EXPECT_FALSE(commandLines.contains(QStringLiteral("state="))) << commandLines.toStdString();

    const THttpAnswer again = Send("GET", port, TargetOf(started[0]));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.header("Location"), "");
    EXPECT_EQ(Heading(again.body), kUsedStartAddress);
    RunQueuedWork();
    EXPECT_EQ(form->Edit1->text(), kTenant);
    EXPECT_TRUE(ShownErrors().isEmpty()) << ShownErrors().join('\n').toStdString();
}

TEST_F(SystemBrowserEndToEnd, OpeningTheBrowserAgainHandsItAFreshStartAddress) {
    standIn.SetDecision("ignore");
    QStringList started;
    ClickSignIn([&](QDialog* browser) {
        ChooseTheSystemBrowser(browser);
        ASSERT_TRUE(test::WaitFor([&] { return standIn.Addresses().size() == 1; }, 30000));
        QPushButton* reopen = nullptr;
        for (QPushButton* button : browser->findChildren<QPushButton*>())
            if (button->isVisible() &&
                button->text().remove(QLatin1Char('&')) == QStringLiteral("Browser erneut öffnen"))
                reopen = button;
        ASSERT_NE(reopen, nullptr);
        QTest::mouseClick(reopen, Qt::LeftButton);
        ASSERT_TRUE(test::WaitFor([&] { return standIn.Addresses().size() == 2; }, 30000));
        started = standIn.Addresses();
        // The earlier address no longer works; the fresh one does, once.
        const std::uint16_t port = form->Auth()->DefaultPort();
        EXPECT_EQ(Heading(Send("GET", port, TargetOf(started[0])).body), kUsedStartAddress);
        EXPECT_EQ(Send("GET", port, TargetOf(started[1])).status, 303);
        browser->close();
    });
    ASSERT_EQ(started.size(), 2);
    EXPECT_NE(started[0], started[1]);
    EXPECT_TRUE(ShownErrors().isEmpty()) << ShownErrors().join('\n').toStdString();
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

// The platform's footer opens its links in new windows: they reach the system browser and the sign-in
// page stays. A mailto: or an application's link is refused with a note, and nothing is started for
// it. The page is asked for in German.
TEST_F(SystemBrowserEndToEnd, NewWindowsGoToTheSystemBrowserAndOtherSchemesAreRefused) {
    standIn.SetDecision("ignore");
    QStringList notes;
    QString pageAfterwards;
    ClickSignIn([&](QDialog* browser) {
        auto* view = browser->findChild<QWebEngineView*>();
        ASSERT_NE(view, nullptr);
        const QUrl consentPage(ShownPageAddress(browser));
        const std::pair<const char*, const char*> links[] = {
            {"mail", "mailto:"}, {"app", "ms-outlook:"}, {"terms", nullptr}, {"privacy", nullptr}};
        for (const auto& [link, refusedScheme] : links) {
            SCOPED_TRACE(link);
            const qsizetype started = standIn.Addresses().size();
            const std::optional<QPoint> centre = ElementCentre(view, QString::fromLatin1(link));
            ASSERT_TRUE(centre.has_value());
            const auto click = [&] { QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, *centre); };
            if (refusedScheme) {
                // A click before the page's first frame hits nothing; a refused link may be clicked again.
                const QString scheme = QString::fromLatin1(refusedScheme);
                for (int attempt = 0;
                     attempt < kClickAttempts && !RefusalNote(browser).value_or("").contains(scheme);
                     ++attempt) {
                    click();
                    (void)test::WaitFor([&] { return RefusalNote(browser).value_or("").contains(scheme); },
                                        1000);
                }
                notes << RefusalNote(browser).value_or(QString());
            } else {
                click();
                ASSERT_TRUE(test::WaitFor([&] { return standIn.Addresses().size() > started; }, 30000))
                    << "the link did not reach the system browser";
            }
        }
        pageAfterwards = view->url() == consentPage ? QStringLiteral("consent page") : view->url().toString();
        browser->close();
    });
    const QString base = QString::fromStdString(simulator->BaseAddress());
    EXPECT_EQ(standIn.Addresses(), (QStringList{base + "/terms", base + "/privacy"}));
    EXPECT_EQ(pageAfterwards, QStringLiteral("consent page"));
    EXPECT_EQ(
        notes.join('\n').toStdString(),
        QStringList({QStringLiteral("Der Link „mailto:support@example.invalid“ wurde nicht geöffnet: Im "
                                    "Anmeldefenster öffnen sich nur Webseiten (http und https)."),
                     QStringLiteral("Der Link „ms-outlook:open“ wurde nicht geöffnet: Im Anmeldefenster "
                                    "öffnen sich nur Webseiten (http und https).")})
            .join('\n')
            .toStdString());
    EXPECT_EQ(simulator->ConsentAcceptLanguage(), "de-DE,de;q=0.9,en;q=0.8");
}

// The system browser as the user has it while signing in there: a window of another program, in front.
constexpr const char* kBrowserWindowVariable = "ORMA_E2E_BROWSER_WINDOW";

TEST(StandInBrowserWindow, StaysInFrontUntilItsInputCloses) {
    if (!qEnvironmentVariableIsSet(kBrowserWindowVariable))
        GTEST_SKIP() << "runs only as the browser window of AfterTheAnswerTheMainWindowIsActive";
    QWidget window;
    window.setWindowTitle(QStringLiteral("Browser"));
    window.resize(800, 600);
    window.show();
    window.activateWindow();
    QEventLoop loop;
    std::thread input([&loop] {
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    input.join();
}

// The answer arrives while the user looks at the browser, whose page says that the program shows the
// result: the program's main window comes to the front, under a window manager that frames windows.
TEST_F(SystemBrowserEndToEnd, AfterTheAnswerTheMainWindowIsActive) {
    const TWindowManager windowManager;
    ASSERT_TRUE(windowManager.Framing());
    standIn.SetDecision("ignore");
    QProcess browserWindow;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kBrowserWindowVariable), QStringLiteral("1"));
    browserWindow.setProcessEnvironment(environment);
    bool programLeft = false;
    ClickSignIn([&](QDialog* browser) {
        ChooseTheSystemBrowser(browser);
        ASSERT_TRUE(test::WaitFor([&] { return standIn.Addresses().size() == 1; }, 30000));
        browserWindow.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--gtest_filter=StandInBrowserWindow.*")});
        programLeft = test::WaitFor([] { return QApplication::activeWindow() == nullptr; }, 30000);
        standIn.SetDecision("accept");
        standIn.Open(standIn.Addresses().first());
    });
    const bool active = test::WaitFor([&] { return form->isActiveWindow(); }, 30000);
    browserWindow.closeWriteChannel();
    if (!browserWindow.waitForFinished(30000))
        browserWindow.kill();
    EXPECT_TRUE(programLeft) << "the browser's window never had the focus: the test shows nothing";
    EXPECT_EQ(form->Edit1->text(), kTenant);
    EXPECT_TRUE(active) << "the main window stayed behind the browser";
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
