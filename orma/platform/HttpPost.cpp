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
constexpr qint64 ReadPieceBytes = 64 * 1024;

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
        fSocket = secure ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
        // Qt reads no more from the network while this much is unread, and each piece is parsed at once.
        fSocket->setReadBufferSize(ReadPieceBytes);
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

    // Runs in the socket's signal: nothing may leave it, an allocation failure included.
    void Take() {
        try {
            while (!fFinished && fSocket->bytesAvailable() > 0)
                if (fAnswer.Put(fSocket->read(ReadPieceBytes)))
                    FinishWithAnswer();
        } catch (const std::bad_alloc&) {
            Finish(TOutcome::OutOfMemory);
        }
    }

    // An answer without a length ends with the connection; any other ending there is a broken answer.
    void Closed() {
        Take();
        if (fFinished)
            return;
        fAnswer.PutEnd();
        FinishWithAnswer();
    }

    void FinishWithAnswer() {
        THttpAnswer answer = fAnswer.TakeAnswer();
        switch (answer.outcome) {
        case THttpAnswer::TOutcome::Answered:
            fResult.status = answer.status;
            fResult.reason = answer.reason;
            fResult.body = std::move(answer.body);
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
        if (fFinished)
            return;
        fFinished = true;
        fResult.outcome = outcome;
        fResult.error = error;
        fLoop.quit();
    }

    THttpPostResult Failure(const QString& error) {
        Finish(TOutcome::Failed, error);
        return std::move(fResult);
    }

    const THttpPostRequest& fRequest;
    const THttpPostLimits& fLimits;
    std::unique_ptr<QTcpSocket> fSocket;
    THttpAnswerReader fAnswer{fLimits.maxHeaderBytes, fLimits.maxBodyBytes};
    QEventLoop fLoop;
    THttpPostResult fResult;
    bool fFinished = false;
};

} // namespace

THttpPostResult HttpPost(const THttpPostRequest& request, const THttpPostLimits& limits) {
    return TExchange(request, limits).Run();
}

} // namespace orma
