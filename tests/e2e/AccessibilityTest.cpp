// What a screen reader gets from the program over the AT-SPI bus: the main window's hint on Alt+B, the
// sign-in page's heading and buttons, an announcement of every page of the sign-in windows, and Tab
// cycles that reach only what is shown.
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "orma/auth/ov_SignInWindow.Loader.h"
#include "orma/auth/ov_SystemBrowserWindow.h"
#include "orma/platform/DefaultBrowser.h"
#include "tests/e2e/ProgramDriver.h"
#include "tests/e2e/ScreenReader.h"
#include "tests/support/WaitFor.h"
#include "tools/simulator/IdentityPlatformSimulator.h"

#include <QApplication>
#include <QDialog>
#include <QHostAddress>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace orma::test {
namespace {

constexpr int kTabSteps = 6;
const QString kConsentHeading = QStringLiteral("Angeforderte Berechtigungen");

// A loopback port that nothing listens on: a connection to it is refused.
std::uint16_t ClosedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

class Accessibility : public ::testing::Test {
protected:
    void SetUp() override {
        TSimulatorSettings settings;
        settings.port = 0;
        simulator_ = std::make_unique<TIdentityPlatformSimulator>(settings);
        simulator_->Start();
        SetDefaultBrowserOpener([this](const QUrl&) { return browserStarts_; });
    }
    void TearDown() override { SetDefaultBrowserOpener({}); }

    [[nodiscard]] QString ConsentPage() const {
        return QString::fromStdString(simulator_->BaseAddress()) +
               QStringLiteral("/organizations/adminconsent?client_id=c&state=s");
    }

    // Shows window on url and runs user inside its modal loop, once it is shown and active.
    static void NavigateAndThen(IBrowserWindow& window, const QString& url,
                                const std::function<void()>& user) {
        auto& dialog = dynamic_cast<QDialog&>(window);
        QTimer::singleShot(0, &dialog, [&] {
            if (!QTest::qWaitForWindowActive(&dialog))
                ADD_FAILURE() << "the sign-in window did not become active";
            user();
            if (dialog.isVisible())
                dialog.reject();
        });
        window.Navigate(url);
    }

    // The Tab key, pressed as the user does, several times round, from the page's announcement (the
    // focus events before it belong to what came before): whatever takes the focus is shown, to the
    // screen reader and to Qt. Each press moves the focus, inside the page too.
    void ExpectTheTabKeyReachesOnlyWhatIsShown(QDialog& window, qsizetype announced, const char* page) {
        SCOPED_TRACE(page);
        qsizetype before = announced;
        for (int step = 0; step < kTabSteps; ++step) {
            const qsizetype pressed = reader_.Focused().size();
            QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
            EXPECT_TRUE(reader_.WaitForMoreThan(pressed)) << "step " << step << ": nothing took the focus";
            const QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(focus && focus->isVisible() && !focus->visibleRegion().isEmpty())
                << "step " << step << ": " << (focus ? focus->metaObject()->className() : "no focus");
            for (; before < reader_.Focused().size(); ++before)
                EXPECT_TRUE(reader_.Focused()[before].Has("showing"))
                    << "step " << step << ": " << reader_.Focused()[before].role.toStdString() << " "
                    << reader_.Focused()[before].name.toStdString();
        }
    }

    // An announcement of the page whose heading is heading, after the first from focus events; returns
    // the number of focus events up to it.
    qsizetype ExpectAnnounced(const QString& heading, qsizetype from) {
        const std::optional<qsizetype> announcement = reader_.WaitForFocusSaying(heading, from);
        EXPECT_TRUE(announcement.has_value())
            << "nothing that took the focus said \"" << heading.toStdString() << "\"";
        return announcement ? *announcement + 1 : reader_.Focused().size();
    }

