/*
 * Brings about system failures for tests: full files, scarce memory, small disks, missing file
 * rights. The limit classes change a soft resource limit of the whole process in the constructor
 * and restore the former value in the destructor, so objects of one kind must end in reverse order
 * of their making. Loss of privileges is kept to a thread of its own instead, which ends with the
 * work.
 */
#include "tests/support/SystemFaults.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <exception>
#include <linux/capability.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace orma::test {
namespace {

// Reads errno, so it must be called right after the failing call, before another one overwrites
// it.
QString Reason() {
    return qt_error_string(errno);
}

// The calling thread's capabilities; the change stays with the thread.
void DropFilePrivilegesOfThisThread() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Filled with the present sets first, so that only the three bits below change; the permitted
    // set stays whole.
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        throw std::runtime_error("capget: " + Reason().toStdString());
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    if (::syscall(SYS_capset, &header, data) != 0)
        throw std::runtime_error("capset: " + Reason().toStdString());
}

} // namespace

TFileSizeLimit::TFileSizeLimit(qint64 bytes) {
    // Ignored, the signal lets the write fail with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    formerLimit_ = limit.rlim_cur;
    // Only the soft limit goes down. The hard one stays, which allows the destructor to raise it
    // again.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("setrlimit: " + Reason().toStdString());
}

TFileSizeLimit::~TFileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(formerLimit_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

namespace {

// A size in /proc/self/status (VmSize, VmRSS, VmHWM), in bytes.
qint64 StatusBytes(const QByteArray& name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read /proc/self/status");
    // The colon keeps a name from matching a longer one. A line "VmRSS: 2048 kB" gives 2048 * 1024
    // = 2097152.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    throw std::runtime_error("no " + name.toStdString() + " in /proc/self/status");
}

void SetAddressSpaceLimit(rlim_t bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        throw std::runtime_error("setrlimit: " + Reason().toStdString());
}

} // namespace

TAddressSpaceGrowthLimit::TAddressSpaceGrowthLimit(qint64 bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    formerLimit_ = limit.rlim_cur;
    // The system limits the total, not the growth, so what is mapped now is added: 500 MiB in use
    // and 64 MiB allowed give 564 MiB.
    SetAddressSpaceLimit(static_cast<rlim_t>(StatusBytes("VmSize") + bytes));
}

TAddressSpaceGrowthLimit::~TAddressSpaceGrowthLimit() {
    SetAddressSpaceLimit(static_cast<rlim_t>(formerLimit_));
}

TPeakResidentGrowth::TPeakResidentGrowth() {
    // Writing 5 sets the kernel's peak mark, VmHWM, back to the present resident size.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        throw std::runtime_error("cannot reset the peak mark in /proc/self/clear_refs");
    // QFile buffers the byte; closing passes it on before the baseline is read.
    clear.close();
    baseline_ = StatusBytes("VmRSS");
}

// Memory freed since still counts, as the peak does not fall.
qint64 TPeakResidentGrowth::Bytes() const {
    return StatusBytes("VmHWM") - baseline_;
}

TSmallFileSystem::TSmallFileSystem(const QString& folder, qint64 bytes) : folder_(folder) {
    // To tmpfs a size of 0 means no limit.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("orma-test", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0)
        whyNot_ = QStringLiteral("cannot mount a small file system: %1").arg(Reason());
}

TSmallFileSystem::~TSmallFileSystem() {
    // Detaching works even while files in it are open.
    if (IsMounted())
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

void RunWithoutFilePrivileges(const std::function<void()>& work) {
    std::exception_ptr error;
    // An exception leaving a thread's function would end the program, so it is carried over and
    // thrown again after the join.
    std::thread thread([&] {
        try {
            DropFilePrivilegesOfThisThread();
            work();
        } catch (...) {
            error = std::current_exception();
        }
    });
    thread.join();
    if (error)
        std::rethrow_exception(error);
}

// Writes whyNot on failure only; it must not be null.
bool GiveFileTo(const QString& path, uint owner, uint group, QString* whyNot) {
    if (::chown(QFile::encodeName(path).constData(), owner, group) == 0)
        return true;
    *whyNot = QStringLiteral("cannot give a file away: %1").arg(Reason());
    return false;
}

// The id must be positive: kill takes 0 as the caller's whole process group.
void SendSignal(qint64 processId, int signal) {
    ::kill(static_cast<pid_t>(processId), signal);
}

} // namespace orma::test
