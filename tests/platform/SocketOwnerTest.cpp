// Who is at the other end of a loopback connection, and who holds a port: real listeners, clients in
// processes of this user and of the user nobody, through each of the system's tables.
#include "orma/platform/SocketOwner.h"

#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackClients.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orma {
namespace {

using loopback::TClientProcess;
using TUser = TClientProcess::TUser;

// Stores the address as raw bytes in network order: all 16 for IPv6, the first four for IPv4. The
// port stays in the host's byte order, as Qt hands it out.
TTcpEnd EndOf(const QHostAddress& address, quint16 port) {
    TTcpEnd end;
    end.port = port;
    end.ipv6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    if (end.ipv6) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(end.address.data(), bytes.c, 16);
    } else {
        const quint32 bytes = qToBigEndian(address.toIPv4Address());
        std::memcpy(end.address.data(), &bytes, 4);
    }
    return end;
}

// Seen from the accepting side: the local end comes first, the peer is the client whose user the
// tests ask about.
TTcpConnection EndsOf(const QTcpSocket& accepted) {
    return {EndOf(accepted.localAddress(), accepted.localPort()),
            EndOf(accepted.peerAddress(), accepted.peerPort())};
}

// Each test runs through one table and leaves the automatic choice behind it.
class SocketOwner : public ::testing::TestWithParam<TSocketTable> {
protected:
    void SetUp() override { UseSocketTable(GetParam()); }
    // GoogleTest calls this after a failed ASSERT too, so a broken test does not leave its table
    // to the next one.
    void TearDown() override { UseSocketTable(TSocketTable::Automatic); }

    static void NeedOtherUser() {
        if (const QString why = loopback::WhyNoOtherUser(); !why.isEmpty())
            GTEST_SKIP() << "no client of another user: " << why.toStdString();
    }

    // A connection from the client program, run as user, accepted on server.
    static std::unique_ptr<QTcpSocket> AcceptFrom(QTcpServer& server, TClientProcess& client) {
        // These checks do not end the test; if no connection came, the result is null and the
        // caller has to look before using it.
        EXPECT_TRUE(client.WaitUntilReady());
        EXPECT_TRUE(server.waitForNewConnection(30000));
        return std::unique_ptr<QTcpSocket>(server.nextPendingConnection());
    }
};

TEST_P(SocketOwner, NamesThePeersOfThisUserAndOnlyThem) {
    NeedOtherUser();
    struct {
        const char* address;
        TUser user;
        bool own;
    } cases[] = {
        {"127.0.0.1", TUser::Own, true},
        {"::1", TUser::Own, true},
        {"127.0.0.1", TUser::Nobody, false},
        {"::1", TUser::Nobody, false},
    };
    std::vector<TTcpConnection> batch;
    std::vector<bool> expected;
    // Servers, clients and sockets outlive the loop because the batch look-up after it needs all
    // four connections still open. The accepted sockets are declared last and so go first, before
    // the servers that are their Qt parents.
    std::vector<std::unique_ptr<QTcpServer>> servers;
    std::vector<std::unique_ptr<TClientProcess>> clients;
    std::vector<std::unique_ptr<QTcpSocket>> accepted;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + (c.own ? " own" : " nobody"));
        auto& server = *servers.emplace_back(std::make_unique<QTcpServer>());
        // Port 0 lets the system choose a free port, which the client then gets as an argument.
        ASSERT_TRUE(server.listen(QHostAddress(QString::fromLatin1(c.address)), 0));
        auto& client = *clients.emplace_back(std::make_unique<TClientProcess>(
            c.user, QStringList{"hold", c.address, QString::number(server.serverPort()), "1", "idle"}));
        accepted.push_back(AcceptFrom(server, client));
        ASSERT_NE(accepted.back(), nullptr);
        EXPECT_EQ(PeersOfOwnUser({EndsOf(*accepted.back())}), std::vector<bool>{c.own});
        batch.push_back(EndsOf(*accepted.back()));
        // Kept in step with batch, so the final look-up has to answer true, true, false, false in
        // just this order.
        expected.push_back(c.own);
    }
    // One look-up for several connections gives each its own answer.
    EXPECT_EQ(PeersOfOwnUser(batch), expected);
}

