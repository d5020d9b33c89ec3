// The redirect listener against hostile local clients on raw sockets: slow, huge, many at once, or
// arriving when resources fail. Through all of them a valid consent redirect is still handled.
#include "orma/auth/ov_Microsoft365_OAuth.h"
#include "orma/platform/HttpServer.h"
#include "tests/auth/AuthTestSupport.h"

#include <gtest/gtest.h>

namespace orma::test {
namespace {

using namespace std::chrono_literals;

constexpr long long MiB = 1024 * 1024;
// What each check below may take before the test fails instead of waiting on.
constexpr auto RedirectLimit = 2s;
constexpr auto DestructionLimit = 1500ms;
// A connection whose SYN the listener's queue dropped is retried after the system's initial 1 s.
constexpr auto BeforeFirstSynRetry = 900ms;

class ListenerBounds : public ::testing::Test {
protected:
    void SetUp() override {
        auth_->SetDefaultPort(port_);
        auth_->SetAuthorizationEndpoint(QStringLiteral("https://login.example.test/{tenant}/adminconsent"));
        auth_->SetClientID(QStringLiteral("client-1"));
        auth_->SetBrowserWindowFactory(&factory_);
        auth_->OnTenantChanged = [this](QObject*, const QString& tenant) { tenants_ << tenant; };
        // The user closes the window at once; the listener stays on with the attempt's state.
        auth_->Authenticate();
        const QString url = log_.urls.last();
        state_ = url.mid(url.indexOf(QStringLiteral("&state=")) + 7).toStdString();
    }

    // A valid consent redirect from another thread: answered 200 and its tenant event raised on this
    // thread, within limit.
    [[nodiscard]] bool RedirectHandled(const std::string& tenant) {
        std::atomic<int> status{0};
        std::thread client([&] {
            status = Send("GET", port_, "/?admin_consent=True&tenant=" + tenant + "&state=" + state_).status;
        });
        const bool handled = WaitFor(
            [&] { return status != 0 && tenants_.contains(QString::fromStdString(tenant)); }, RedirectLimit);
        client.join();
        return handled && status == 200;
    }

    std::uint16_t port_ = FreePort();
    TBrowserLog log_;
    TRecordingBrowserFactory factory_{log_};
    std::unique_ptr<Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator> auth_ =
        std::make_unique<Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator>();
    std::string state_;
    QStringList tenants_;
};

TEST_F(ListenerBounds, TricklingClientsPinNoThreadsAndARedirectStillGetsThrough) {
    const std::optional<int> threadsBefore = ThreadCount();
    TTricklingClients tricklers(port_, 300);
    ASSERT_TRUE(WaitFor([&] { return tricklers.Joined() == 300; }, 10s)) << tricklers.Joined();

    EXPECT_TRUE(RedirectHandled("T1"));
    if (threadsBefore) {
        // The tricklers' own thread and a few more, not one per connection.
        EXPECT_LE(*ThreadCount() - *threadsBefore, 3);
    }
    // Slow clients are closed (deadline, or room for another) and connect again.
    EXPECT_TRUE(WaitFor([&] { return tricklers.Ended() > 0; }, 10s));
    EXPECT_TRUE(RedirectHandled("T2"));
}

TEST_F(ListenerBounds, DestroyingTheAuthenticatorWhileClientsTrickleReturns) {
    TTricklingClients tricklers(port_, 3);
    ASSERT_TRUE(WaitFor([&] { return tricklers.Connected() == 3; }, 10s));
    // Let the listener take them in and read their first bytes.
    static_cast<void>(WaitFor([] { return false; }, 300ms));

    std::atomic<bool> returned{false};
    std::atomic<bool> hung{false};
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + DestructionLimit;
        while (!returned && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        if (!returned) {
            // A destruction that waits for the clients ends when they stop; the test then fails.
            hung = true;
            tricklers.Stop();
        }
    });
    auth_.reset();
    returned = true;
    watchdog.join();
    EXPECT_FALSE(hung) << "destroying the authenticator waited for the trickling clients";

    // The port is free for the next listener at once.
    auth_ = std::make_unique<Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator>();
    SetUp();
    EXPECT_TRUE(RedirectHandled("T3"));
}

struct TOversizedRequest {
    const char* name;
    std::string head;
    std::string filler; // sent repeatedly after head
    std::size_t repeats;
    std::string tail;
    int status;
};

const std::string Chunk64KiB = "10000\r\n" + std::string(0x10000, 'c') + "\r\n";
const std::string Field = "X-Filler: " + std::string(52, 'f') + "\r\n";
constexpr std::size_t TwentyMiBOf64KiB = 320;

const std::vector<TOversizedRequest> OversizedRequests = {
    {"header section of 20 MB", "GET /?a HTTP/1.1\r\nHost: x\r\n", Field, 20 * MiB / Field.size(), "\r\n",
     431},
    {"chunked body of 20 MB", "POST /?a HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
     Chunk64KiB, TwentyMiBOf64KiB, "0\r\n\r\n", 413},
    {"body of 20 MB with its length", "POST /?a HTTP/1.1\r\nHost: x\r\nContent-Length: 20971520\r\n\r\n",
     std::string(0x10000, 'b'), TwentyMiBOf64KiB, "", 413},
    {"target of 20 MB", "GET /?", std::string(0x10000, 'a'), TwentyMiBOf64KiB, " HTTP/1.1\r\n\r\n", 414},
};

class ListenerOversized : public ListenerBounds, public ::testing::WithParamInterface<TOversizedRequest> {};

TEST_P(ListenerOversized, IsRefusedWithoutGrowingMemory) {
    const TOversizedRequest& request = GetParam();
    TResidentMemoryPeak memory;
    const THttpAnswer answer =
        StreamedRequest(port_, request.head, request.filler, request.repeats, request.tail, 30s);
    EXPECT_EQ(answer.status, request.status);
    EXPECT_EQ(answer.header("Cache-Control"), "no-store");
    if (const auto growth = memory.Growth()) {
        EXPECT_LT(*growth, 20 * MiB);
    }
    EXPECT_TRUE(RedirectHandled("T1"));
}

INSTANTIATE_TEST_SUITE_P(Table, ListenerOversized, ::testing::ValuesIn(OversizedRequests), test::TRowName());

TEST_F(ListenerBounds, BurstBeyondTheCapIsAnsweredBeforeASynRetry) {
    const std::vector<THttpAnswer> answers = Burst(port_, 64, BeforeFirstSynRetry);
    EXPECT_EQ(
        std::count_if(answers.begin(), answers.end(), [](const THttpAnswer& a) { return a.status == 200; }),
        64);
    EXPECT_TRUE(RedirectHandled("T1"));
}

TEST_F(ListenerBounds, ResourceFailureForOneConnectionDropsOnlyThatOne) {
    THttpServer::FailNextConnectionSetups(1);
    EXPECT_EQ(Send("GET", port_, "/?first=1").status, -1);
    EXPECT_TRUE(RedirectHandled("T1"));
    EXPECT_EQ(Send("GET", port_, "/?third=1").status, 200);
}

} // namespace
} // namespace orma::test
