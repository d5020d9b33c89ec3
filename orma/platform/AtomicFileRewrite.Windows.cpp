// The file rewrite's system calls on Windows.
#include "orma/platform/AtomicFileRewrite.Detail.h"

#include <QDir>
#include <algorithm>
#include <string>
#include <windows.h>

namespace orma::RewriteDetail {

const TNativeHandle kNoHandle = INVALID_HANDLE_VALUE;

int LastSystemError() {
    return static_cast<int>(::GetLastError());
}

bool CloseNative(TNativeHandle handle) {
    return ::CloseHandle(handle) != 0;
}

namespace {

std::wstring Wide(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

// NTFS, FAT and ReFS take names of up to 255 UTF-16 units.
bool FitsAsFileName(const QString&, const QString& name) {
    return name.size() <= 255;
}

// The byte (offset 2^63 - 2) that a rewrite locks: no file holds data there.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;

namespace {

// The system's final path comes in its long form: \\?\C:\… for a drive, \\?\UNC\server\share\… for a
// network share, whose usual form is \\server\share\….
QString WithoutLongPathPrefix(const QString& path) {
    if (path.startsWith(QStringLiteral("//?/UNC/"), Qt::CaseInsensitive))
        return QStringLiteral("//") + path.mid(8);
    if (path.startsWith(QStringLiteral("//?/")))
        return path.mid(4);
    return path;
}

qint64 Ticks(const LARGE_INTEGER& time) {
    return time.QuadPart;
}

// Which file the handle names, its size and times; false with the reason in GetLastError.
bool ReadFacts(HANDLE handle, TFileFacts& facts) {
    BY_HANDLE_FILE_INFORMATION identity{};
    FILE_BASIC_INFO times{};
    if (!::GetFileInformationByHandle(handle, &identity) ||
        !::GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times))
        return false;
    facts.volume = identity.dwVolumeSerialNumber;
    facts.index = (quint64(identity.nFileIndexHigh) << 32) | identity.nFileIndexLow;
    facts.size = (qint64(identity.nFileSizeHigh) << 32) | identity.nFileSizeLow;
    facts.lastWrite = Ticks(times.LastWriteTime);
    facts.change = Ticks(times.ChangeTime);
    return true;
}

bool SameFacts(const TFileFacts& a, const TFileFacts& b) {
    return a.volume == b.volume && a.index == b.index && a.size == b.size && a.lastWrite == b.lastWrite &&
           a.change == b.change;
}

} // namespace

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
    TFileFacts facts;
    if (!ReadFacts(file.Handle(), facts))
        FailStep(QStringLiteral("Cannot read the attributes of %1").arg(Quoted(fileName)), LastSystemError());
    std::wstring path(32768, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(file.Handle(), path.data(), DWORD(path.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= path.size())
        FailStep(QStringLiteral("Cannot resolve the path of %1").arg(Quoted(fileName)), LastSystemError());
    return {
        std::move(file),
        WithoutLongPathPrefix(QDir::fromNativeSeparators(QString::fromWCharArray(path.data(), int(length)))),
        facts};
}

TNativeFile CreateExclusive(const QString& path) {
    TNativeFile file(::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        FailStep(QStringLiteral("Cannot create the temporary file %1").arg(Quoted(path)), LastSystemError());
    return file;
}

namespace {

OVERLAPPED At(qint64 offset) {
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    return at;
}

} // namespace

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

// No program may write to the file while it is open here (the sharing mode allows no writer), but one
// that had it open before, or a rename under its name, still can change it.
bool Unchanged(const TOriginal& original, const QString& fileName) {
    TFileFacts now;
    if (!ReadFacts(original.file.Handle(), now))
        FailStep(QStringLiteral("Cannot read the attributes of %1").arg(Quoted(fileName)), LastSystemError());
    const TNativeFile named(::CreateFileW(Wide(original.path).c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    TFileFacts underTheName;
    return SameFacts(now, original.facts) && named.IsOpen() && ReadFacts(named.Handle(), underTheName) &&
           SameFacts(underTheName, original.facts);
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

} // namespace orma::RewriteDetail
