// The file rewrite's system calls on Linux, macOS and other POSIX systems.
#include "orma/platform/AtomicFileRewrite.Detail.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orma::RewriteDetail {

const TNativeHandle kNoHandle = -1;

int LastSystemError() {
    return errno;
}

bool CloseNative(TNativeHandle handle) {
    return ::close(handle) == 0;
}

// The limit counts the bytes of the name as the system gets it.
bool FitsAsFileName(const QString& folder, const QString& name) {
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return QFile::encodeName(name).size() <= (limit > 0 ? limit : 255);
}

namespace {

// Calls again while a signal interrupted the call.
template <typename Call> auto Retrying(Call call) {
    decltype(call()) result;
    do
        result = call();
    while (result == -1 && errno == EINTR);
    return result;
}

} // namespace

namespace {

QString ResolvedPath(const QByteArray& name, const QString& fileName) {
    char* resolved = ::realpath(name.constData(), nullptr);
    if (!resolved)
        FailStep(QStringLiteral("Cannot resolve the path of %1").arg(Quoted(fileName)), errno);
    const QString path = QFile::decodeName(resolved);
    std::free(resolved);
    return path;
}

} // namespace

TOriginal OpenLocked(const QString& fileName) {
    const QByteArray name = QFile::encodeName(fileName);
    // Not blocking, so that a FIFO under the name cannot make the opening wait for a writer.
    TOriginal original{TNativeFile(Retrying([&] {
                           return ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
                       })),
                       {},
                       {}};
    const int fd = original.file.Handle();
    if (!original.file.IsOpen())
        FailStep(QStringLiteral("Cannot open %1").arg(Quoted(fileName)), errno);
    if (::fstat(fd, &original.facts) != 0)
        FailStep(QStringLiteral("Cannot read the attributes of %1").arg(Quoted(fileName)), errno);
    if (!S_ISREG(original.facts.st_mode))
        Fail(QStringLiteral("%1 is not a regular file").arg(Quoted(fileName)));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            Fail(QStringLiteral("%1 is locked by another rewrite; try again when it has finished")
                     .arg(Quoted(fileName)));
        FailStep(QStringLiteral("Cannot lock %1").arg(Quoted(fileName)), errno);
    }
    original.path = ResolvedPath(name, fileName);
    // A rewrite that ended between the opening and the locking has put a new file under the name; what
    // was opened is its former content.
    struct stat now {};
    if (::stat(QFile::encodeName(original.path).constData(), &now) != 0 ||
        now.st_dev != original.facts.st_dev || now.st_ino != original.facts.st_ino)
        Fail(QStringLiteral("%1 was replaced while it was being opened; try again").arg(Quoted(fileName)));
    return original;
}

TNativeFile CreateExclusive(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Owner-only while it is being written; the former permissions come when the content is complete.
    TNativeFile file(Retrying([&] {
        return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                      S_IRUSR | S_IWUSR);
    }));
    if (!file.IsOpen())
        FailStep(QStringLiteral("Cannot create the temporary file %1").arg(Quoted(path)), errno);
    return file;
}

qint64 ReadAt(TNativeHandle handle, char* data, qint64 length, qint64 offset) {
    return Retrying([&] { return ::pread(handle, data, static_cast<size_t>(length), offset); });
}

qint64 WriteAt(TNativeHandle handle, const char* data, qint64 length, qint64 offset) {
    return Retrying([&] { return ::pwrite(handle, data, static_cast<size_t>(length), offset); });
}

// Streaming hints, where the system has them. The former content is read once, so its cached pages
// go as soon as they are read instead of when the replaced file is freed at the end. The new content
// is sent to the disk as soon as it is written, so the disk works while the rest is produced and the
// flush at the end finds little left to do.
void AfterRead([[maybe_unused]] TNativeHandle handle, [[maybe_unused]] qint64 offset,
               [[maybe_unused]] qint64 length) {
#ifdef Q_OS_LINUX
    ::posix_fadvise(handle, offset, length, POSIX_FADV_DONTNEED);
#endif
}

void AfterWrite([[maybe_unused]] TNativeHandle handle, [[maybe_unused]] qint64 offset,
                [[maybe_unused]] qint64 length) {
#ifdef Q_OS_LINUX
    ::sync_file_range(handle, offset, length, SYNC_FILE_RANGE_WRITE);
#endif
}

qint64 FileSize(TNativeHandle handle) {
    struct stat facts {};
    if (::fstat(handle, &facts) != 0)
        FailStep(QStringLiteral("Cannot read the size of the file"), errno);
    return facts.st_size;
}

void TakeOverOwnerAndMode(const TOriginal& original, const TNativeFile& temp, const QString& fileName) {
    const int fd = temp.Handle();
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    if (::fchown(fd, original.facts.st_uid, original.facts.st_gid) != 0) {
        if (errno != EPERM)
            FailStep(QStringLiteral("Cannot give the new content of %1 its owner").arg(Quoted(fileName)),
                     errno);
        // Only a privileged process may give a file away. The group is kept where the process belongs
        // to it; otherwise the new file belongs to the user and group who rewrote it, which is no failure
        // (the variable, since glibc's fortified fchown may not be ignored by a cast).
        [[maybe_unused]] const int groupKept = ::fchown(fd, static_cast<uid_t>(-1), original.facts.st_gid);
    }
    if (::fchmod(fd, original.facts.st_mode & 07777) != 0)
        FailStep(QStringLiteral("Cannot give the new content of %1 its permissions").arg(Quoted(fileName)),
                 errno);
}

namespace {

// fsync, not fdatasync: the owner and permissions just set must be as durable as the content. On macOS
// fsync hands the data to the drive only, which may keep it in its cache; F_FULLFSYNC has the drive write
// it out, where the file system supports it.
int SyncToDisk(int fd) {
#ifdef Q_OS_DARWIN
    if (::fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
#endif
    return ::fsync(fd);
}

} // namespace

void FlushToDisk(const TNativeFile& temp, const QString& fileName) {
    if (SyncToDisk(temp.Handle()) != 0)
        FailStep(QStringLiteral("Cannot flush the new content of %1 to the disk").arg(Quoted(fileName)),
                 errno);
}

void Replace(TOriginal& original, const QString& tempPath, const QString& fileName) {
    if (::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(original.path).constData()) != 0)
        FailStep(QStringLiteral("Cannot replace %1 by its new content").arg(Quoted(fileName)), errno);
}

// The rename is durable only once the folder that holds the name is on the disk.
void FlushFolder(const QString& path, const QString& fileName) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    const TNativeFile directory(
        Retrying([&] { return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    // Some file systems cannot flush a folder (EINVAL); the rename is then as durable as they make it.
    if (!directory.IsOpen() || (SyncToDisk(directory.Handle()) != 0 && errno != EINVAL))
        FailStep(QStringLiteral("%1 was rewritten, but its folder could not be flushed to the disk")
                     .arg(Quoted(fileName)),
                 errno);
}

void RemoveFile(const QString& path) {
    ::unlink(QFile::encodeName(path).constData());
}

} // namespace orma::RewriteDetail
