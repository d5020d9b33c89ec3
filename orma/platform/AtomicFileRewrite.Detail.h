#pragma once
// The file rewrite's calls into the system, one source file per system, which CMake chooses
// (AtomicFileRewrite.Posix.cpp, AtomicFileRewrite.Windows.cpp); not part of the installed headers.
// Each call throws with the step and the system's reason, except ReadAt and WriteAt, which return -1
// and leave the reason to LastSystemError().
#include <QString>
#include <QtGlobal>
#include <utility>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace orma::RewriteDetail {

#ifdef Q_OS_WIN
using TNativeHandle = void*; // HANDLE
// What tells whether a file changed: which file it is, its size and its times (100 ns units).
struct TFileFacts {
    quint32 volume = 0;
    quint64 index = 0;
    qint64 size = 0;
    qint64 lastWrite = 0;
    qint64 change = 0;
};
#else
using TNativeHandle = int;
using TFileFacts = struct stat;
#endif
extern const TNativeHandle kNoHandle;

[[noreturn]] void Fail(const QString& message);
// A failed system call: what was being done, and the system's reason.
[[noreturn]] void FailStep(const QString& step, int systemError);
[[nodiscard]] QString Quoted(const QString& path);

[[nodiscard]] int LastSystemError();
bool CloseNative(TNativeHandle handle);
// Whether name fits as a file name on the file system that holds folder.
[[nodiscard]] bool FitsAsFileName(const QString& folder, const QString& name);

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

// Opens the file for reading and locks it for this rewrite.
[[nodiscard]] TOriginal OpenLocked(const QString& fileName);
[[nodiscard]] TNativeFile CreateExclusive(const QString& path);
qint64 ReadAt(TNativeHandle handle, char* data, qint64 length, qint64 offset);
qint64 WriteAt(TNativeHandle handle, const char* data, qint64 length, qint64 offset);
// Streaming hints after a read or a write, where the system has them.
void AfterRead(TNativeHandle handle, qint64 offset, qint64 length);
void AfterWrite(TNativeHandle handle, qint64 offset, qint64 length);
[[nodiscard]] qint64 FileSize(TNativeHandle handle);
void TakeOverOwnerAndMode(const TOriginal& original, const TNativeFile& temp, const QString& fileName);
void FlushToDisk(const TNativeFile& temp, const QString& fileName);
// False when the file is no longer what it was when it was opened: another file under its name, or
// another size, modification or change time, as when a program that takes no lock wrote to it.
[[nodiscard]] bool Unchanged(const TOriginal& original, const QString& fileName);
void Replace(TOriginal& original, const QString& tempPath, const QString& fileName);
void FlushFolder(const QString& path, const QString& fileName);
void RemoveFile(const QString& path);

} // namespace orma::RewriteDetail
