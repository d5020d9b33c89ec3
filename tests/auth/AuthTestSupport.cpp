#include "tests/auth/AuthTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <httplib.h>

namespace orma::test {

TRecordingBrowserWindow::~TRecordingBrowserWindow() {
    log_.events << QStringLiteral("destroyed");
}

void TRecordingBrowserWindow::Navigate(const QString& URL) {
    log_.urls << URL;
    log_.events << QStringLiteral("shown");
    showing_ = true;
    if (log_.whileShown)
        log_.whileShown(URL);
    // Posted after the hand-overs of the requests made above, so it runs after them.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!showing_)
                return;
            log_.events << QStringLiteral("user-closed");
            showing_ = false;
            loop_.quit();
        },
        Qt::QueuedConnection);
    loop_.exec();
}

void TRecordingBrowserWindow::CloseBrowser() {
    log_.events << QStringLiteral("closed");
    showing_ = false;
    loop_.quit();
}

void TRecordingBrowserWindow::SetOuterSize(int width, int height) {
    log_.events << QStringLiteral("size %1x%2").arg(width).arg(height);
}

std::unique_ptr<IBrowserWindow> TRecordingBrowserFactory::CreateBrowserWindow() {
    ++log_.created;
    return std::make_unique<TRecordingBrowserWindow>(log_);
}

std::uint16_t FreePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

std::string THttpAnswer::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return {};
}

THttpAnswer Send(const std::string& method, std::uint16_t port, const std::string& target,
                 const std::string& host) {
    httplib::Client client(host, port);
    client.set_url_encode(false);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(5, 0);
    httplib::Result result = method == "POST"
                                 ? client.Post(target, "x=1", "application/x-www-form-urlencoded")
                             : method == "HEAD" ? client.Head(target)
                                                : client.Get(target);
    THttpAnswer answer;
    if (!result)
        return answer;
    answer.status = result->status;
    answer.body = result->body;
    answer.headers.assign(result->headers.begin(), result->headers.end());
    return answer;
}

void RunQueuedWork() {
    bool done = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&done] { done = true; }, Qt::QueuedConnection);
    static_cast<void>(WaitFor([&done] { return done; }));
}

// Sends raw bytes and returns whatever comes back until the server closes the connection.
QByteArray RawExchange(std::uint16_t port, const QByteArray& request) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return "no connection";
    socket.write(request);
    socket.waitForBytesWritten(5000);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

bool WaitFor(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(30000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace orma::test
