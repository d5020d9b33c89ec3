#pragma once
// A token endpoint on loopback for the token request's tests, over plain HTTP or TLS (with the
// certificate of tests/support/TestCertificate.h).
#include "orma/platform/HttpServer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace orma::test {

// A token endpoint on loopback whose answer each test sets; it records what reached it. It is served by
// the event loop in which the token request waits.
class TTokenEndpoint : public QObject {
public:
    enum class TMode {
        Answer,        // the status and answer with their length, at once
        Hang,          // nothing at all
        Trickle,       // the answer one byte every 50 ms
        WithoutLength, // the answer, ended by closing the connection
        Chunked,       // the answer in chunks of 64 KiB
        HugeChunk,     // a chunk of 1.5 GB announced, and then nothing
        Interim,       // 100 Continue and 103 Early Hints before the answer
        Raw,           // the answer as it stands, status line and header section included
    };

    // With a TLS configuration, the endpoint speaks HTTPS.
    explicit TTokenEndpoint(const QSslConfiguration* tls = nullptr) {
        if (tls) {
            auto* secure = new QSslServer(this);
            secure->setSslConfiguration(*tls);
            server_ = secure;
        } else {
            server_ = new QTcpServer(this);
        }
        server_->listen(QHostAddress::LocalHost, 0);
        port = server_->serverPort();
        connect(server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Receive(socket); });
        });
    }

    // The form field's value as the server decodes it.
    std::string Field(const std::string& name) const {
        for (const QByteArray& pair : QByteArray::fromStdString(body).split('&')) {
            const qsizetype equals = pair.indexOf('=');
            if (pair.left(equals) == QByteArray::fromStdString(name))
                return QUrl::fromPercentEncoding(pair.mid(equals + 1).replace('+', ' ')).toStdString();
        }
        return "<missing>";
    }

    int port = 0;
    int status = 200;
    std::string answer;
    THttpHeaders headers;
    TMode mode = TMode::Answer;
    int requests = 0;
    std::string path, body, contentType;
    bool answerCutOff = false; // the client closed the connection before the whole answer was sent

private:
    void Receive(QTcpSocket* socket) {
        QByteArray& request = received_[socket];
        request += socket->readAll();
        const qsizetype headerEnd = request.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = request.left(headerEnd);
        const qsizetype length = QByteArray::fromStdString(HeaderValue(head, "Content-Length")).toLongLong();
        if (request.size() < headerEnd + 4 + length)
            return;
        ++requests;
        path = head.left(head.indexOf("\r\n")).split(' ').value(1).toStdString();
        contentType = HeaderValue(head, "Content-Type");
        body = request.mid(headerEnd + 4, length).toStdString();
        Respond(socket);
    }

    static std::string HeaderValue(const QByteArray& head, const QByteArray& name) {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed().toStdString();
        }
        return {};
    }

    QByteArray Head(const std::string& framing) const {
        std::string text = "HTTP/1.1 " + std::to_string(status) + " " + THttpServer::ReasonPhrase(status) +
                           "\r\nContent-Type: application/json; charset=utf-8\r\nConnection: close\r\n" +
                           framing;
        for (const auto& [name, value] : headers)
            text += name + ": " + value + "\r\n";
        return QByteArray::fromStdString(text + "\r\n");
    }

    void Respond(QTcpSocket* socket) {
        const std::string length = "Content-Length: " + std::to_string(answer.size()) + "\r\n";
        QByteArray rest = QByteArray::fromStdString(answer);
        switch (mode) {
        case TMode::Hang:
            return;
        case TMode::Raw:
            socket->write(rest);
            return socket->disconnectFromHost();
        case TMode::Answer:
            socket->write(Head(length) + rest);
            return socket->disconnectFromHost();
        case TMode::WithoutLength:
            socket->write(Head(""));
            break;
        case TMode::Chunked:
            socket->write(Head("Transfer-Encoding: chunked\r\n"));
            rest = Chunked(rest);
            break;
        case TMode::Interim:
            socket->write("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" +
                          Head(length) + rest);
            return socket->disconnectFromHost();
        case TMode::HugeChunk:
            socket->write(Head("Transfer-Encoding: chunked\r\n") + "59682F00\r\n");
            return;
        case TMode::Trickle:
            socket->write(Head(length));
            break;
        }
        const qsizetype piece = mode == TMode::Trickle ? 1 : 64 * 1024;
        SendPieces(socket, rest, piece);
    }

    static QByteArray Chunked(const QByteArray& data) {
        QByteArray chunked;
        for (qsizetype at = 0; at < data.size(); at += 64 * 1024) {
            const QByteArray chunk = data.mid(at, 64 * 1024);
            chunked += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        return chunked + "0\r\n\r\n";
    }

    // Sends rest a piece at a time (trickling: one every 50 ms), noting when the client cuts it off.
    void SendPieces(QTcpSocket* socket, QByteArray rest, qsizetype piece) {
        if (rest.isEmpty())
            return socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::ConnectedState) {
            answerCutOff = true;
            return;
        }
        socket->write(rest.left(piece));
        rest.remove(0, piece);
        QTimer::singleShot(piece == 1 ? 50 : 0, socket,
                           [this, socket, rest, piece] { SendPieces(socket, rest, piece); });
    }

    QTcpServer* server_;
    std::map<QTcpSocket*, QByteArray> received_;
};

} // namespace orma::test
