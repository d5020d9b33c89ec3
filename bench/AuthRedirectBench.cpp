// Time from a consent redirect's arrival at the listener to the tenant event on the GUI thread, and
// from its send, with no, 300 and 4 000 trickling connections held against the listener. Each
// iteration is a sign-in of its own: a state answers once.
#include "orma/auth/ov_Microsoft365_OAuth.h"
#include "orma/auth/ov_SignInWindow.Interface.h"
#include "orma/platform/StartupSequence.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackClients.h"

#include <QCoreApplication>
#include <QEventLoop>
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

// A window that, while shown, runs the iteration with the sign-in's address until the redirect closes it.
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

// Notes when a request reaches the listener's handler, then handles it as the program does.
class TStampingAuthenticator : public Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator {
public:
    ~TStampingAuthenticator() override { StopListener(); }
    std::atomic<Clock::time_point> arrival;

protected:
    void HandleRedirectRequest(const TRedirectRequestInfo& ARequestInfo,
                               TRedirectResponseInfo& AResponseInfo) override {
        arrival = Clock::now();
        Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::HandleRedirectRequest(ARequestInfo,
                                                                                    AResponseInfo);
    }
};

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

double Microseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// state.range(0): trickling connections held while the redirects arrive.
void BM_RedirectToTenantEvent(benchmark::State& state) {
    TIterationFactory factory;
    TStampingAuthenticator auth;
    const std::uint16_t port = loopback::FreePort();
    auth.SetDefaultPort(port);
    auth.SetBrowserWindowFactory(&factory);
    auth.SetAuthorizationEndpoint(QStringLiteral("https://login.example.test/{tenant}/adminconsent"));
    auth.SetClientID(QStringLiteral("client"));
    auth.Authenticate(); // starts the listener

    Clock::time_point eventTime;
    bool fired = false;
    auth.OnTenantChanged = [&](QObject*, const QString&) {
        eventTime = Clock::now();
        fired = true;
    };
    std::unique_ptr<loopback::TTricklingClients> tricklers;
    if (const int count = static_cast<int>(state.range(0)); count > 0) {
        tricklers = std::make_unique<loopback::TTricklingClients>(port, count, std::chrono::seconds(1));
        if (!test::WaitFor([&] { return tricklers->Joined() == count; }, std::chrono::seconds(60)))
            state.SkipWithError("the trickling clients did not connect");
    }
    std::vector<double> fromArrival;
    std::vector<double> fromSend;
    Clock::time_point sent;
    factory.whileShown = [&](const QString& url) {
        const QString state =
            QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded);
        const QByteArray request = QStringLiteral("GET /?admin_consent=True&tenant=5e6f7a8b-9c0d-4e1f-a2b3-"
                                                  "c4d5e6f7a8b9&state=%1 HTTP/1.1\r\nHost: localhost:%2\r\n"
                                                  "Connection: close\r\n\r\n")
                                       .arg(state)
                                       .arg(port)
                                       .toLatin1();
        fired = false;
        sent = Clock::now();
        std::thread sender([&] { benchmark::DoNotOptimize(loopback::RawExchange(port, request)); });
        while (!fired)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        sender.join();
    };
    for (auto _ : state) {
        auth.Authenticate();
        fromArrival.push_back(Microseconds(eventTime - auth.arrival.load()));
        fromSend.push_back(Microseconds(eventTime - sent));
    }
    state.counters["arrival_to_event_median_us"] = Percentile(fromArrival, 0.5);
    state.counters["arrival_to_event_p99_us"] = Percentile(fromArrival, 0.99);
    state.counters["send_to_event_median_us"] = Percentile(fromSend, 0.5);
    state.counters["send_to_event_p99_us"] = Percentile(fromSend, 0.99);
    if (tricklers)
        state.counters["trickling_connections_ended"] = tricklers->Ended();
}
BENCHMARK(BM_RedirectToTenantEvent)->Arg(0)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedirectToTenantEvent)->Arg(300)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedirectToTenantEvent)->Arg(4000)->Iterations(20)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orma

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    orma::TStartupSequence startup(argc, argv, {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
