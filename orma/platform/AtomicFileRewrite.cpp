#include "orma/platform/AtomicFileRewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>
#include <utility>

#ifdef Q_OS_WIN
#include <string>
#include <windows.h>
#else
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orma {
namespace {

[[noreturn]] void Fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// A failed system call: what was being done, and the system's reason.
[[noreturn]] void FailStep(const QString& step, int systemError) {
    Fail(QStringLiteral("%1: %2").arg(step, qt_error_string(systemError)));
}

QString Quoted(const QString& path) {
    return u'"' + QDir::toNativeSeparators(path) + u'"';
}

// The system's calls, one set per system. Each throws with the step and the system's reason, except
// ReadAt and WriteAt, which return -1 and leave the reason to LastSystemError().
#ifdef Q_OS_WIN

using TNativeHandle = HANDLE;
const TNativeHandle kNoHandle = INVALID_HANDLE_VALUE;
struct TFileFacts {};

int LastSystemError() {
    return static_cast<int>(::GetLastError());
}

bool CloseNative(TNativeHandle handle) {
    return ::CloseHandle(handle) != 0;
}

std::wstring Wide(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// NTFS, FAT and ReFS take names of up to 255 UTF-16 units.
bool FitsAsFileName(const QString&, const QString& name) {
    return name.size() <= 255;
}

#else

using TNativeHandle = int;
constexpr TNativeHandle kNoHandle = -1;
using TFileFacts = struct stat;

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

// Calls again while a signal interrupted the call.
template <typename Call> auto Retrying(Call call) {
    decltype(call()) result;
    do
        result = call();
    while (result == -1 && errno == EINTR);
    return result;
}

#endif

// An open file, closed when the object goes.
class TNativeFile {
public:
    explicit TNativeFile(TNativeHandle handle = kNoHandle) : handle_(handle) {}
    ~TNativeFile() { Close(); }
    TNativeFile(TNativeFile&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}
    TNativeFile& operator=(TNativeFile&&) = delete;

    [[nodiscard]] bool IsOpen() const { return handle_ != kNoHandle; }
    [[nodiscard]] TNativeHandle Handle() const { return handle_; }
    // False when the system reported an error on closing (a late write error on some file systems).
    bool Close() { return !IsOpen() || CloseNative(std::exchange(handle_, kNoHandle)); }

private:
    TNativeHandle handle_;
};

// The file being rewritten: open for reading and locked.
struct TOriginal {
    TNativeFile file;
    QString path; // the file itself, also when the name given is a symbolic link
    TFileFacts facts;
};

#ifdef Q_OS_WIN

// The byte (offset 2^63 - 2) that a rewrite locks: no file holds data there.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;

// The system's final path comes in its long form: \\?\C:\… for a drive, \\?\UNC\server\share\… for a
// network share, whose usual form is \\server\share\….
QString WithoutLongPathPrefix(const QString& path) {
    if (path.startsWith(QStringLiteral("//?/UNC/"), Qt::CaseInsensitive))
        return QStringLiteral("//") + path.mid(8);
    if (path.startsWith(QStringLiteral("//?/")))
        return path.mid(4);
    return path;
}

TOriginal OpenLocked(const QString& fileName) {
    // Others may go on reading; the name may be replaced while the file is open.
    TNativeFile file(::CreateFileW(Wide(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        FailStep(QStringLiteral("Cannot open %1").arg(Quoted(fileName)), LastSystemError());
    if (::GetFileType(file.Handle()) != FILE_TYPE_DISK)
        Fail(QStringLiteral("%1 is not a regular file").arg(Quoted(fileName)));
    // Windows locks byte ranges against every program: a lock on the data would stop others reading it.
    // The lock is on one byte far beyond any file's end, which only rewrites through here look at.
    OVERLAPPED beyondTheData{};
    beyondTheData.Offset = kLockOffsetLow;
    beyondTheData.OffsetHigh = kLockOffsetHigh;
    if (!::LockFileEx(file.Handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &beyondTheData)) {
        if (::GetLastError() == ERROR_LOCK_VIOLATION)
            Fail(QStringLiteral("%1 is locked by another rewrite; try again when it has finished")
                     .arg(Quoted(fileName)));
        FailStep(QStringLiteral("Cannot lock %1").arg(Quoted(fileName)), LastSystemError());
    }
    std::wstring path(32768, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(file.Handle(), path.data(), DWORD(path.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= path.size())
        FailStep(QStringLiteral("Cannot resolve the path of %1").arg(Quoted(fileName)), LastSystemError());
    return {
        std::move(file),
        WithoutLongPathPrefix(QDir::fromNativeSeparators(QString::fromWCharArray(path.data(), int(length)))),
        {}};
}

TNativeFile CreateExclusive(const QString& path) {
    TNativeFile file(::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        FailStep(QStringLiteral("Cannot create the temporary file %1").arg(Quoted(path)), LastSystemError());
    return file;
}

OVERLAPPED At(qint64 offset) {
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    return at;
}

qint64 ReadAt(TNativeHandle handle, char* data, qint64 length, qint64 offset) {
    OVERLAPPED at = At(offset);
    DWORD got = 0;
    if (::ReadFile(handle, data, DWORD(std::min<qint64>(length, 1 << 30)), &got, &at))
        return got;
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

qint64 WriteAt(TNativeHandle handle, const char* data, qint64 length, qint64 offset) {
    OVERLAPPED at = At(offset);
    DWORD put = 0;
    return ::WriteFile(handle, data, DWORD(std::min<qint64>(length, 1 << 30)), &put, &at) ? qint64(put) : -1;
}

// No streaming hints here: the system's cache manager reads ahead and writes behind by itself.
void AfterRead(TNativeHandle, qint64, qint64) {}
void AfterWrite(TNativeHandle, qint64, qint64) {}

qint64 FileSize(TNativeHandle handle) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle, &size))
        FailStep(QStringLiteral("Cannot read the size of the file"), LastSystemError());
    return size.QuadPart;
}

// ReplaceFileW gives the new file the former one's attributes and security.
void TakeOverOwnerAndMode(const TOriginal&, const TNativeFile&, const QString&) {}

void FlushToDisk(const TNativeFile& temp, const QString& fileName) {
    if (!::FlushFileBuffers(temp.Handle()))
        FailStep(QStringLiteral("Cannot flush the new content of %1 to the disk").arg(Quoted(fileName)),
                 LastSystemError());
}

void Replace(TOriginal& original, const QString& tempPath, const QString& fileName) {
    // Windows replaces no file that is open, so the lock goes just before.
    original.file.Close();
    if (!::ReplaceFileW(Wide(original.path).c_str(), Wide(tempPath).c_str(), nullptr,
                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        FailStep(QStringLiteral("Cannot replace %1 by its new content").arg(Quoted(fileName)),
                 LastSystemError());
}

// The file system's journal makes the replacement durable; folders cannot be flushed here.
void FlushFolder(const QString&, const QString&) {}

void RemoveFile(const QString& path) {
    ::DeleteFileW(Wide(path).c_str());
}

#else

QString ResolvedPath(const QByteArray& name, const QString& fileName) {
    char* resolved = ::realpath(name.constData(), nullptr);
    if (!resolved)
        FailStep(QStringLiteral("Cannot resolve the path of %1").arg(Quoted(fileName)), errno);
    const QString path = QFile::decodeName(resolved);
    std::free(resolved);
    return path;
}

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
        // to it; otherwise the new file belongs to the user and group who rewrote it.
        static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), original.facts.st_gid));
    }
    if (::fchmod(fd, original.facts.st_mode & 07777) != 0)
        FailStep(QStringLiteral("Cannot give the new content of %1 its permissions").arg(Quoted(fileName)),
                 errno);
}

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

#endif

// An unbuffered device over an open file that reads and writes at the device's position.
class TNativeFileDevice : public QIODevice {
public:
    TNativeFileDevice(TNativeHandle handle, OpenMode mode) : handle_(handle) { open(mode | Unbuffered); }
    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override { return FileSize(handle_); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 got = ReadAt(handle_, data, maxSize, pos());
        if (got < 0)
            setErrorString(qt_error_string(LastSystemError()));
        else
            AfterRead(handle_, pos(), got);
        return got;
    }
    qint64 writeData(const char* data, qint64 length) override {
        for (qint64 done = 0; done < length;) {
            // A write that stops short (a full disk, a file size limit) is followed by one that says why.
            const qint64 put = WriteAt(handle_, data + done, length - done, pos() + done);
            if (put <= 0) {
                setErrorString(put < 0 ? qt_error_string(LastSystemError())
                                       : QStringLiteral("The system took no more bytes"));
                return -1;
            }
            done += put;
        }
        AfterWrite(handle_, pos(), length);
        return length;
    }

private:
    TNativeHandle handle_;
};

void WriteNewContent(const TOriginal& original, const TNativeFile& temp, const TRewriteContent& content) {
    TNativeFileDevice in(original.file.Handle(), QIODevice::ReadOnly);
    TNativeFileDevice out(temp.Handle(), QIODevice::WriteOnly);
    content(in, out);
}

} // namespace

QString FileNameThatFits(const QString& folder, QString stem, const QString& suffix) {
    while (!stem.isEmpty() && !FitsAsFileName(folder, stem + suffix)) {
        stem.chop(1);
        // Never half of a surrogate pair.
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + suffix;
}

void RewriteFileAtomically(const QString& fileName, const TTemporaryPathRule& temporaryPath,
                           const TRewriteContent& content) {
    TOriginal original = OpenLocked(fileName);
    const QString tempPath = temporaryPath(original.path);
    TNativeFile temp = CreateExclusive(tempPath);
    try {
        WriteNewContent(original, temp, content);
        TakeOverOwnerAndMode(original, temp, fileName);
        FlushToDisk(temp, fileName);
        if (!temp.Close())
            FailStep(QStringLiteral("Cannot write the new content of %1").arg(Quoted(fileName)),
                     LastSystemError());
        Replace(original, tempPath, fileName);
    } catch (...) {
        temp.Close();
        // A temporary file that cannot be removed holds nothing that the original does not hold.
        RemoveFile(tempPath);
        throw;
    }
    FlushFolder(original.path, fileName);
}

} // namespace orma
