#include "orma/platform/NativeThread.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#elif defined(Q_OS_DARWIN)
#include <pthread.h>
#include <sched.h>
#else
#error "Thread names and priorities are not mapped for this system"
#endif

namespace orma {

#if defined(Q_OS_WIN)

TNativeThreadId CurrentNativeThreadId() {
    return static_cast<TNativeThreadId>(GetCurrentThreadId());
}

// Windows 10 has it, but not every SDK declares it (MinGW-w64's headers before version 11): looked up in
// kernel32 instead, where it is missing only on releases that Qt 6 does not run on.
void SetCurrentThreadName(const QString& name) {
    using TSetThreadDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const auto setDescription = reinterpret_cast<TSetThreadDescription>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (setDescription)
        setDescription(GetCurrentThread(), reinterpret_cast<const wchar_t*>(name.utf16()));
}

bool SetNativeThreadPriority(TNativeThreadId thread, TThreadPriority priority) {
    static constexpr int kLevels[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                                      THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                                      THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                                      THREAD_PRIORITY_TIME_CRITICAL};
    HANDLE handle = OpenThread(THREAD_SET_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(thread));
    if (!handle)
        return false;
    const bool done = SetThreadPriority(handle, kLevels[static_cast<int>(priority)]) != 0;
    CloseHandle(handle);
    return done;
}

#else

namespace {

// The system keeps 15 bytes of a name; cut at a character boundary so the name stays valid UTF-8.
QByteArray ShortName(const QString& name) {
    QString part = name;
    QByteArray bytes = part.toUtf8();
    while (bytes.size() > 15) {
        part.chop(1);
        bytes = part.toUtf8();
    }
    return bytes;
}

} // namespace

#if defined(Q_OS_LINUX)

TNativeThreadId CurrentNativeThreadId() {
    return static_cast<TNativeThreadId>(syscall(SYS_gettid));
}

void SetCurrentThreadName(const QString& name) {
    pthread_setname_np(pthread_self(), ShortName(name).constData());
}

bool SetNativeThreadPriority(TNativeThreadId thread, TThreadPriority priority) {
    // Linux keeps a nice value per thread; the levels spread over it as the Windows levels do.
    static constexpr int kNice[] = {19, 10, 5, 0, -5, -10, -20};
    return setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kNice[static_cast<int>(priority)]) == 0;
}

#else // Darwin

TNativeThreadId CurrentNativeThreadId() {
    return reinterpret_cast<TNativeThreadId>(pthread_self());
}

void SetCurrentThreadName(const QString& name) {
    pthread_setname_np(ShortName(name).constData());
}

bool SetNativeThreadPriority(TNativeThreadId thread, TThreadPriority priority) {
    // The levels spread evenly over the time-sharing policy's range.
    const int lowest = sched_get_priority_min(SCHED_OTHER);
    const int highest = sched_get_priority_max(SCHED_OTHER);
    sched_param param{};
    param.sched_priority = lowest + (highest - lowest) * static_cast<int>(priority) /
                                        static_cast<int>(TThreadPriority::tpTimeCritical);
    return pthread_setschedparam(reinterpret_cast<pthread_t>(thread), SCHED_OTHER, &param) == 0;
}

#endif
#endif

} // namespace orma
