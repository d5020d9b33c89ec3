#include "orma/platform/HttpPost.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <optional>

namespace orma {
namespace {

namespace http = boost::beast::http;
using TOutcome = THttpPostResult::TOutcome;

// What the socket may hold unread, and what is taken from it at a time.
constexpr qint64 kReadPieceBytes = 64 * 1024;

QByteArray RequestHead(const THttpPostRequest& request) {
    const QUrl& url = request.url;
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    const QByteArray host = url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toUtf8();
    return "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Type: " + request.contentType +
           "\r\nContent-Length: " + QByteArray::number(request.body.size()) +
           "\r\nAccept: " + request.accept + "\r\nConnection: close\r\n\r\n";
}

// The proxy Qt's network access would take for the address; a proxy of the application's own choosing
// (DefaultProxy) is left to the socket.
void UseProxyFor(QTcpSocket& socket, const QUrl& url) {
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    if (!proxies.isEmpty() && proxies.first().type() != QNetworkProxy::DefaultProxy)
        socket.setProxy(proxies.first());
}

class TExchange {
public:
    TExchange(const THttpPostRequest& request, const THttpPostLimits& limits)
        : fRequest(request), fLimits(limits) {}

    THttpPostResult Run() {
        const QUrl& url = fRequest.url;
        const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        if (!secure && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
            return Failure(QStringLiteral("only http and https addresses are supported"));
        if (url.host().isEmpty())
            return Failure(QStringLiteral("the address names no host"));
        NewParser();
        fSocket = secure ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
        // Qt reads no more from the network while this much is unread, and each piece is parsed at once.
        fSocket->setReadBufferSize(kReadPieceBytes);
        UseProxyFor(*fSocket, url);
        Connect(secure);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [this] { Finish(TOutcome::TimedOut); });
        deadline.start(fLimits.timeout);
        const auto port = static_cast<quint16>(url.port(secure ? 443 : 80));
        if (secure)
            static_cast<QSslSocket&>(*fSocket).connectToHostEncrypted(url.host(), port);
        else
            fSocket->connectToHost(url.host(), port);
        if (!fFinished)
            fLoop.exec(QEventLoop::ExcludeUserInputEvents);
        fSocket->disconnect();
        fSocket->abort();
        return std::move(fResult);
    }

private:
    void NewParser() {
        fParser.emplace();
        fParser->eager(true);
        fParser->header_limit(static_cast<std::uint32_t>(fLimits.maxHeaderBytes));
        fParser->body_limit(static_cast<std::uint64_t>(fLimits.maxBodyBytes));
    }

    // An interim answer (100 Continue, 103 Early Hints) may come before the final one, asked for or not.
    [[nodiscard]] bool InterimAnswer() const {
        const unsigned status = fParser->get().result_int();
        return status / 100 == 1 && status != 101;
    }

    void Connect(bool secure) {
        QTcpSocket* socket = fSocket.get();
        if (secure)
            QObject::connect(static_cast<QSslSocket*>(socket), &QSslSocket::encrypted, [this] { Send(); });
        else
            QObject::connect(socket, &QAbstractSocket::connected, [this] { Send(); });
        QObject::connect(socket, &QIODevice::readyRead, [this] { Take(); });
        QObject::connect(socket, &QAbstractSocket::disconnected, [this] { Closed(); });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, [this](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::RemoteHostClosedError)
                Closed();
            else
                Finish(TOutcome::Failed, fSocket->errorString());
        });
    }

    void Send() { fSocket->write(RequestHead(fRequest) + fRequest.body); }

    void Take() {
        while (!fFinished && fSocket->bytesAvailable() > 0) {
            fPending += fSocket->read(kReadPieceBytes);
            Parse();
        }
    }

    // Hands the parser what it can take; only an unfinished line (of the header section, a chunk size
    // or a trailer) stays behind, and that is bounded like the header section.
    void Parse() {
        while (!fFinished && !fPending.isEmpty()) {
            boost::system::error_code error;
            const std::size_t used =
                fParser->put(boost::asio::const_buffer(fPending.constData(), fPending.size()), error);
            fPending.remove(0, static_cast<qsizetype>(used));
            if (LengthBeyondCap())
                return Finish(TOutcome::TooLarge);
            if (error == http::error::need_more) {
                if (fPending.size() > fLimits.maxHeaderBytes)
                    Finish(TOutcome::TooLarge);
                return;
            }
            if (error == http::error::body_limit || error == http::error::header_limit)
                return Finish(TOutcome::TooLarge);
            if (error)
                return Finish(TOutcome::Failed, QStringLiteral("the answer is no valid HTTP: %1")
                                                    .arg(QString::fromStdString(error.message())));
            if (fParser->is_done() && InterimAnswer())
                NewParser();
            else if (fParser->is_done())
                return Finish(TOutcome::Answered);
        }
    }

    // The parser checks its body limit against chunks and against a body that ends with the connection;
    // a declared length is checked here (Boost 1.74 lets it pass).
    bool LengthBeyondCap() {
        const auto length = fParser->is_header_done() ? fParser->content_length() : boost::none;
        return length && *length > static_cast<std::uint64_t>(fLimits.maxBodyBytes);
    }

    // An answer without a length ends with the connection; any other ending there is a broken answer.
    void Closed() {
        Take();
        if (fFinished)
            return;
        boost::system::error_code error;
        fParser->put_eof(error);
        if (!error && fParser->is_done() && !InterimAnswer())
            return Finish(TOutcome::Answered);
        Finish(TOutcome::Failed,
               QStringLiteral("the server closed the connection before its answer was complete"));
    }

    void Finish(TOutcome outcome, const QString& error = {}) {
        if (fFinished)
            return;
        fFinished = true;
        fResult.outcome = outcome;
        fResult.error = error;
        if (outcome == TOutcome::Answered) {
            const auto& answer = fParser->get();
            fResult.status = static_cast<int>(answer.result_int());
            fResult.reason =
                QString::fromLatin1(answer.reason().data(), static_cast<qsizetype>(answer.reason().size()));
            fResult.body = QByteArray::fromStdString(answer.body());
        }
        fLoop.quit();
    }

    THttpPostResult Failure(const QString& error) {
        Finish(TOutcome::Failed, error);
        return std::move(fResult);
    }

    const THttpPostRequest& fRequest;
    const THttpPostLimits& fLimits;
    std::unique_ptr<QTcpSocket> fSocket;
    std::optional<http::response_parser<http::string_body>> fParser;
    QByteArray fPending;
    QEventLoop fLoop;
    THttpPostResult fResult;
    bool fFinished = false;
};

} // namespace

THttpPostResult HttpPost(const THttpPostRequest& request, const THttpPostLimits& limits) {
    return TExchange(request, limits).Run();
}

} // namespace orma
