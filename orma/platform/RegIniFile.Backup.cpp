// The settings store's INI file (Linux, macOS and other POSIX systems): no write through a link to another
// user's file, and a copy of what a rewrite would lose.
#include "orma/platform/RegIniFile.h"

#include "orma/platform/RegIniFile.Detail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace orma::RegIniDetail {
namespace {

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// exists() follows links, so a dangling link counts as not owned. The comparison uses the
// effective user, so for root a file of an ordinary user is somebody else's.
bool OwnedByThisUser(const QFileInfo& file) {
    return file.exists() && file.ownerId() == ::geteuid();
}

void ReportOnce(const QString& message) {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ERegistryError(QStringLiteral("Die Einstellungen in „%1“ können nicht gelesen werden: %2")
                                 .arg(Native(path), file.errorString()));
    return file.readAll();
}

// What the store writes when it rewrites `former` without a change of its own: the store itself reads
// a copy and writes it again.
QByteArray RewrittenByTheStore(const QByteArray& former) {
    const QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("registry.ini"));
    QFile file(copy);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(former) != former.size())
        throw ERegistryError(
            QStringLiteral("Die Einstellungen können nicht geprüft werden: %1").arg(file.errorString()));
    file.close();
    {
        // The inner block ends the store's life before the copy is read back: its destructor
        // writes the pending change.
        QSettings store(copy, QSettings::IniFormat);
        const QStringList keys = store.allKeys();
        // Without keys there is nothing to set again. The empty result differs from a former text
        // holding, say, just comment lines, so that text gets its backup.
        if (keys.isEmpty())
            return {};
        // Setting one key to its own value marks the store as changed, which makes it write the
        // whole file anew.
        store.setValue(keys.first(), store.value(keys.first()));
    }
    return Contents(copy);
}

void WriteBackup(const QString& storeFile, const QByteArray& former) {
    const QString backup = storeFile + QStringLiteral(".bak");
    // The backup's name can itself be a link, so it gets the same check as the store file.
    RefuseLinkToAnotherUsersFile(backup);
    QSaveFile file(backup);
    // The steps run in this order and stop at the first failure. QSaveFile puts the text in place
    // at commit(), so until then an earlier backup stays as it was; a successful commit replaces
    // it.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFile::permissions(storeFile)) &&
                         file.write(former) == former.size() && file.commit();
    if (!written)
        throw ERegistryError(QStringLiteral("Die bisherigen Einstellungen können nicht als „%1“ gesichert "
                                            "werden (%2); sie werden daher nicht geändert.")
                                 .arg(Native(backup), file.errorString()));
}

} // namespace

void RefuseLinkToAnotherUsersFile(const QString& path) {
    const QFileInfo link(path);
    if (!link.isSymLink())
        return;
    // canonicalFilePath() follows a chain of links to its end but is empty for a dangling one; the
    // link's direct target then serves for the message.
    const QFileInfo target(link.canonicalFilePath().isEmpty() ? link.symLinkTarget()
                                                              : link.canonicalFilePath());
    if (OwnedByThisUser(target))
        return;
    const QString message =
        QStringLiteral("Die Einstellungen werden nicht gespeichert: „%1“ verweist auf „%2“, eine Datei, die "
                       "nicht dem Benutzer gehört, unter dem das Programm läuft. Entfernen Sie den Verweis, "
                       "oder starten Sie das Programm als Eigentümer der Datei.")
            .arg(Native(path), Native(target.filePath()));
    ReportOnce(message);
    throw ERegistryError(message);
}

void KeepFormerFileIfLossy(const QString& storeFile) {
    if (!QFileInfo(storeFile).isFile())
        return;
    const QByteArray former = Contents(storeFile);
    // A blank file is settled first: a single newline would otherwise differ from the empty
    // rewrite and be backed up for nothing.
    const bool lossy = former.trimmed().isEmpty() ? false : RewrittenByTheStore(former) != former;
    if (lossy)
        WriteBackup(storeFile, former);
}

} // namespace orma::RegIniDetail
