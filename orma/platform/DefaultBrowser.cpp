#include "orma/platform/DefaultBrowser.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>

namespace orma {
namespace {

TBrowserOpener& Opener() {
    static TBrowserOpener opener;
    return opener;
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// The opener is the application object's child, not the caller's: closing the window that asked must
// not end the browser that xdg-open may be waiting for. It deletes itself when it ends, or goes with
// the application object (ending xdg-open, not the browser it started).
void RunXdgOpen(const QUrl& url, QObject* context, std::function<void()> failed) {
    auto* opener = new QProcess(QCoreApplication::instance());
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
    opener->setStandardInputFile(QProcess::nullDevice());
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
