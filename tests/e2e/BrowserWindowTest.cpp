// The browser window from its plugin, in the real web view: every way of closing it blanks the page,
// and a window warmed up ahead is the next one handed out.
#include "orma/auth/ov_SignInWindow.Loader.h"
#include "orma/platform/Privileges.h"
#include "tests/support/TestCertificate.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSslServer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <algorithm>
#include <gtest/gtest.h>

namespace orma::test {
namespace {

const QUrl kBlank(QStringLiteral("about:blank"));
const QString kPage = QStringLiteral("data:text/html,<title>Seite</title><p>Anmeldung</p>");
// A start address in a scheme that Qt hands to the handlers registered with it (web addresses go to
// xdg-open), so that the test's recorder stands in for the system browser.
const QUrl kStartAddress(QStringLiteral("data:text/plain,start-0123456789abcdef0123456789abcdef"));
constexpr int kWarmUpTimeoutMs = 60000;

// The browser windows that exist, shown or hidden.
std::vector<QDialog*> BrowserDialogs() {
    std::vector<QDialog*> dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->findChild<QWebEngineView*>())
            dialogs.push_back(dialog);
    return dialogs;
}

class BrowserWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = LoadBrowserWindowFactory().CreateBrowserWindow();
        dialog_ = dynamic_cast<QDialog*>(window_.get());
        ASSERT_NE(dialog_, nullptr);
        view_ = dialog_->findChild<QWebEngineView*>();
        ASSERT_NE(view_, nullptr);
    }

    // Navigates and, once the window is shown, runs user; a page that cannot be loaded is for this.
    void ShowAndThen(const QString& url, const std::function<void()>& user) {
        QTimer::singleShot(0, dialog_, [&] {
            if (!test::WaitFor([&] { return dialog_->isVisible(); }, 60000))
                ADD_FAILURE() << "the window was not shown";
            user();
            if (dialog_->isVisible())
                dialog_->close();
        });
        window_->Navigate(url);
    }

    // Navigates and, once the page has loaded (or at once for an empty window), runs close.
    void NavigateAndThen(const QString& url, const std::function<void()>& close) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!dialog_->isVisible() ||
                (!url.trimmed().isEmpty() && view_->title() != QStringLiteral("Seite")))
                return;
            poll.stop();
            close();
        });
        poll.start(20);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            ADD_FAILURE() << "the page did not load";
            dialog_->reject();
        });
        watchdog.start(60000);
        window_->Navigate(url);
    }

    // The next window from the plugin becomes the one under test.
    void TakeNextWindow() {
        window_ = LoadBrowserWindowFactory().CreateBrowserWindow();
        dialog_ = dynamic_cast<QDialog*>(window_.get());
        view_ = dialog_->findChild<QWebEngineView*>();
    }

    std::unique_ptr<IBrowserWindow> window_;
    QDialog* dialog_ = nullptr;
    QWebEngineView* view_ = nullptr;
};

TEST_F(BrowserWindow, CloseBrowserEndsTheModalLoopWithOK) {
    NavigateAndThen(kPage, [this] { window_->CloseBrowser(); });
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(view_->url(), kBlank);
}

TEST_F(BrowserWindow, EveryUserCloseIsCancelAndBlanksThePage) {
    const std::vector<std::pair<const char*, std::function<void(QDialog&)>>> closes = {
        {"close button", [](QDialog& dialog) { dialog.close(); }},
        {"Esc",
         [](QDialog& dialog) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&dialog, &escape);
         }},
        {"done", [](QDialog& dialog) { dialog.done(QDialog::Rejected); }},
    };
    for (const auto& [name, close] : closes) {
        SCOPED_TRACE(name);
        NavigateAndThen(kPage, [&, close = close] { close(*dialog_); });
        EXPECT_EQ(dialog_->result(), QDialog::Rejected);
        EXPECT_FALSE(dialog_->isVisible());
        EXPECT_EQ(view_->url(), kBlank);
    }
}