    std::unique_ptr<TIdentityPlatformSimulator> simulator_;
    TScreenReader reader_;
    bool browserStarts_ = true;
};

// The button takes no focus; the field, which has it, says what the button does and its key.
TEST_F(Accessibility, TheMainWindowSaysThatAltBSignsIn) {
    const auto form = TForm55::Create();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const TAccessible tree = reader_.TreeOnce([](const TAccessible& t) {
        return t.Find(QStringLiteral("text"), QStringLiteral("Mandanten-ID")) != nullptr;
    });
    const TAccessible* field = tree.Find(QStringLiteral("text"), QStringLiteral("Mandanten-ID"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->Has("focused"));
    EXPECT_TRUE(field->description.contains(QStringLiteral("Mit Alt+B melden Sie sich bei Microsoft an")))
        << field->description.toStdString();
    const TAccessible* button =
        tree.Find(QStringLiteral("push button"), QStringLiteral("Bei Microsoft anmelden"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->Has("focusable"));
}

TEST_F(Accessibility, TheSignInPageIsReadWithItsHeadingAndButtons) {
    const auto window = LoadBrowserWindowFactory().CreateBrowserWindow();
    window->SetCaption(QString());
    TAccessible document;
    NavigateAndThen(*window, ConsentPage(), [&] {
        const TAccessible tree = reader_.TreeOnce([](const TAccessible& t) {
            const TAccessible* page = t.Find(QStringLiteral("document web"), kConsentHeading);
            return page && page->Find(QStringLiteral("push button"), QStringLiteral("Abbrechen"));
        });
        if (const TAccessible* page = tree.Find(QStringLiteral("document web"), kConsentHeading))
            document = *page;
    });
    // Switched on for the web engine's start only: what the program starts does not inherit it.
    EXPECT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"));
    EXPECT_NE(document.Find(QStringLiteral("heading"), kConsentHeading), nullptr);
    EXPECT_NE(document.Find(QStringLiteral("push button"), QStringLiteral("Akzeptieren")), nullptr);
    EXPECT_NE(document.Find(QStringLiteral("push button"), QStringLiteral("Abbrechen")), nullptr);
}

// Offer, web page, wait, browser failure, ended, and a page that could not be loaded: each says its
// heading through what takes the focus, and its Tab cycle reaches nothing hidden.
TEST_F(Accessibility, EveryPageIsAnnouncedAndItsTabCycleReachesOnlyWhatIsShown) {
    reader_.Listen();
    const auto window = LoadBrowserWindowFactory().CreateBrowserWindow();
    window->SetStartAddressMaker([] { return QStringLiteral("http://127.0.0.1:9/start/0123"); });
    auto& dialog = dynamic_cast<QDialog&>(*window);
    NavigateAndThen(*window, ConsentPage(), [&] {
        qsizetype announced = ExpectAnnounced(kConsentHeading, 0);
        ExpectTheTabKeyReachesOnlyWhatIsShown(dialog, announced, "sign-in page");

        QTest::keyClick(dialog.windowHandle(), Qt::Key_S, Qt::AltModifier);
        announced =
            ExpectAnnounced(QStringLiteral("Die Anmeldung wird im Standardbrowser fortgesetzt."), announced);
        ExpectTheTabKeyReachesOnlyWhatIsShown(dialog, announced, "wait");

        browserStarts_ = false;
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->isVisible() && button->text() == QStringLiteral("Browser &erneut öffnen"))
                button->click();
        announced =
            ExpectAnnounced(QStringLiteral("Der Standardbrowser konnte nicht gestartet werden."), announced);
        ExpectTheTabKeyReachesOnlyWhatIsShown(dialog, announced, "browser failure");

        window->SignInEnded();
        (void)ExpectAnnounced(QStringLiteral("Die Anmeldung ist beendet."), announced);
    });

    const QString unreachable =
        QStringLiteral("http://127.0.0.1:%1/organizations/adminconsent").arg(ClosedPort());
    const qsizetype beforeFailure = reader_.Focused().size();
    NavigateAndThen(*window, unreachable, [&] {
        const qsizetype announced =
            ExpectAnnounced(QStringLiteral("Die Anmeldeseite hat die Verbindung abgelehnt."), beforeFailure);
        ExpectTheTabKeyReachesOnlyWhatIsShown(dialog, announced, "load failure");
    });

    TSystemBrowserWindow offer(
        TErrorReport{QStringLiteral("Das Anmeldefenster ist nicht installiert."), {}, {}});
    const qsizetype beforeOffer = reader_.Focused().size();
    NavigateAndThen(offer, ConsentPage(), [&] {
        const qsizetype announced = ExpectAnnounced(
            QStringLiteral("Das Anmeldefenster kann auf diesem System nicht geöffnet werden."), beforeOffer);
        ExpectTheTabKeyReachesOnlyWhatIsShown(offer, announced, "offer of the system browser");
    });
}

} // namespace
} // namespace orma::test
