// Only the user's own processes answer the sign-in: a real listener on loopback, requests from another
// user's process (the user nobody, through setpriv) and from another process of this user.
#include "tests/auth/ConsentFixture.h"

#include <QSet>
#include <QUrl>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace orma::test {
namespace {

using loopback::RunClient;
using loopback::TClientProcess;
using TUser = TClientProcess::TUser;

const std::string kDefaultPage = "<HTML><BODY><B>200 OK</B></BODY></HTML>";
const QString kTenant = QStringLiteral("0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0");
const QString kForeignTenant = QStringLiteral("66666666-6666-4666-8666-666666666666");

class ListenerPeers : public TConsentFixture {
protected:
    static void NeedOtherUser() {
        if (const QString why = loopback::WhyNoOtherUser(); !why.isEmpty())
            GTEST_SKIP() << "no client of another user: " << why.toStdString();
    }

    // A GET from a process of user to the listener at address, with the Host 127.0.0.1:port.
    THttpAnswer Request(TUser user, const char* address, const std::string& target) const {
        return ParsedAnswer(
            RunClient(user, {"request", address, QString::number(port_), QString::fromStdString(target)}));
    }
};

// Another user's process that learnt the start address (from a command line) or the state gets the
// default answer on either address and takes nothing: the start address still works, once, for the
// user's own browser, and the user's own answer still counts.
TEST_F(ListenerPeers, AnotherUsersRequestsChangeNothingAndTheUsersOwnStillWork) {
    NeedOtherUser();
    struct TStep {
        TUser user;
        const char* address;
        bool start;      // the start address, else the consent answer with the right state
        int status;      // 303 for a start address redeemed; 200 otherwise
        bool resultPage; // the page of a counted answer, else the default page
    };
    const std::vector<TStep> steps = {
        {TUser::Nobody, "127.0.0.1", true, 200, false},  {TUser::Nobody, "::1", true, 200, false},
        {TUser::Nobody, "127.0.0.1", false, 200, false}, {TUser::Nobody, "::1", false, 200, false},
        {TUser::Own, "::1", true, 303, false},           {TUser::Own, "127.0.0.1", false, 200, true},
    };
    QStringList eventsBeforeOwnAnswer;
    log_.whileShown = [&](const QString& url) {
        const QString start = log_.startAddress();
        const std::string startTarget = QUrl(start).path().toStdString();
        for (const TStep& step : steps) {
            SCOPED_TRACE(std::string(step.user == TUser::Own ? "own " : "nobody ") + step.address +
                         (step.start ? " start address" : " answer"));
            const QString tenant = step.user == TUser::Own ? kTenant : kForeignTenant;
            const std::string target =
                step.start ? startTarget
                           : "/?admin_consent=True&tenant=" + tenant.toStdString() + "&state=" + StateIn(url);
            if (!step.start && step.user == TUser::Own) {
                RunQueuedWork();
                eventsBeforeOwnAnswer = log_.events;
            }
            const THttpAnswer answer = Request(step.user, step.address, target);
            EXPECT_EQ(answer.status, step.status);
            EXPECT_EQ(answer.header("Location"), step.status == 303 ? url.toStdString() : std::string());
            if (step.status == 200) {
                EXPECT_EQ(answer.body == kDefaultPage, !step.resultPage) << answer.body;
            }
        }
    };
    auth_.Authenticate();
    EXPECT_EQ(eventsBeforeOwnAnswer, (QStringList{"size 1000x900", "shown"}));
    EXPECT_EQ(log_.events,
              (QStringList{"size 1000x900", "shown", "tenant " + kTenant, "closed", "destroyed"}));
    EXPECT_EQ(auth_.Tenant(), kTenant);
}

// The descriptors that are not close-on-exec, which a started program would get.
QSet<int> InheritableDescriptors() {
    QSet<int> descriptors;
    for (int fd = 3; fd < 1024; ++fd)
        if (const int flags = ::fcntl(fd, F_GETFD); flags >= 0 && !(flags & FD_CLOEXEC))
            descriptors.insert(fd);
    return descriptors;
}

TEST_F(ListenerPeers, TheListenersSocketsAreCloseOnExec) {
    const QSet<int> before = InheritableDescriptors();
    log_.whileShown = [&](const QString&) {
        // Listening on both addresses, one connection held open and one answered meanwhile.
        TClientProcess held(TUser::Own, {"hold", "::1", QString::number(port_), "1", "idle"});
        ASSERT_TRUE(held.WaitUntilReady());
        EXPECT_EQ(Request(TUser::Own, "127.0.0.1", "/favicon.ico").status, 200);
        EXPECT_EQ(InheritableDescriptors(), before);
    };
    auth_.Authenticate();
}

} // namespace
} // namespace orma::test