TEST_F(BrowserWindow, BlankAddressOpensAnEmptyWindow) {
    bool wasEmpty = false;
    NavigateAndThen(QStringLiteral("  "), [&] {
        wasEmpty = view_->url().isEmpty();
        dialog_->close();
    });
    EXPECT_TRUE(wasEmpty);
}

TEST_F(BrowserWindow, OuterSizeAndCaptionAreTheAuthenticatorsAndTheDesignedSizeOtherwise) {
    EXPECT_EQ(dialog_->size(), QSize(624, 441));
    window_->SetOuterSize(1000, 900);
    window_->SetCaption(QStringLiteral("Anmelden"));
    QSize shownFrame;
    NavigateAndThen(kPage, [&] {
        shownFrame = dialog_->frameGeometry().size();
        dialog_->close();
    });
    EXPECT_EQ(shownFrame, QSize(1000, 900));
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Anmelden"));
    // The view fills the window below the choice of the system browser.
    EXPECT_EQ(view_->width(), dialog_->width());
    EXPECT_EQ(view_->mapTo(dialog_, QPoint(0, view_->height())).y(), dialog_->height());
    EXPECT_GT(view_->height(), dialog_->height() * 4 / 5);
}

// Named apart from the main window, so that a screen reader's list of windows tells them apart.
TEST_F(BrowserWindow, AnEmptyCaptionGivesATitleMadeFromTheProgramsWindowTitle) {
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Hauptfenster"));
    mainWindow.show();
    mainWindow.activateWindow();
    window_->SetCaption(QString());
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Bei Microsoft anmelden – Hauptfenster"));
}

TEST_F(BrowserWindow, AKeptWindowTheUserMovedAndResizedIsShownAgainUnchanged) {
    window_->SetOuterSize(1000, 900);
    QRect userGeometry;
    NavigateAndThen(kPage, [&] {
        dialog_->setGeometry(dialog_->x() + 40, dialog_->y() + 30, 700, 500);
        userGeometry = dialog_->geometry();
        dialog_->close();
    });
    QRect shownAgain;
    NavigateAndThen(kPage, [&] {
        shownAgain = dialog_->geometry();
        dialog_->close();
    });
    EXPECT_EQ(shownAgain, userGeometry);
}

// Records what QDesktopServices::openUrl is asked to open, in place of the system browser.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened << url; }
};

class BrowserWindowChoice : public BrowserWindow {
protected:
    void SetUp() override {
        BrowserWindow::SetUp();
        QDesktopServices::setUrlHandler(QStringLiteral("data"), &recorder_, "Open");
        // The system browser is handed a start address, never the page's own address.
        window_->SetStartAddressMaker([] { return kStartAddress.toString(); });
    }
    void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("data")); }

    QPushButton* Button(const QString& text) const {
        for (QPushButton* button : dialog_->findChildren<QPushButton*>())
            if (button->isVisible() && button->text().remove(QLatin1Char('&')) == text)
                return button;
        return nullptr;
    }

    TUrlRecorder recorder_;
};

TEST_F(BrowserWindowChoice, IsVisibleAndReachedWithTheKeyboardWhileThePageHasTheFocus) {
    NavigateAndThen(kPage, [&] {
        QPushButton* choice = Button(QStringLiteral("Im Standardbrowser anmelden"));
        ASSERT_NE(choice, nullptr);
        EXPECT_TRUE(choice->focusPolicy() & Qt::TabFocus);
        EXPECT_FALSE(choice->autoDefault()) << "Enter belongs to the sign-in page";
        view_->setFocus();
        dialog_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_));
        ASSERT_TRUE(view_->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(dialog_->windowHandle(), Qt::Key_S, Qt::AltModifier);
        // A shortcut clicks its button with a short animation.
        (void)test::WaitFor([&] { return !recorder_.opened.isEmpty(); }, 5000);
        EXPECT_EQ(recorder_.opened, QList<QUrl>{kStartAddress});
        dialog_->close();
    });
}

