// The HTTP server's admission at its cap, on a real server with a cap of two and real clients.
#include "orma/platform/HttpServer.h"
#include "tests/support/WaitFor.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace orma {
namespace {

using namespace std::chrono_literals;

const QByteArray kRequestStart = "GET /";
const QByteArray kRequestEnd = " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";

std::uint16_t FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The status of the answer on a socket, once the server has closed it; -1 without one.
int AnswerStatus(QTcpSocket& socket) {
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    answer += socket.readAll();
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : -1;
}

// Two connections taken in together when one slot is free: the second waits for a slot rather than
// displace the first before it has had a chance to send its request.
TEST(HttpServerAdmission, ConnectionsTakenInTogetherNeverDisplaceEachOther) {
    std::atomic<bool> slowAnswerBegun{false};
    THttpServerLimits limits;
    limits.maxConnections = 2;
    limits.answerDeadline = 2s;
    THttpServer server(
        [&](const THttpRequest& request) -> THttpResponse {
            if (request.path != "/held")
                return {200, THttpServer::kHtmlContentType, "ok", {}};
            // Keeps the server's thread while the next clients connect, so that it takes them in together;
            // the answer is too large to be written before its client reads, which it never does.
            slowAnswerBegun = true;
            std::this_thread::sleep_for(300ms);
            return {200, THttpServer::kHtmlContentType, std::string(16 * 1024 * 1024, 'x'), {}};
        },
        {}, limits);
    const std::uint16_t port = server.Listen("127.0.0.1", FreePort());
    server.Start();

    QTcpSocket holder;
    holder.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(holder.waitForConnected(10000));
    holder.write(kRequestStart + "held" + kRequestEnd);
    ASSERT_TRUE(holder.waitForBytesWritten(10000));
    ASSERT_TRUE(test::WaitFor([&] { return slowAnswerBegun.load(); }, 10s));

    QTcpSocket quiet;
    QTcpSocket quick;
    for (QTcpSocket* client : {&quiet, &quick}) {
        client->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(client->waitForConnected(10000));
    }
    quick.write(kRequestStart + "quick" + kRequestEnd);
    ASSERT_TRUE(quick.waitForBytesWritten(10000));
    // The quiet client's own pause, well past the moment both were taken in: what the test is about.
    std::this_thread::sleep_for(1s);
    quiet.write(kRequestStart + "quiet" + kRequestEnd);
    ASSERT_TRUE(quiet.waitForBytesWritten(10000));

    EXPECT_EQ(AnswerStatus(quiet), 200);
    // The quick one waited for a slot and was answered when the quiet one had been.
    EXPECT_EQ(AnswerStatus(quick), 200);
    holder.abort();
}

} // namespace
} // namespace orma
