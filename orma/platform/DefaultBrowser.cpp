#include "orma/platform/DefaultBrowser.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace orma {
namespace {

TBrowserOpener& Opener() {
    static TBrowserOpener opener;
    return opener;
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// xdg-open, and so the browser it starts, gets standard input, output and error only: every other
// descriptor of this program (a library's included) is marked close-on-exec in the child before it
// runs the opener. Qt's own pipe to the child is close-on-exec already and keeps working.
void KeepOnlyStandardStreams(rlim_t descriptorLimit) {
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // Kernels before 5.11: one descriptor at a time (fcntl is safe between fork and exec).
    for (rlim_t descriptor = 3; descriptor < descriptorLimit; ++descriptor) {
        const int flags = ::fcntl(static_cast<int>(descriptor), F_GETFD);
        if (flags >= 0)
            ::fcntl(static_cast<int>(descriptor), F_SETFD, flags | FD_CLOEXEC);
    }
}

rlim_t DescriptorLimit() {
    rlimit limit{};
    constexpr rlim_t kAssumed = 65536;
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur
                                                                                      : kAssumed;
}

// The opener is the application object's child, not the caller's: closing the window that asked must
// not end the browser that xdg-open may be waiting for. It deletes itself when it ends. When the
// application object goes first, xdg-open is ended (the browser it started goes on, as a process of
// its own) and waited for, which Qt would otherwise warn about.
class TOpenerProcess final : public QProcess {
public:
    using QProcess::QProcess;
    ~TOpenerProcess() override {
        if (state() == NotRunning)
            return;
        disconnect();
        terminate();
        if (!waitForFinished(kEndWait))
            kill();
        waitForFinished(kEndWait);
    }

private:
    static constexpr int kEndWait = 1000;
};

void RunXdgOpen(const QUrl& url, QObject* context, std::function<void()> failed) {
    auto* opener = new TOpenerProcess(QCoreApplication::instance());
    const QPointer<QObject> guard(context);
    const auto report = [guard, failed = std::move(failed)] {
        if (guard)
            failed();
    };
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, report](int code, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if (status != QProcess::NormalExit || code != 0)
                             report();
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, url, report](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         opener->deleteLater();
                         // Without xdg-open, Qt tries the browsers it knows itself.
                         if (!QDesktopServices::openUrl(url))
                             report();
                     });
    // Nothing reads pipes to it: the browser's output goes where this program's goes, not into a pipe
    // that fills up and holds the browser.
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setChildProcessModifier([limit = DescriptorLimit()] { KeepOnlyStandardStreams(limit); });
    opener->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}
#endif

} // namespace

void OpenInDefaultBrowser(const QUrl& url, QObject* context, std::function<void()> failed) {
    if (Opener()) {
        if (!Opener()(url))
            failed();
        return;
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Web addresses only: Qt hands other schemes to the handlers registered with it.
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        RunXdgOpen(url, context, std::move(failed));
        return;
    }
#endif
    static_cast<void>(context);
    if (!QDesktopServices::openUrl(url))
        failed();
}

void SetDefaultBrowserOpener(TBrowserOpener opener) {
    Opener() = std::move(opener);
}

} // namespace orma