TEST_F(BrowserWindowChoice, OpensTheSameAddressThenWaitsForTheRedirectOrACancel) {
    const std::vector<std::pair<const char*, int>> ends = {{"CloseBrowser", QDialog::Accepted},
                                                           {"Abbrechen", QDialog::Rejected}};
    for (const auto& [end, result] : ends) {
        SCOPED_TRACE(end);
        recorder_.opened.clear();
        bool webViewShown = false;
        QUrl pageWhileWaiting;
        NavigateAndThen(kPage, [&, end = std::string(end)] {
            webViewShown = view_->isVisible();
            QTest::mouseClick(Button(QStringLiteral("Im Standardbrowser anmelden")), Qt::LeftButton);
            QPushButton* cancel = Button(QStringLiteral("Abbrechen"));
            ASSERT_NE(cancel, nullptr) << "the window does not say that it waits";
            EXPECT_FALSE(view_->isVisible());
            (void)test::WaitFor([&] { return view_->url() == kBlank; }, 10000);
            pageWhileWaiting = view_->url();
            if (end == "CloseBrowser")
                window_->CloseBrowser();
            else
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        // A kept window shows the sign-in page again, not its wait.
        EXPECT_TRUE(webViewShown);
        EXPECT_EQ(recorder_.opened, QList<QUrl>{kStartAddress});
        EXPECT_EQ(pageWhileWaiting, kBlank) << "one sign-in at a time";
        EXPECT_EQ(dialog_->result(), result);
        EXPECT_FALSE(dialog_->isVisible());
    }
}

// The page's render widget takes every key it is given: after a real click into the page, Esc and
// Alt+A still cancel and Alt+S still hands over to the system browser.
TEST_F(BrowserWindowChoice, EscAltAAndAltSWorkAfterAClickIntoThePage) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool systemBrowser;
    } presses[] = {
        {"Esc", Qt::Key_Escape, Qt::NoModifier, false},
        {"Alt+A", Qt::Key_A, Qt::AltModifier, false},
        {"Alt+S", Qt::Key_S, Qt::AltModifier, true},
    };
    for (const auto& [name, key, modifiers, systemBrowser] : presses) {
        SCOPED_TRACE(name);
        recorder_.opened.clear();
        bool clickedIn = false;
        bool waiting = false;
        NavigateAndThen(kPage, [&, key = key, modifiers = modifiers] {
            dialog_->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_));
            QWidget* renderWidget = view_->focusProxy();
            ASSERT_NE(renderWidget, nullptr);
            QTest::mouseClick(renderWidget, Qt::LeftButton, {}, QPoint(40, 40));
            clickedIn = test::WaitFor([&] { return QApplication::focusWidget() == renderWidget; }, 5000);
            QTest::keyClick(dialog_->windowHandle(), key, modifiers);
            // A mnemonic clicks its button with a short animation.
            (void)test::WaitFor([&] { return !dialog_->isVisible() || !recorder_.opened.isEmpty(); }, 5000);
            waiting = Button(QStringLiteral("Browser erneut öffnen")) != nullptr;
            if (dialog_->isVisible())
                dialog_->close();
        });
        EXPECT_TRUE(clickedIn) << "the click did not put the focus into the page";
        EXPECT_EQ(dialog_->result(), QDialog::Rejected);
        EXPECT_EQ(waiting, systemBrowser);
        EXPECT_EQ(recorder_.opened, systemBrowser ? QList<QUrl>{kStartAddress} : QList<QUrl>{});
    }
}

