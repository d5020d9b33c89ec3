#include "orma/platform/StopRequests.h"

#include <QtGlobal>
#include <atomic>
#include <csignal>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace orma {
namespace {

// Lock-free, so that the handler may set it.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void Request(int signal) {
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
}

#ifdef Q_OS_WIN

// Windows ends the process as soon as the handler of a close, logoff or shutdown event returns, and
// at the latest after about 5 seconds; the handler waits for the clean-up for a little less.
constexpr DWORD kCleanUpGraceMs = 4500;

// Set by EndAsStopRequested once the stopped operation has cleaned up.
HANDLE CleanedUp() {
    static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    Request(interrupt ? SIGINT : SIGTERM);
    if (!interrupt)
        ::WaitForSingleObject(CleanedUp(), kCleanUpGraceMs);
    return TRUE;
}

#else

// Every signal whose default action ends the process and that may be caught.
constexpr int kStopSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

void OnSignal(int signal) {
    Request(signal);
}

bool IsIgnored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

#endif

} // namespace

void CatchStopRequests() {
#ifdef Q_OS_WIN
    static_cast<void>(CleanedUp());
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes go on; the flag is looked at between them.
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals)
        if (!IsIgnored(signal))
            ::sigaction(signal, &action, nullptr);
#endif
}

int StopRequestSignal() {
    return stopSignal.load();
}

void EndAsStopRequested() {
#ifdef Q_OS_WIN
    ::SetEvent(CleanedUp());
    // What Windows reports for a console program ended by Ctrl-C (STATUS_CONTROL_C_EXIT).
    ::ExitProcess(0xC000013A);
#else
    const int signal = StopRequestSignal();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t just{};
    sigemptyset(&just);
    sigaddset(&just, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    ::raise(signal);
    // Not reached for a signal that ends the process; the shell's form of the same news otherwise.
    ::_exit(128 + signal);
#endif
}

} // namespace orma
