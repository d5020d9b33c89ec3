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
struct TFileFacts {};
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
void Replace(TOriginal& original, const QString& tempPath, const QString& fileName);
void FlushFolder(const QString& path, const QString& fileName);
void RemoveFile(const QString& path);

} // namespace orma::RewriteDetail
