#include "tests/e2e/ProgramDriver.h"

#include "app/SignInButton.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QDialog>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

namespace orma::test {
namespace {

constexpr int kPageTimeoutMs = 60000;
constexpr int kSignInTimeoutMs = 90000;

std::uint16_t FreePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QVariant Evaluate(QWebEngineView* view, const QString& script) {
    std::optional<QVariant> result;
    view->page()->runJavaScript(script, [&result](const QVariant& value) { result = value; });
    if (!test::WaitFor([&] { return result.has_value(); }, kPageTimeoutMs))
        return {};
    return *result;
}

// Button texts carry their mnemonic marker, so "&Abbrechen" has to match "Abbrechen". Hidden
// buttons are passed over.
QPushButton* VisibleButton(QDialog* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isVisible() && button->text().remove(QLatin1Char('&')) == text)
            return button;
    return nullptr;
}

} // namespace

QDialog* ActiveModalDialog() {
    return qobject_cast<QDialog*>(QApplication::activeModalWidget());
}

std::optional<QPoint> ElementCentre(QWebEngineView* view, const QString& id) {
    const QString script =
        QStringLiteral("(function () { const e = document.getElementById('%1');"
                       " if (!e) return ''; const r = e.getBoundingClientRect();"
                       " return JSON.stringify({x: r.x + r.width / 2, y: r.y + r.height / 2}); })()")
            .arg(id);
    std::optional<QPoint> centre;
    // An element that never appears leaves centre empty, which the caller checks.
    (void)test::WaitFor(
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

// Looks once without waiting, so the result is null while the button is not visible.
QPushButton* SystemBrowserButton(QDialog* window) {
    return VisibleButton(window, QStringLiteral("Im Standardbrowser anmelden"));
}

QPushButton* WaitingCancelButton(QDialog* window) {
    // The sign-in page has a cancel button of its own; the wait is the page that offers to open the
    // browser again. A window that never shows its wait gives nothing, which the caller checks.
    if (!test::WaitFor([&] { return VisibleButton(window, QStringLiteral("Browser erneut öffnen")); },
                       kPageTimeoutMs))
        return nullptr;
    return VisibleButton(window, QStringLiteral("Abbrechen"));
}

QImage Screenshot(QWidget* window) {
    QTest::qWait(500); // a web view paints its page asynchronously
    return window->grab().toImage();
}

QImage ScreenshotOfPage(const QString& html) {
    QWebEngineView view;
    view.resize(800, 420);
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&loaded] { loaded = true; });
    view.setHtml(html, QUrl(QStringLiteral("http://localhost/")));
    view.show();
    (void)test::WaitFor([&] { return loaded; }, kPageTimeoutMs);
    return Screenshot(&view);
}

// The order matters: the simulator needs the listener port for its redirect address, and the form
// needs the address of the started simulator.
void TProgramDriver::SetUp() {
    ShownErrors().clear();
    standIn.ForgetReceivedPage();
    const std::uint16_t listenerPort = FreePort();
    TSimulatorSettings settings;
    settings.port = 0;
    settings.redirectAddress = "http://localhost:" + std::to_string(listenerPort) + "/";
    settings.tenant = kTenant.toStdString();
    simulator = std::make_unique<TIdentityPlatformSimulator>(settings);
    simulator->Start();

    form = TForm55::Create();
    form->Auth()->SetDefaultPort(listenerPort);
    form->Auth()->SetAuthorizationEndpoint(QString::fromStdString(simulator->BaseAddress()) +
                                           QStringLiteral("/{tenant}/adminconsent"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

void TProgramDriver::TearDown() {
    // The form goes first, while the simulator it talks to still exists.
    form.reset();
    simulator.reset();
}

bool ClickSignIn(TForm55& form, const std::function<void(QDialog*)>& whileOpen, TSignInBy by) {
    bool windowSeen = false;
    // Armed before the click: a sign-in that never finishes must not leave the test waiting in the
    // modal loop, however long the window takes to appear.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QDialog* window = ActiveModalDialog()) {
            ADD_FAILURE() << "the sign-in window stayed open";
            window->close();
        }
    });
    watchdog.start(kSignInTimeoutMs);
    // Polls from whatever loop runs, the window's modal one included, so that it also finds a window
    // that opens after the click has returned (the mnemonic presses the button a moment later).
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QDialog* window = ActiveModalDialog();
        if (!window)
            return;
        poll.stop();
        windowSeen = true;
        if (whileOpen)
            whileOpen(window);
    });
    poll.start(20);
    if (by == TSignInBy::Mouse) {
        const QPoint centre = form.JvBitmapButton1->mapTo(&form, form.JvBitmapButton1->rect().center());
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, centre);
        return windowSeen;
    }
    QTest::keyClick(form.windowHandle(), Qt::Key_B, Qt::AltModifier);
    // Until the window has come and gone again.
    (void)test::WaitFor([&] { return windowSeen && ActiveModalDialog() == nullptr; }, kSignInTimeoutMs);
    return windowSeen;
}

void TProgramDriver::ClickSignIn(const std::function<void(QDialog*)>& whileOpen) {
    // The qualification is needed: inside the class the plain name finds this method and hides the
    // free function.
    browserSeen = test::ClickSignIn(*form, whileOpen);
}

} // namespace orma::test
