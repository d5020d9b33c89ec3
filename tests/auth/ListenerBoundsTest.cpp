// The redirect listener against hostile local clients on raw sockets: slow, huge, many at once, or
// arriving when resources fail. Through all of them a valid consent redirect is still handled.
#include "orma/platform/HttpServer.h"
#include "tests/auth/ListenerBoundsFixture.h"

#include <gtest/gtest.h>

namespace orma::test {
namespace {

using namespace std::chrono_literals;

constexpr long long kMiB = 1024 * 1024;
constexpr auto kDestructionLimit = 1500ms;
// A connection whose SYN the listener's queue dropped is retried after the system's initial 1 s.
constexpr auto kBeforeFirstSynRetry = 900ms;

TEST_F(ListenerBounds, TricklingClientsPinNoThreadsAndARedirectStillGetsThrough) {
    const std::optional<int> threadsBefore = ThreadCount();
    THeldConnections tricklers(port_, 300);
    ASSERT_TRUE(WaitFor([&] { return tricklers.Joined() == 300; }, 10s)) << tricklers.Joined();

    EXPECT_TRUE(RedirectHandled(1));
    if (threadsBefore) {
        // The tricklers' own thread and a few more, not one per connection.
        EXPECT_LE(*ThreadCount() - *threadsBefore, 3);
    }
    // Slow clients are closed (deadline, or room for another) and connect again.
    EXPECT_TRUE(WaitFor([&] { return tricklers.Ended() > 0; }, 10s));
    EXPECT_TRUE(RedirectHandled(2));
}

// The flood seen in practice: thousands of connections trickling a byte a second. At the cap each
// newly accepted connection displaces the oldest one still being read, so the valid redirect waits
// only for the queue ahead of it to be taken in, not for evictions one by one.
TEST_F(ListenerBounds, AValidRedirectGetsThroughFourThousandTricklingConnections) {
    constexpr int kFlood = 4000;
    const std::optional<int> threadsBefore = ThreadCount();
    TResidentMemoryPeak memory;
    THeldConnections tricklers(port_, kFlood, THeldConnections::TKind::Trickle, 1s);
    ASSERT_TRUE(WaitFor([&] { return tricklers.Joined() == kFlood; }, 60s)) << tricklers.Joined();
    EXPECT_TRUE(RedirectHandled(4, kFloodRedirectLimit));
    if (threadsBefore) {
        EXPECT_LE(*ThreadCount() - *threadsBefore, 3);
    }
    if (const auto growth = memory.Growth()) {
        EXPECT_LT(*growth, 64 * kMiB);
    }
}

TEST_F(ListenerBounds, DestroyingTheAuthenticatorWhileClientsTrickleReturns) {
    THeldConnections tricklers(port_, 3);
    ASSERT_TRUE(WaitFor([&] { return tricklers.Connected() == 3; }, 10s));
    // Until the clients have written two bytes each (the second one interval after the first), so
    // that the listener holds three requests it has begun to read.
    ASSERT_TRUE(WaitFor([&] { return tricklers.Sent() >= 2 * 3; }, 10s));

    std::atomic<bool> returned{false};
    std::atomic<bool> hung{false};
    std::thread watchdog([&] {
        if (!WaitFor([&] { return returned.load(); }, kDestructionLimit)) {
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
    EXPECT_TRUE(RedirectHandled(3));
}

struct TOversizedRequest {
    const char* name;
    std::string head;
    std::string filler; // sent repeatedly after head
    std::size_t repeats;
    std::string tail;
    int status;
};

const std::string kChunk64KiB = "10000\r\n" + std::string(0x10000, 'c') + "\r\n";
const std::string kField = "X-Filler: " + std::string(52, 'f') + "\r\n";
constexpr std::size_t kTwentyMiBOf64KiB = 320;

const std::vector<TOversizedRequest> kOversizedRequests = {
    {"header section of 20 MB", "GET /?a HTTP/1.1\r\nHost: x\r\n", kField, 20 * kMiB / kField.size(), "\r\n",
     431},
    {"chunked body of 20 MB", "POST /?a HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
     kChunk64KiB, kTwentyMiBOf64KiB, "0\r\n\r\n", 413},
    {"body of 20 MB with its length", "POST /?a HTTP/1.1\r\nHost: x\r\nContent-Length: 20971520\r\n\r\n",
     std::string(0x10000, 'b'), kTwentyMiBOf64KiB, "", 413},
    {"target of 20 MB", "GET /?", std::string(0x10000, 'a'), kTwentyMiBOf64KiB, " HTTP/1.1\r\n\r\n", 414},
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
        EXPECT_LT(*growth, 20 * kMiB);
    }
    EXPECT_TRUE(RedirectHandled(1));
}

INSTANTIATE_TEST_SUITE_P(Table, ListenerOversized, ::testing::ValuesIn(kOversizedRequests), test::TRowName());

TEST_F(ListenerBounds, BurstBeyondTheCapIsAnsweredBeforeASynRetry) {
    const std::vector<THttpAnswer> answers = Burst(port_, 64, kBeforeFirstSynRetry);
    EXPECT_EQ(
        std::count_if(answers.begin(), answers.end(), [](const THttpAnswer& a) { return a.status == 200; }),
        64);
    EXPECT_TRUE(RedirectHandled(1));
}

TEST_F(ListenerBounds, ResourceFailureForOneConnectionDropsOnlyThatOne) {
    THttpServer::FailNextConnectionSetups(1);
    EXPECT_EQ(Send("GET", port_, "/?first=1").status, -1);
    EXPECT_TRUE(RedirectHandled(1));
    EXPECT_EQ(Send("GET", port_, "/?third=1").status, 200);
}

} // namespace
} // namespace orma::test
