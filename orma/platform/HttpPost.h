#pragma once
// One HTTP/1.1 POST through Qt's sockets (TLS with Qt's default configuration and the system's CA
// certificates, the proxy Qt's proxy factory names for the address), its answer parsed as it arrives with
// a cap on the header section and on the body, chunked or not: whatever the server sends or announces, no
// more than the cap and one socket buffer is ever held (see THttpAnswerReader). It waits in a local event
// loop that leaves user input alone, and one deadline bounds the whole exchange.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>

namespace orma {

struct THttpPostRequest {
    QUrl url; // http or https
    QByteArray contentType;
    QByteArray body;
    QByteArray accept = QByteArrayLiteral("application/json");
};

struct THttpPostLimits {
    std::chrono::milliseconds timeout{30000}; // from the start to the answer's last byte
    qint64 maxBodyBytes = 1024 * 1024;
    qint64 maxHeaderBytes = 64 * 1024;
};

struct THttpPostResult {
    enum class TOutcome {
        Answered,    // status, reason and body hold the server's answer (a status of 100 to 599)
        TimedOut,    // no complete answer within the timeout
        TooLarge,    // the body or the header section went beyond its cap
        OutOfMemory, // the answer could not be held: an allocation failed
        Failed,      // no answer: refused, unreachable, TLS, a broken or malformed answer; see error
    };
    TOutcome outcome = TOutcome::Failed;
    int status = 0;
    QString reason;
    QByteArray body;
    QString error;
};

// Redirects are not followed: a 3xx is an answer like any other.
[[nodiscard]] THttpPostResult HttpPost(const THttpPostRequest& request, const THttpPostLimits& limits = {});

} // namespace orma
