#include "orma/platform/StopRequests.h"

#include <QtGlobal>
#include <atomic>
#include <csignal>

#ifdef Q_OS_WIN
#include <windows.h>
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

BOOL WINAPI OnConsoleEvent(DWORD event) {
    Request(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM);
    return TRUE;
}

#else

void OnSignal(int signal) {
    Request(signal);
}

#endif

} // namespace

void CatchStopRequests() {
#ifdef Q_OS_WIN
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes go on; the flag is looked at between them.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM})
        ::sigaction(signal, &action, nullptr);
#endif
}

int StopRequestSignal() {
    return stopSignal.load();
}

} // namespace orma
