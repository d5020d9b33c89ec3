// The redirect listener against floods of connections held by a process of their own, of this user or
// of another one (the user nobody, through setpriv). Apart from the tests of the listener's own threads,
// since ThreadSanitizer allows no process to be started once threads run.
#include "tests/auth/ListenerBoundsFixture.h"

#include <gtest/gtest.h>

namespace orma::test {
namespace {

using loopback::TClientProcess;
using TUser = TClientProcess::TUser;

// Connections held against the listener by a process of their own, of this user or of another one.
struct TFlood {
    const char* name;
    TUser user;
    const char* kind; // idle, trickle or malformed
    int count;
};

class ListenerFlood : public ListenerBounds, public ::testing::WithParamInterface<TFlood> {
protected:
    // The flood on 127.0.0.1, all its connections made once.
    std::unique_ptr<TClientProcess> Flood() {
        const TFlood& flood = GetParam();
        auto clients = std::make_unique<TClientProcess>(
            flood.user, QStringList{"hold", "127.0.0.1", QString::number(port_), QString::number(flood.count),
                                    flood.kind});
        EXPECT_TRUE(clients->WaitUntilReady());
        return clients;
    }
};

// Refused connections drain outside the cap; idle and trickling ones are displaced, the oldest idle
// first, from 127.0.0.1, which holds the most slots; another user's have slots of their own. Through each
// kind of flood a redirect gets through on either address. Behind another user's flood so does a client
// that waits before sending (the 10 ms lost 17 of 20 requests; 50 ms is far beyond that); the
// same user's processes, which may do anything this program may, can still crowd such a client out.
TEST_P(ListenerFlood, AValidRedirectGetsThroughOnEitherAddress) {
    if (GetParam().user == TUser::Nobody)
        if (const QString why = loopback::WhyNoOtherUser(); !why.isEmpty())
            GTEST_SKIP() << "no client of another user: " << why.toStdString();
    const std::unique_ptr<TClientProcess> flood = Flood();
    ASSERT_NE(flood, nullptr);
    int tenant = 0;
    for (const char* address : {"::1", "127.0.0.1"}) {
        EXPECT_TRUE(RedirectHandled(++tenant, kFloodRedirectLimit, address)) << address;
        if (GetParam().user == TUser::Nobody) {
            EXPECT_TRUE(RedirectHandled(++tenant, kFloodRedirectLimit, address, 50ms))
                << address << " waiting";
        }
    }
    const QStringList seen = flood->Finish();
    EXPECT_TRUE(seen.contains(QStringLiteral("joined %1").arg(GetParam().count)))
        << seen.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListenerFlood,
                         ::testing::Values(TFlood{"malformed of this user", TUser::Own, "malformed", 1000},
                                           TFlood{"malformed of another user", TUser::Nobody, "malformed",
                                                  1000},
                                           TFlood{"idle of another user", TUser::Nobody, "idle", 1000},
                                           TFlood{"idle of this user", TUser::Own, "idle", 1000},
                                           TFlood{"trickling of this user", TUser::Own, "trickle", 1000}),
                         test::TRowName());

// 127.0.0.1 and ::1 share the cap: while a thousand connections of this user trickle on 127.0.0.1, a
// browser's thirty on ::1 (which send a moment after connecting) are displaced by none of them.
TEST_F(ListenerBounds, ClientsOnTheIPv6LoopbackAreAllAnsweredWhileThousandsTrickleOnIPv4) {
    TClientProcess flood(TUser::Own, {"hold", "127.0.0.1", QString::number(port_), "1000", "trickle"});
    ASSERT_TRUE(flood.WaitUntilReady());
    const std::vector<THttpAnswer> answers = Burst(port_, 30, 10s, "::1", 50ms);
    EXPECT_EQ(
        std::count_if(answers.begin(), answers.end(), [](const THttpAnswer& a) { return a.status == 200; }),
        30);
}

} // namespace
} // namespace orma::test
