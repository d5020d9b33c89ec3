#include "orma/platform/HttpPost.h"

#include "orma/platform/HttpAnswer.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <new>

namespace orma {
namespace {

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

    // Runs in the socket's signal: nothing may leave it, an allocation failure included.
    void Take() {
        try {
            while (!finished_ && socket_->bytesAvailable() > 0)
                if (answer_.Put(socket_->read(kReadPieceBytes)))
                    FinishWithAnswer();
        } catch (const std::bad_alloc&) {
            Finish(TOutcome::OutOfMemory);
        }
    }

    // An answer without a length ends with the connection; any other ending there is a broken answer.
    void Closed() {
        Take();
        if (finished_)
            return;
        answer_.PutEnd();
        FinishWithAnswer();
    }

    void FinishWithAnswer() {
        THttpAnswer answer = answer_.TakeAnswer();
        switch (answer.outcome) {
        case THttpAnswer::TOutcome::Answered:
            result_.status = answer.status;
            result_.reason = answer.reason;
            result_.body = std::move(answer.body);
            return Finish(TOutcome::Answered);
        case THttpAnswer::TOutcome::TooLarge:
            return Finish(TOutcome::TooLarge);
        case THttpAnswer::TOutcome::OutOfMemory:
            return Finish(TOutcome::OutOfMemory);
        case THttpAnswer::TOutcome::Reading:
        case THttpAnswer::TOutcome::Malformed:
            break;
        }
        Finish(TOutcome::Failed, answer.error);
    }

    void Finish(TOutcome outcome, const QString& error = {}) {
        if (finished_)
            return;
        finished_ = true;
        result_.outcome = outcome;
        result_.error = error;
        loop_.quit();
    }

    THttpPostResult Failure(const QString& error) {
        Finish(TOutcome::Failed, error);
        return std::move(result_);
    }

    const THttpPostRequest& request_;
    const THttpPostLimits& limits_;
    std::unique_ptr<QTcpSocket> socket_;
    THttpAnswerReader answer_{limits_.maxHeaderBytes, limits_.maxBodyBytes};
    QEventLoop loop_;
    THttpPostResult result_;
    bool finished_ = false;
};

} // namespace

THttpPostResult HttpPost(const THttpPostRequest& request, const THttpPostLimits& limits) {
    return TExchange(request, limits).Run();
}

} // namespace orma
