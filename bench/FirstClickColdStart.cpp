// The web view's cold start on the first click: from the click on the sign-in button to the browser
// window shown, and to the consent page loaded (the identity-platform simulator on loopback). The web
// engine is not linked here, so the first click pays for loading it, as in the program.
// Run it a few times (bench/first-click.sh); each run is a new process and so a cold start.
#include "app/BuildSettings.h"
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "app/ModuleOrder.h"
#include "app/SignInButton.h"
#include "platform/StartupSequence.h"
#include "tools/simulator/IdentityPlatformSimulator.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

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
    QTimer::singleShot(500, [&] {
        poll.start();
        clock.start();
        form55->JvBitmapButton1->click();
        std::printf("first click: browser window shown after %lld ms, consent page loaded after %lld ms\n",
                    static_cast<long long>(shownMs), static_cast<long long>(loadedMs));
        QApplication::quit();
    });
    return sequence.Application().exec();
}
