#include "tools/loopback/LoopbackClients.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace orma::loopback {

std::uint16_t FreePort() {
    QTcpServer server;
    // Port 0 lets the system choose; the server closes on return, which releases the port for the
    // caller.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QByteArray RawExchange(std::uint16_t port, const QByteArray& request, const std::string& host) {
    QTcpSocket socket;
    // QHostAddress does not resolve names, so host must be a numeric address.
    socket.connectToHost(QHostAddress(QString::fromStdString(host)), port);
    if (!socket.waitForConnected(5000))
        return "no connection";
    socket.write(request);
    socket.waitForBytesWritten(5000);
    QByteArray answer;
    // Reads until the peer closes or sends nothing for 5 seconds; the limit holds for each wait,
    // not for the whole answer.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

namespace {

// The group of nobody as the system names it: nogroup on Debian, nobody elsewhere.
QString NobodysGroup() {
    return ::getgrnam("nogroup") ? QStringLiteral("nogroup") : QStringLiteral("nobody");
}

// The client where the user nobody can run it: the build folder may lie in a folder closed to other
// users (a home folder), so nobody runs a copy in a folder of its own that everyone may enter. An empty
// text when the copy cannot be made; nobody's start then fails and says so.
QString ClientForNobody() {
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orma-loopback-XXXXXX"));
    static const QString copy = [] {
        const QString path = folder.filePath(QStringLiteral("orma-loopback-client"));
        const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        const bool made = folder.isValid() && QFile::setPermissions(folder.path(), everyone) &&
                          QFile::copy(QStringLiteral(ORMA_LOOPBACK_CLIENT), path) &&
                          QFile::setPermissions(path, everyone);
        return made ? path : QString();
    }();
    return copy;
}

std::pair<QString, QStringList> Command(TClientProcess::TUser user, const QStringList& arguments) {
    if (user == TClientProcess::TUser::Own)
        return {QStringLiteral(ORMA_LOOPBACK_CLIENT), arguments};
    const QString client = ClientForNobody();
    return {QStringLiteral("setpriv"),
            QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=") + NobodysGroup(),
                        QStringLiteral("--clear-groups"), QStringLiteral("--"), client} +
                arguments};
}

} // namespace

QString WhyNoOtherUser() {
    if (::geteuid() != 0)
        return QStringLiteral("this test runs as root, to start clients as the user nobody");
    if (!::getpwnam("nobody"))
        return QStringLiteral("the system has no user nobody");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("setpriv (util-linux) is not installed");
    // Without arguments the client only prints how to use it, which shows that nobody may run it.
    QProcess probe;
    const auto [program, arguments] = Command(TClientProcess::TUser::Nobody, {});
    probe.start(program, arguments);
    if (!probe.waitForFinished(30000) || probe.exitCode() != 2)
        return QStringLiteral("the user nobody cannot run %1: %2")
            .arg(QStringLiteral(ORMA_LOOPBACK_CLIENT), QString::fromLocal8Bit(probe.readAllStandardError()));
    return {};
}

struct TClientProcess::TProcess {
    QProcess process;
    QByteArray output;

    void Take() { output += process.readAllStandardOutput(); }
};

TClientProcess::TClientProcess(TUser user, const QStringList& arguments)
    : process_(std::make_unique<TProcess>()) {
    const auto [program, fullArguments] = Command(user, arguments);
    process_->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->process.start(program, fullArguments);
    process_->process.waitForStarted(30000);
}

TClientProcess::~TClientProcess() {
    Finish();
}

bool TClientProcess::WaitUntilReady(std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    for (;;) {
        process_->Take();
        if (process_->output.startsWith("ready\n") || process_->output.contains("\nready\n"))
            return true;
        if (process_->process.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        process_->process.waitForReadyRead(
            static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000)));
    }
}

QStringList TClientProcess::Lines() {
    process_->Take();
    return QString::fromLocal8Bit(process_->output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList TClientProcess::Finish() {
    if (process_->process.state() != QProcess::NotRunning) {
        process_->process.closeWriteChannel();
        if (!process_->process.waitForFinished(30000)) {
            process_->process.kill();
            process_->process.waitForFinished(5000);
        }
    }
    return Lines();
}

long long TClientProcess::ProcessId() const {
    return process_->process.processId();
}

QByteArray RunClient(TClientProcess::TUser user, const QStringList& arguments) {
    QProcess process;
    const auto [program, fullArguments] = Command(user, arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, fullArguments);
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

} // namespace orma::loopback
