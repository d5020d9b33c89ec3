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
        : request_(request), limits_(limits) {}

    THttpPostResult Run() {
        const QUrl& url = request_.url;
        const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        if (!secure && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
            return Failure(QStringLiteral("only http and https addresses are supported"));
        if (url.host().isEmpty())
            return Failure(QStringLiteral("the address names no host"));
        NewParser();
        socket_ = secure ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
        // Qt reads no more from the network while this much is unread, and each piece is parsed at once.
        socket_->setReadBufferSize(kReadPieceBytes);
        UseProxyFor(*socket_, url);
        Connect(secure);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [this] { Finish(TOutcome::TimedOut); });
        deadline.start(limits_.timeout);
        const auto port = static_cast<quint16>(url.port(secure ? 443 : 80));
        if (secure)
            static_cast<QSslSocket&>(*socket_).connectToHostEncrypted(url.host(), port);
        else
            socket_->connectToHost(url.host(), port);
        if (!finished_)
            loop_.exec(QEventLoop::ExcludeUserInputEvents);
        socket_->disconnect();
        socket_->abort();
        return std::move(result_);
    }

private:
    void NewParser() {
        parser_.emplace();
        parser_->eager(true);
        parser_->header_limit(static_cast<std::uint32_t>(limits_.maxHeaderBytes));
        parser_->body_limit(static_cast<std::uint64_t>(limits_.maxBodyBytes));
    }

    // An interim answer (100 Continue, 103 Early Hints) may come before the final one, asked for or not.
    [[nodiscard]] bool InterimAnswer() const {
        const unsigned status = parser_->get().result_int();
        return status / 100 == 1 && status != 101;
    }

    void Connect(bool secure) {
        QTcpSocket* socket = socket_.get();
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
                Finish(TOutcome::Failed, socket_->errorString());
        });
    }

    void Send() { socket_->write(RequestHead(request_) + request_.body); }

    void Take() {
        while (!finished_ && socket_->bytesAvailable() > 0) {
            pending_ += socket_->read(kReadPieceBytes);
            Parse();
        }
    }

    // Hands the parser what it can take; only an unfinished line (of the header section, a chunk size
    // or a trailer) stays behind, and that is bounded like the header section.
    void Parse() {
        while (!finished_ && !pending_.isEmpty()) {
            boost::system::error_code error;
            const std::size_t used =
                parser_->put(boost::asio::const_buffer(pending_.constData(), pending_.size()), error);
            pending_.remove(0, static_cast<qsizetype>(used));
            if (LengthBeyondCap())
                return Finish(TOutcome::TooLarge);
            if (error == http::error::need_more) {
                if (pending_.size() > limits_.maxHeaderBytes)
                    Finish(TOutcome::TooLarge);
                return;
            }
            if (error == http::error::body_limit || error == http::error::header_limit)
                return Finish(TOutcome::TooLarge);
            if (error)
                return Finish(TOutcome::Failed, QStringLiteral("the answer is no valid HTTP: %1")
                                                    .arg(QString::fromStdString(error.message())));
            if (parser_->is_done() && InterimAnswer())
                NewParser();
            else if (parser_->is_done())
                return Finish(TOutcome::Answered);
        }
    }

    // The parser checks its body limit against chunks and against a body that ends with the connection;
    // a declared length is checked here (Boost 1.74 lets it pass).
    bool LengthBeyondCap() {
        const auto length = parser_->is_header_done() ? parser_->content_length() : boost::none;
        return length && *length > static_cast<std::uint64_t>(limits_.maxBodyBytes);
    }

    // An answer without a length ends with the connection; any other ending there is a broken answer.
    void Closed() {
        Take();
        if (finished_)
            return;
        boost::system::error_code error;
        parser_->put_eof(error);
        if (!error && parser_->is_done() && !InterimAnswer())
            return Finish(TOutcome::Answered);
        Finish(TOutcome::Failed,
               QStringLiteral("the server closed the connection before its answer was complete"));
    }

    void Finish(TOutcome outcome, const QString& error = {}) {
        if (finished_)
            return;
        finished_ = true;
        result_.outcome = outcome;
        result_.error = error;
        if (outcome == TOutcome::Answered) {
            const auto& answer = parser_->get();
            result_.status = static_cast<int>(answer.result_int());
            result_.reason =
                QString::fromLatin1(answer.reason().data(), static_cast<qsizetype>(answer.reason().size()));
            result_.body = QByteArray::fromStdString(answer.body());
        }
        loop_.quit();
    }

    THttpPostResult Failure(const QString& error) {
        Finish(TOutcome::Failed, error);
        return std::move(result_);
    }

    const THttpPostRequest& request_;
    const THttpPostLimits& limits_;
    std::unique_ptr<QTcpSocket> socket_;
    std::optional<http::response_parser<http::string_body>> parser_;
    QByteArray pending_;
    QEventLoop loop_;
    THttpPostResult result_;
    bool finished_ = false;
};

} // namespace

THttpPostResult HttpPost(const THttpPostRequest& request, const THttpPostLimits& limits) {
    return TExchange(request, limits).Run();
}

} // namespace orma
