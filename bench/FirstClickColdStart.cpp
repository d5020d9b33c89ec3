// The first click on the sign-in button: from the click to the browser window shown, and to the
// consent page loaded (the identity-platform simulator on loopback). The program warms the web engine
// up once the user shows intent, and so does this. The first argument says how the click comes:
//   warm        the warm-up starts 100 ms after show, and the click comes 1.5 s after show (the
//               warm-up done: the figure of a program that warms up at start);
//   touch [MS]  1 s after show the pointer moves into the window (the real pointer of the display, so
//               the window gets the system's enter event), and MS ms later (default 300) it is on the
//               button and clicks;
//   cold        the click at once, before any warm-up.
// It prints when the warm-up was done (a hidden browser window waiting on the blank page). The web
// engine is not linked here, so the plugin loads it, as in the program. Run it a few times
// (bench/first-click.sh); each run is a new process and so a cold start.
#include "app/BuildSettings.h"
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "app/ModuleOrder.h"
#include "app/SignInButton.h"
#include "bench/WarmWindow.h"
#include "orma/platform/StartupSequence.h"
#include "tools/simulator/IdentityPlatformSimulator.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWarmUpAfterShowMs = 100;
constexpr int kWarmClickAfterShowMs = 1500;
constexpr int kTouchAfterShowMs = 1000;
constexpr int kDefaultMoveMs = 300;

QWidget* WebView(QDialog* browser) {
    for (QWidget* child : browser->findChildren<QWidget*>())
        if (child->inherits("QWebEngineView"))
            return child;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    orma::TStartupSequence sequence(argc, argv, orma::ProgramModules());
    orma::TSimulatorSettings settings;
    // The simulator listens where the demo build's consent endpoint points.
    settings.port = static_cast<std::uint16_t>(QUrl(orma::BuildSettings::ConsentEndpoint()).port());
    orma::TIdentityPlatformSimulator simulator(settings);
    simulator.Start();
    auto form55 = orma::TForm55::Create();
    form55->show();
    form55->WarmUpSignInOnIntent();

    const char* mode = argc > 1 ? argv[1] : "warm";
    int clickAfterMs = 0;
    if (std::strcmp(mode, "warm") == 0) {
        QTimer::singleShot(kWarmUpAfterShowMs, form55.get(), &orma::TForm55::WarmUpSignIn);
        clickAfterMs = kWarmClickAfterShowMs;
    } else if (std::strcmp(mode, "touch") == 0) {
        const int moveMs = argc > 2 ? std::atoi(argv[2]) : kDefaultMoveMs;
        QTimer::singleShot(kTouchAfterShowMs, [&] { QCursor::setPos(form55->mapToGlobal(QPoint(10, 10))); });
        clickAfterMs = kTouchAfterShowMs + moveMs;
    } else if (std::strcmp(mode, "cold") != 0) {
        std::fprintf(stderr, "usage: %s warm | touch [MS] | cold\n", argv[0]);
        return 2;
    }
    QElapsedTimer sinceShow;
    sinceShow.start();
    qint64 warmMs = -1;
    // The longest time the event loop could not answer (input would have waited as long), from the
    // first paint on: the warm-up's steps.
    qint64 lastTickMs = -1, longestPauseMs = 0;
    QTimer warmPoll;
    warmPoll.setInterval(1);
    QObject::connect(&warmPoll, &QTimer::timeout, [&] {
        const qint64 now = sinceShow.elapsed();
        if (lastTickMs >= 0 && form55->windowHandle()->isExposed())
            longestPauseMs = std::max(longestPauseMs, now - lastTickMs);
        lastTickMs = now;
        if (warmMs < 0 && orma::bench::WarmWindowWaits())
            warmMs = now;
    });
    warmPoll.start();

    QElapsedTimer clock;
    qint64 shownMs = -1, loadedMs = -1;
    // Polls from inside the browser window's modal loop.
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* browser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!browser || shownMs >= 0)
            return;
        shownMs = clock.elapsed();
        QObject::connect(WebView(browser), SIGNAL(loadFinished(bool)), browser, SLOT(reject()));
        QObject::connect(browser, &QDialog::rejected, [&] { loadedMs = clock.elapsed(); });
    });
    QTimer::singleShot(clickAfterMs, [&] {
        warmPoll.stop();
        poll.start();
        clock.start();
        if (std::strcmp(mode, "touch") == 0)
            QCursor::setPos(form55->JvBitmapButton1->mapToGlobal(form55->JvBitmapButton1->rect().center()));
        form55->JvBitmapButton1->click();
        std::printf("first click: browser window shown after %lld ms, consent page loaded after %lld ms"
                    " (web engine warm %lld ms after show, longest pause of the event loop %lld ms,"
                    " click %d ms after show)\n",
                    static_cast<long long>(shownMs), static_cast<long long>(loadedMs),
                    static_cast<long long>(warmMs), static_cast<long long>(longestPauseMs), clickAfterMs);
        QApplication::quit();
    });
    return sequence.Application().exec();
}