// The web view's own words are German, with the catalogue of Qt WebEngine loaded beside Qt's.
TEST_F(BrowserWindow, TheContextMenuOfThePageIsGerman) {
    QStringList entries;
    NavigateAndThen(kPage, [&] {
        dialog_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_));
        QTest::mouseClick(view_->focusProxy(), Qt::RightButton, {}, QPoint(40, 40));
        QMenu* menu = nullptr;
        (void)test::WaitFor(
            [&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* shown = qobject_cast<QMenu*>(widget); shown && shown->isVisible())
                        menu = shown;
                return menu != nullptr;
            },
            10000);
        ASSERT_NE(menu, nullptr) << "no context menu";
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                entries << action->text().remove(QLatin1Char('&'));
        menu->close();
        dialog_->close();
    });
    EXPECT_TRUE(entries.contains(QStringLiteral("Zurück")) && entries.contains(QStringLiteral("Neu laden")))
        << entries.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(entries.contains(QStringLiteral("Back")) || entries.contains(QStringLiteral("Reload")))
        << entries.join(QStringLiteral(", ")).toStdString();
}

// An HTTPS endpoint on loopback that presents a certificate no CA store knows (as a TLS-inspecting
// proxy does); it counts the handshakes begun and the requests that got through.
class TUntrustedEndpoint {
public:
    TUntrustedEndpoint() {
        server_.setSslConfiguration(certificate_.Server());
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QSslServer::startedEncryptionHandshake, [this] { ++handshakes; });
        QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [this, socket] { requests += socket->readAll().contains("HTTP/") ? 1 : 0; });
        });
    }
    [[nodiscard]] std::uint16_t Port() const { return server_.serverPort(); }

    int handshakes = 0;
    int requests = 0;

private:
    TTestCertificate certificate_;
    QSslServer server_;
};

std::uint16_t ClosedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// What the window shows where the page should be, once it shows the notice (the panel's class lives
// in the plugin too, so it is found by what it shows).
struct TShownFailure {
    QStringList texts;
    QString origin;
    bool pageHidden = false;
};

QPushButton* RetryButton(QDialog& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == QStringLiteral("Erneut &versuchen"))
            return button;
    return nullptr;
}

TShownFailure WaitForTheFailureNotice(QDialog& dialog, QWebEngineView& view) {
    TShownFailure shown;
    if (!test::WaitFor([&] { return RetryButton(dialog) != nullptr; }, 30000))
        return shown;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->isVisible() && label->accessibleName() == QStringLiteral("Herkunft der Seite"))
            shown.origin = label->text();
        else if (label->isVisible())
            shown.texts << label->text();
    shown.pageHidden = !view.isVisible();
    return shown;
}

// The German notice instead of the engine's English page; a certificate error is never accepted, so
// no request follows the failed handshake, not even after "Erneut versuchen".
TEST_F(BrowserWindow, AnUntrustedCertificateOrARefusedConnectionIsExplainedInGerman) {
    TUntrustedEndpoint untrusted;
    const std::uint16_t closed = ClosedPort();
    const struct {
        const char* name;
        QString url;
        QString heading;
        const char* error;
        std::uint16_t port;
    } endpoints[] = {
        {"untrusted certificate",
         QStringLiteral("https://127.0.0.1:%1/organizations/adminconsent?state=geheim").arg(untrusted.Port()),
         QStringLiteral("Die Verbindung zur Anmeldeseite ist nicht vertrauenswürdig."),
         "ERR_CERT_AUTHORITY_INVALID", untrusted.Port()},
        {"refused connection", QStringLiteral("http://127.0.0.1:%1/organizations/adminconsent").arg(closed),
         QStringLiteral("Die Anmeldeseite hat die Verbindung abgelehnt."), "ERR_CONNECTION_REFUSED", closed},
    };
    for (const auto& endpoint : endpoints) {
        SCOPED_TRACE(endpoint.name);
        TShownFailure first;
        TShownFailure retried;
        ShowAndThen(endpoint.url, [&] {
            first = WaitForTheFailureNotice(*dialog_, *view_);
            ASSERT_NE(RetryButton(*dialog_), nullptr) << "no notice";
            QTest::mouseClick(RetryButton(*dialog_), Qt::LeftButton);
            ASSERT_EQ(RetryButton(*dialog_), nullptr) << "the retry shows the page again";
            retried = WaitForTheFailureNotice(*dialog_, *view_);
            dialog_->close();
        });
        for (const TShownFailure& shown : {first, retried}) {
            const QString texts = shown.texts.join(QLatin1Char('\n'));
            EXPECT_TRUE(shown.texts.contains(endpoint.heading)) << texts.toStdString();
            // The technical detail under the German text, without the request's state.
            EXPECT_TRUE(texts.contains(QStringLiteral("\nDetails: ")) &&
                        texts.contains(QString::fromLatin1(endpoint.error)) &&
                        !texts.contains(QStringLiteral("geheim")))
                << texts.toStdString();
            EXPECT_EQ(shown.origin, QStringLiteral("Keine Verbindung zu 127.0.0.1:%1").arg(endpoint.port));
            EXPECT_TRUE(shown.pageHidden);
        }
    }
    EXPECT_GE(untrusted.handshakes, 2) << "the untrusted endpoint was never tried";
    EXPECT_EQ(untrusted.requests, 0) << "a request followed the failed handshake";
}

