#include "orma/platform/AtomicFileRewrite.h"

#include "orma/platform/AtomicFileRewrite.Detail.h"

#include <QDir>
#include <stdexcept>

namespace orma {

namespace RewriteDetail {

void Fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

void FailStep(const QString& step, int systemError) {
    Fail(QStringLiteral("%1: %2").arg(step, qt_error_string(systemError)));
}

QString Quoted(const QString& path) {
    return u'"' + QDir::toNativeSeparators(path) + u'"';
}

} // namespace RewriteDetail

namespace {

using namespace RewriteDetail;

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
        // The lock keeps out other rewrites only; what another writer put in meanwhile must not be lost.
        if (!Unchanged(original, fileName))
            Fail(QStringLiteral("%1 changed while it was being rewritten; nothing was replaced")
                     .arg(Quoted(fileName)));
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
