// Time from sending a consent redirect to the tenant ID in the program's field: the real main window
// with its authenticator and listener (only the browser window is a stand-in, which sends the redirect
// as a browser would), alone and with 10 000 connections held against the listener on 127.0.0.1 by a
// process of their own (orma-loopback-client): idle, trickling or malformed, of this user or of the user
// nobody. Each iteration is a sign-in of its own (a state answers once); the redirect goes to ::1 and to
// 127.0.0.1 in turn, each address with its own figures.
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "app/ModuleOrder.h"
#include "orma/auth/ov_SignInWindow.Interface.h"
#include "orma/platform/StartupSequence.h"
#include "tools/loopback/LoopbackClients.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace orma {
namespace {

using Clock = std::chrono::steady_clock;
using loopback::TClientProcess;

constexpr int kHeld = 10000;
constexpr int kSamplesPerAddress = 200;
const char* const kAddresses[] = {"::1", "127.0.0.1"};

// A window that, while shown, runs the iteration with the sign-in's address.
class TIterationWindow : public IBrowserWindow {
public:
    explicit TIterationWindow(std::function<void(const QString&)>& whileShown) : whileShown_(whileShown) {}
    void Navigate(const QString& URL) override { whileShown_(URL); }
    void CloseBrowser() override {}
    void SetCaption(const QString&) override {}
    void SetOuterSize(int, int) override {}
    void SetStartAddressMaker(TStartAddressMaker) override {}

private:
    std::function<void(const QString&)>& whileShown_;
};

class TIterationFactory : public IBrowserWindowFactory {
public:
    std::unique_ptr<IBrowserWindow> CreateBrowserWindow() override {
        return std::make_unique<TIterationWindow>(whileShown);
    }
    std::function<void(const QString&)> whileShown = [](const QString&) {};
};

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The flood of a benchmark: none, or kHeld connections of a kind from a process of a user.
struct TFlood {
    const char* kind = nullptr; // idle, trickle or malformed; none when null
    TClientProcess::TUser user = TClientProcess::TUser::Own;
};

void BM_RedirectToField(benchmark::State& state, TFlood flood) {
    const auto form = TForm55::Create();
    TIterationFactory factory;
    auto* auth = form->Auth();
    const std::uint16_t port = loopback::FreePort();
    auth->SetDefaultPort(port);
    auth->SetBrowserWindowFactory(&factory);
    auth->Authenticate(); // starts the listener
    std::unique_ptr<TClientProcess> held;
    if (flood.kind) {
        if (flood.user == TClientProcess::TUser::Nobody)
            if (const QString why = loopback::WhyNoOtherUser(); !why.isEmpty())
                return state.SkipWithError(why.toStdString().c_str());
        held = std::make_unique<TClientProcess>(
            flood.user,
            QStringList{"hold", "127.0.0.1", QString::number(port), QString::number(kHeld), flood.kind});
        if (!held->WaitUntilReady(std::chrono::minutes(2)))
            return state.SkipWithError("the held connections did not all connect");
    }
    bool shown = false;
    QObject::connect(form->Edit1, &QLineEdit::textChanged, [&shown] { shown = true; });
    std::vector<double> fromSend[2];
    int iteration = 0;
    Clock::time_point sent;
    factory.whileShown = [&](const QString& url) {
        const QString answerState =
            QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded);
        // One pass of arg: the state's own "%3D" must not be taken for a placeholder.
        const QByteArray request =
            QStringLiteral("GET /?admin_consent=True&tenant=00000000-0000-4000-8000-%1&state=%2 HTTP/1.1\r\n"
                           "Host: localhost:%3\r\nConnection: close\r\n\r\n")
                .arg(QStringLiteral("%1").arg(iteration, 12, 10, QLatin1Char('0')), answerState,
                     QString::number(port))
                .toLatin1();
        shown = false;
        sent = Clock::now();
        const std::string address = kAddresses[iteration % 2];
        std::thread sender([&] { benchmark::DoNotOptimize(loopback::RawExchange(port, request, address)); });
        while (!shown)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        fromSend[iteration % 2].push_back(Milliseconds(Clock::now() - sent));
        sender.join();
    };
    for (auto _ : state) {
        auth->Authenticate();
        ++iteration;
    }
    for (int address = 0; address < 2; ++address) {
        const std::string name = address == 0 ? "ipv6" : "ipv4";
        state.counters[name + "_median_ms"] = Percentile(fromSend[address], 0.5);
        state.counters[name + "_p99_ms"] = Percentile(fromSend[address], 0.99);
        state.counters[name + "_max_ms"] = Percentile(fromSend[address], 1.0);
        state.counters[name + "_samples"] = static_cast<double>(fromSend[address].size());
    }
    if (held) {
        const QStringList seen = held->Finish();
        for (const QString& line : seen)
            if (line.startsWith(QLatin1String("ended ")))
                state.counters["held_connections_ended"] = line.mid(6).toDouble();
    }
}

void RegisterAll() {
    const auto add = [](const std::string& name, TFlood flood) {
        benchmark::RegisterBenchmark(("RedirectToField/" + name).c_str(), BM_RedirectToField, flood)
            ->Iterations(2 * kSamplesPerAddress)
            ->Unit(benchmark::kMillisecond);
    };
    add("alone", {});
    for (const char* kind : {"idle", "trickle", "malformed"}) {
        add(std::string(kind) + "/own", {kind, TClientProcess::TUser::Own});
        add(std::string(kind) + "/nobody", {kind, TClientProcess::TUser::Nobody});
    }
}

} // namespace
} // namespace orma

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    orma::TStartupSequence startup(argc, argv, orma::ProgramModules());
    orma::RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