TEST_P(SocketOwner, APeerSocketThatIsGoneOrNeverWasIsNoOnesOwn) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    // Both ends live in this thread. The connect completes through the listener's backlog before
    // the server accepts, so the waits can follow one another.
    ASSERT_TRUE(client.waitForConnected(10000) && server.waitForNewConnection(10000));
    std::unique_ptr<QTcpSocket> accepted(server.nextPendingConnection());
    // Copied while connected, since the sockets forget their addresses and ports once aborted.
    const TTcpConnection ends = EndsOf(*accepted);
    // Shows that these very ends are found while the client lives, so the later false comes from
    // the closing.
    EXPECT_EQ(PeersOfOwnUser({ends}), std::vector<bool>{true});
    // The client closes first, so its end waits out TIME_WAIT, which the kernel reports as user 0.
    client.abort();
    accepted->abort();
    // Asked repeatedly, as closing takes a moment to show. Run as root, the test itself is user 0,
    // so the right answer cannot rest on the user number alone.
    EXPECT_TRUE(test::WaitFor([&] { return PeersOfOwnUser({ends}) == std::vector<bool>{false}; }, 10000));
    // Differs from the real connection in the peer's port only: no such pair of ends ever existed.
    TTcpConnection never = ends;
    never.peer.port = 1;
    EXPECT_EQ(PeersOfOwnUser({never}), std::vector<bool>{false});
    EXPECT_TRUE(PeersOfOwnUser({}).empty());
}

TEST_P(SocketOwner, AnIPv6SocketReachingAnIPv4ListenerThroughAMappedAddressIsFound) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // A plain system socket fixes the family to IPv6 although the destination is an IPv4 listener.
    const int client = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_in6 mapped{};
    mapped.sin6_family = AF_INET6;
    mapped.sin6_port = htons(server.serverPort());
    mapped.sin6_addr.s6_addr[10] = mapped.sin6_addr.s6_addr[11] = 0xFF;
    mapped.sin6_addr.s6_addr[12] = 127;
    mapped.sin6_addr.s6_addr[15] = 1;
    ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&mapped), sizeof mapped), 0);
    ASSERT_TRUE(server.waitForNewConnection(10000));
    std::unique_ptr<QTcpSocket> accepted(server.nextPendingConnection());
    // The accepting side sees plain IPv4 ends, while the client's socket is an IPv6 one to the
    // kernel; a look-up among IPv4 sockets alone would miss it.
    EXPECT_FALSE(EndsOf(*accepted).peer.ipv6);
    EXPECT_EQ(PeersOfOwnUser({EndsOf(*accepted)}), std::vector<bool>{true});
    ::close(client);
}

// Falls back to the number as text when the user has no passwd entry, as can happen in a
// container.
std::string OwnUserName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? entry->pw_name : std::to_string(::geteuid());
}

// The kernel's own name for the process, which ends in a newline that has to go before comparing.
std::string OwnProgramName() {
    QFile comm(QStringLiteral("/proc/self/comm"));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed().toStdString() : std::string();
}

TEST_P(SocketOwner, NamesTheProcessThatHoldsAPort) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::AnyIPv4, 0));
    for (const bool ipv6 : {false, true}) {
        const std::optional<TPortHolder> holder = PortHolder(LoopbackEnd(ipv6, server.serverPort()));
        if (ipv6) {
            // An IPv4 listener holds no IPv6 port.
            EXPECT_FALSE(holder.has_value());
            continue;
        }
        ASSERT_TRUE(holder.has_value());
        EXPECT_EQ(holder->processId, std::optional<long long>(::getpid()));
        EXPECT_EQ(holder->program, OwnProgramName());
        EXPECT_EQ(holder->user, OwnUserName());
    }
    server.close();
    EXPECT_FALSE(PortHolder(LoopbackEnd(false, server.serverPort())).has_value());
}

TEST_P(SocketOwner, NamesAnotherUsersProcessThatHoldsAPort) {
    NeedOtherUser();
    const std::uint16_t port = loopback::FreePort();
    TClientProcess holder(TUser::Nobody, {"listen", "::1", QString::number(port)});
    // Without this wait the look-up could run before the other process listens.
    ASSERT_TRUE(holder.WaitUntilReady());
    const std::optional<TPortHolder> found = PortHolder(LoopbackEnd(true, port));
    ASSERT_TRUE(found.has_value());
    // Root may look into every process; the name is the program's, cut to 15 characters by the kernel.
    EXPECT_EQ(found->processId, std::optional<long long>(holder.ProcessId()));
    EXPECT_EQ(found->program, "orma-loopback-c");
    EXPECT_EQ(found->user, "nobody");
}

// Runs each test once per table, under names such as
// Tables/SocketOwner.NamesTheProcessThatHoldsAPort/ProcNet.
INSTANTIATE_TEST_SUITE_P(Tables, SocketOwner,
                         ::testing::Values(TSocketTable::KernelDiagnostics, TSocketTable::ProcNet),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names.
                             return info.param == TSocketTable::ProcNet ? std::string("ProcNet")
                                                                        : std::string("KernelDiagnostics");
                         });

} // namespace
} // namespace orma