// The README's picture of the notice, written when ORMA_SCREENSHOT_DIR names a folder.
TEST_F(BrowserWindow, Screenshot) {
    const QString folder = qEnvironmentVariable("ORMA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ORMA_SCREENSHOT_DIR is not set";
    TUntrustedEndpoint untrusted;
    window_->SetOuterSize(900, 560);
    ShowAndThen(QStringLiteral("https://127.0.0.1:%1/organizations/adminconsent").arg(untrusted.Port()), [&] {
        EXPECT_FALSE(WaitForTheFailureNotice(*dialog_, *view_).texts.isEmpty());
        // The notice's labels wrap once their layout has run.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(dialog_->grab().save(folder + QStringLiteral("/screenshot-certificate-notice.png")));
    });
}

TEST_F(BrowserWindow, AWarmedUpWindowWaitsOnTheBlankPageAndIsTheNextOneHandedOut) {
    const std::vector<QDialog*> before = BrowserDialogs();
    LoadBrowserWindowFactory().WarmUp();
    LoadBrowserWindowFactory().WarmUp(); // a second call while warming makes no second window
    EXPECT_EQ(BrowserDialogs().size(), before.size()) << "the warm-up ran before the event loop did";
    QDialog* warm = nullptr;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            for (QDialog* dialog : BrowserDialogs())
                if (std::find(before.begin(), before.end(), dialog) == before.end())
                    warm = dialog;
            return warm && warm->findChild<QWebEngineView*>()->url() == kBlank;
        },
        kWarmUpTimeoutMs));
    QTest::qWait(100); // any further step would show as a second window
    EXPECT_EQ(BrowserDialogs().size(), before.size() + 1);
    EXPECT_FALSE(warm->isVisible());

    TakeNextWindow();
    EXPECT_EQ(dialog_, warm);
    NavigateAndThen(kPage, [this] { window_->CloseBrowser(); });
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
}

TEST_F(BrowserWindow, AWindowAskedForDuringTheWarmUpEndsIt) {
    LoadBrowserWindowFactory().WarmUp();
    TakeNextWindow(); // the click came before the event loop ran a step
    const size_t taken = BrowserDialogs().size();
    QTest::qWait(500);
    EXPECT_EQ(BrowserDialogs().size(), taken) << "the warm-up went on after the window was taken";
    NavigateAndThen(kPage, [this] { window_->CloseBrowser(); });
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
}

// The web engine would end the whole process; the warm-up must not start it, and the window asked
// for afterwards still gets the clear error.
TEST_F(BrowserWindow, AsRootWithTheSandboxOnTheWarmUpEndsQuietly) {
    if (!IsSuperUser())
        GTEST_SKIP() << "needs root";
    const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const size_t before = BrowserDialogs().size();
    LoadBrowserWindowFactory().WarmUp();
    QTest::qWait(500);
    EXPECT_EQ(BrowserDialogs().size(), before);
    EXPECT_THROW((void)LoadBrowserWindowFactory().CreateBrowserWindow(), std::runtime_error);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
}

} // namespace
} // namespace orma::test

#include "BrowserWindowTest.moc"
