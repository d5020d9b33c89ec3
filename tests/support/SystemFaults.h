#pragma once
// Real faults made with the system's own means (Linux): a file size limit, a small file system, a
// thread without the privileges that pass over permissions, another owner for a file, and signals to a
// process for the tests of file rewriting; a bound on the process's memory, and a measure of its peak, for
// those of bounded parsing and painting.
#include <QString>
#include <QtGlobal>
#include <functional>

namespace orma::test {

// While the object lives, a write past `bytes` into any file fails with "File too large" instead
// of ending the process.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(qint64 bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    quint64 formerLimit_ = 0;
};

// While the object lives, the process's address space may grow by at most `bytes` beyond what it is
// when the object is made: a mapping or allocation beyond fails (RLIMIT_AS), whether its pages are
// touched or only reserved. So whatever ran meanwhile, the process's peak memory stayed below that.
class TAddressSpaceGrowthLimit {
public:
    explicit TAddressSpaceGrowthLimit(qint64 bytes);
    ~TAddressSpaceGrowthLimit();
    TAddressSpaceGrowthLimit(const TAddressSpaceGrowthLimit&) = delete;
    TAddressSpaceGrowthLimit& operator=(const TAddressSpaceGrowthLimit&) = delete;

private:
    quint64 formerLimit_ = 0;
};

// How far the process's resident memory rose at its peak since the object was made (the system's peak
// mark, VmHWM, is reset when it is made).
class TPeakResidentGrowth {
public:
    TPeakResidentGrowth();
    [[nodiscard]] qint64 Bytes() const;

private:
    qint64 baseline_ = 0;
};

// A file system of `bytes` (a whole number of 4 KiB pages) mounted on an empty folder while the
// object lives. Mounting needs a privilege; WhyNot() tells why it failed.
class TSmallFileSystem {
public:
    TSmallFileSystem(const QString& folder, qint64 bytes);
    ~TSmallFileSystem();
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    [[nodiscard]] bool IsMounted() const { return whyNot_.isEmpty(); }
    [[nodiscard]] const QString& WhyNot() const { return whyNot_; }

private:
    QString folder_;
    QString whyNot_;
};

// Runs `work` on a thread of its own that lacks the privileges passing over file permissions, so
// that a read-only folder stops it also when the tests run as root. Its exception goes on.
void RunWithoutFilePrivileges(const std::function<void()>& work);

// Gives a file to another owner and group; false (with the reason in `whyNot`) where the process
// may not.
bool GiveFileTo(const QString& path, uint owner, uint group, QString* whyNot);

void SendSignal(qint64 processId, int signal);

} // namespace orma::test
