#include "tests/e2e/StandInBrowser.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace orma::test {
namespace {

constexpr int kPageTimeoutMs = 60000;

} // namespace

TStandInBrowser::TStandInBrowser(const QString& folder)
    : pageFile_(
          QDir(folder.isEmpty() ? TempFolder() : folder).filePath(QStringLiteral("stand-in-page.html"))) {
    const QDir empty(TempFolder());
    empty.mkpath(QStringLiteral("no-handlers"));
    const QByteArray noHandlers = empty.filePath(QStringLiteral("no-handlers")).toLocal8Bit();
    for (const char* name : {"DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION"})
        qunsetenv(name);
    // Pointed at an empty folder, not unset: unset, these variables fall back to the system's
    // default folders, where real handlers may be registered.
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
        qputenv(name, noHandlers);
    qputenv("BROWSER", QByteArrayLiteral(ORMA_STAND_IN_BROWSER));
    qputenv("ORMA_STAND_IN_PAGE", pageFile_.toLocal8Bit());
}

void TStandInBrowser::SetDecision(const char* button) {
    qputenv("ORMA_STAND_IN_DECISION", button);
}

std::optional<QString> TStandInBrowser::ReceivedPage() const {
    QFile file(pageFile_);
    if (!test::WaitFor([&] { return file.exists(); }, kPageTimeoutMs) || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

namespace {

// A file that is missing or can't be opened reads as empty text, so Addresses() gives an empty
// list before the first start and tests can poll its size.
QString FileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

QStringList TStandInBrowser::Addresses() const {
    return FileText(pageFile_ + QStringLiteral(".addresses")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString TStandInBrowser::CommandLines() const {
    return FileText(pageFile_ + QStringLiteral(".cmdlines"));
}

QStringList TStandInBrowser::InheritedDescriptors() const {
    return FileText(pageFile_ + QStringLiteral(".fds")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::optional<long long> TStandInBrowser::HoldingProcess() const {
    const QString file = pageFile_ + QStringLiteral(".pid");
    // Waits for content, not mere existence, since a file can exist before its number is written.
    if (!test::WaitFor([&] { return !FileText(file).trimmed().isEmpty(); }, kPageTimeoutMs))
        return std::nullopt;
    return FileText(file).trimmed().toLongLong();
}

void TStandInBrowser::Release() const {
    QFile release(pageFile_ + QStringLiteral(".release"));
    static_cast<void>(release.open(QIODevice::WriteOnly));
}

void TStandInBrowser::ForgetReceivedPage() {
    // The empty suffix stands for the page itself; left in place, it would satisfy the next
    // ReceivedPage() at once with the old answer.
    for (const QString& suffix : {QString(), QStringLiteral(".addresses"), QStringLiteral(".cmdlines"),
                                  QStringLiteral(".fds"), QStringLiteral(".pid"), QStringLiteral(".release")})
        QFile::remove(pageFile_ + suffix);
}

void TStandInBrowser::Open(const QString& address) const {
    QProcess::startDetached(QStringLiteral(ORMA_STAND_IN_BROWSER), {address});
}

} // namespace orma::test
