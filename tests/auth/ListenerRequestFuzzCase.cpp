#include "tests/auth/ListenerRequestFuzzCase.h"

#include "orma/auth/ov_Microsoft365_OAuth.h"
#include "tests/auth/AuthTestSupport.h"

#include <QDeadlineTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orma::test {
namespace {

// Beyond the listener's own deadlines (5 s for a request, 1 s for its answer): an answer later than this
// is a hang.
constexpr int kAnswerWithinMs = 10000;

struct TExchange {
    QByteArray answer;
    QString failure; // why there was no answer; empty when there was one or the listener closed
};

// Calls again while a signal interrupted the call: libFuzzer's timer sends one every few seconds.
template <typename Call> auto Retrying(Call call) {
    decltype(call()) result;
    do
        result = call();
    while (result == -1 && errno == EINTR);
    return result;
}

bool Connect(int fd, const sockaddr_in& address) {
    if (Retrying(
            [&] { return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address); }) == 0)
        return true;
    return errno == EISCONN; // an interrupted connect went on meanwhile
}

// Closes with a reset once the answer is read: a fuzzing run's hundreds of connections a second would
// otherwise leave the loopback ports in TIME_WAIT until none is free.
void CloseAtOnce(int fd) {
    const linger now{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(fd);
}

// Sends the bytes, shuts the writing side and reads until the listener closes the connection.
TExchange Exchange(std::uint16_t port, const QByteArray& request) {
    TExchange result;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || !Connect(fd, address)) {
        result.failure = QStringLiteral("cannot connect: %1").arg(qt_error_string(errno));
        if (fd >= 0)
            ::close(fd);
        return result;
    }
    // The listener may stop reading a request that goes beyond its limits: what it did not take is lost.
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t put = Retrying([&] {
            return ::send(fd, request.constData() + sent, static_cast<size_t>(request.size() - sent),
                          MSG_NOSIGNAL);
        });
        if (put <= 0)
            break;
        sent += put;
    }
    ::shutdown(fd, SHUT_WR);
    const QDeadlineTimer deadline(kAnswerWithinMs);
    for (char buffer[16384];;) {
        pollfd readable{fd, POLLIN, 0};
        if (Retrying([&] { return ::poll(&readable, 1, static_cast<int>(deadline.remainingTime())); }) <= 0) {
            result.failure = QStringLiteral("no answer within %1 ms").arg(kAnswerWithinMs);
            break;
        }
        const ssize_t got = Retrying([&] { return ::recv(fd, buffer, sizeof buffer, 0); });
        if (got <= 0)
            break; // closed (or reset after a refusal)
        result.answer.append(buffer, got);
    }
    CloseAtOnce(fd);
    return result;
}

QByteArray Filled(QByteArray request, const QString& url, std::uint16_t port) {
    return request.replace("{state}", QByteArray::fromStdString(StateIn(url)))
        .replace("{port}", QByteArray::number(port));
}

// An answer the listener gave: none at all, or one that begins with an HTTP status line.
bool IsHttp(const QByteArray& answer) {
    return answer.isEmpty() || ParsedAnswer(answer, true).status >= 100;
}

class TListener {
public:
    TListener() {
        auth_.SetDefaultPort(port_);
        auth_.SetAuthorizationEndpoint(QStringLiteral("https://login.example.test/{tenant}/adminconsent"));
        auth_.SetClientID(QStringLiteral("client-1"));
        auth_.SetBrowserWindowFactory(&factory_);
        auth_.OnOAuthError = [](QObject*, Tov_OAuth20_ErrorType, const QString&, const QString&) {};
        auth_.OnTenantChanged = [](QObject*, const QString&) {};
    }

    QString Run(const QByteArray& request) {
        QString broken;
        log_.events.clear();
        log_.whileShown = [&](const QString& url) {
            const TExchange fuzzed = Exchange(port_, Filled(request, url, port_));
            if (!fuzzed.failure.isEmpty())
                broken = fuzzed.failure;
            else if (!IsHttp(fuzzed.answer))
                broken = QStringLiteral("an answer that is no HTTP: %1")
                             .arg(QString::fromLatin1(fuzzed.answer.left(80)));
            RunQueuedWork();
            if (!broken.isEmpty() || log_.events.contains(QStringLiteral("closed")))
                return;
            const TExchange valid = Exchange(port_, Filled(kValidRedirect, url, port_));
            RunQueuedWork();
            if (!valid.failure.isEmpty())
                broken = QStringLiteral("a valid redirect afterwards: %1").arg(valid.failure);
            else if (ParsedAnswer(valid.answer, true).status != 200 ||
                     !log_.events.contains(QStringLiteral("closed")))
                broken = QStringLiteral("a valid redirect afterwards did not end the sign-in");
        };
        auth_.Authenticate();
        log_.whileShown = nullptr;
        return broken;
    }

private:
    inline static const QByteArray kValidRedirect =
        "GET /?admin_consent=True&tenant=0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0&state={state} HTTP/1.1\r\n"
        "Host: localhost:{port}\r\n\r\n";

    std::uint16_t port_ = FreePort();
    TBrowserLog log_;
    TRecordingBrowserFactory factory_{log_};
    Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator auth_;
};

} // namespace

QString RunListenerRequestCase(QByteArrayView request) {
    static TListener listener;
    return listener.Run(request.toByteArray());
}

} // namespace orma::test
