#include "tests/support/Watchdog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#if defined(__linux__)
#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORMA_SANITIZER_STACKS
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORMA_SANITIZER_STACKS
#endif
#endif
#ifdef ORMA_SANITIZER_STACKS
#include <sanitizer/common_interface_defs.h>
#endif

namespace orma::test {
namespace {

using Clock = std::chrono::steady_clock;

#if defined(__linux__)
// Once the watchdog fires, nothing allocates: the hang may be a thread that holds the allocator's lock.

// Writes printf-style text straight to stderr (a plain text as it stands: a format without arguments is
// what the format-security check refuses).
template <typename... Args> void Say(const char* format, Args... args) {
    char text[512];
    int length = 0;
    if constexpr (sizeof...(args) == 0)
        length = std::snprintf(text, sizeof text, "%s", format);
    else
        length = std::snprintf(text, sizeof text, format, args...);
    if (length > 0) [[maybe_unused]]
        const ssize_t written = write(STDERR_FILENO, text, std::min<std::size_t>(length, sizeof text - 1));
}

// The start of a file of /proc/self/task/<thread>/, as text (empty when it cannot be read).
template <std::size_t N> const char* ReadTaskFile(pid_t thread, const char* name, char (&text)[N]) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/%s", static_cast<int>(thread), name);
    text[0] = '\0';
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return text;
    const ssize_t length = read(file, text, N - 1);
    close(file);
    text[length > 0 ? length : 0] = '\0';
    return text;
}

// Whether the thread blocks the signal (the "SigBlk" mask of its status).
bool Blocks(pid_t thread, int signal) {
    char status[4096];
    const char* mask = std::strstr(ReadTaskFile(thread, "status", status), "SigBlk:");
    return mask && (std::strtoull(mask + 7, nullptr, 16) >> (signal - 1)) & 1U;
}

// Set by a thread's signal handler once it has printed its own stack.
std::atomic<bool> stackPrinted{false};

void PrintOwnStack(int) {
#ifdef ORMA_SANITIZER_STACKS
    __sanitizer_print_stack_trace(); // symbolized by the sanitizer's runtime
#else
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
#endif
    stackPrinted = true;
}

// Has the thread print its own stack from a signal handler, and waits a while for it.
void PrintStackOf(pid_t thread, int signal) {
    char name[32];
    ReadTaskFile(thread, "comm", name);
    if (char* end = std::strchr(name, '\n'))
        *end = '\0';
    Say("\nthread %d (%s):\n", static_cast<int>(thread), name);
    if (Blocks(thread, signal))
        return Say("    (blocks signals)\n");
    stackPrinted = false;
    if (syscall(SYS_tgkill, getpid(), thread, signal) != 0)
        return Say("    (has ended)\n");
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!stackPrinted && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!stackPrinted)
        Say("    (no answer)\n");
}

// Every other thread in turn prints its own stack.
void PrintAllStacks() {
    const int signal = SIGRTMIN + 5;
    struct sigaction action {};
    action.sa_handler = PrintOwnStack;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    const auto self = static_cast<pid_t>(syscall(SYS_gettid));
    const int tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0)
        return;
    alignas(8) char entries[8192];
    for (long length; (length = syscall(SYS_getdents64, tasks, entries, sizeof entries)) > 0;) {
        for (long offset = 0; offset < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + offset);
            offset += entry->d_reclen;
            const auto thread = static_cast<pid_t>(std::atol(entry->d_name));
            if (thread > 0 && thread != self)
                PrintStackOf(thread, signal);
        }
    }
    close(tasks);
}

// Loads the unwinder now: loading it inside a signal handler could deadlock.
void PrepareStacks() {
#ifndef ORMA_SANITIZER_STACKS
    void* frame = nullptr;
    static_cast<void>(backtrace(&frame, 1));
#endif
}
#else
void PrintAllStacks() {}
void PrepareStacks() {}
#endif

class TWatchdog {
public:
    explicit TWatchdog(std::chrono::seconds budget) : budget_(budget) {
        std::thread([this] { Run(); }).detach();
    }

    // From now on, what runs is this; its budget starts now.
    void Watch(std::string what) {
        const std::lock_guard lock(mutex_);
        what_ = std::move(what);
        since_ = Clock::now();
    }

private:
    [[noreturn]] void Run() {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const std::lock_guard lock(mutex_);
            const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - since_);
            if (elapsed > budget_)
                Fire(elapsed);
        }
    }

    [[noreturn]] void Fire(std::chrono::seconds elapsed) const {
        std::fprintf(stderr,
                     "\n[ WATCHDOG ] %s has run for %lld s, past its budget of %lld s; the stacks of all "
                     "threads follow, then the test program aborts.\n",
                     what_.c_str(), static_cast<long long>(elapsed.count()),
                     static_cast<long long>(budget_.count()));
        PrintAllStacks();
#if !defined(ORMA_SANITIZER_STACKS)
        std::fprintf(stderr,
                     "\n[ WATCHDOG ] program(+offset) becomes a line with: addr2line -Cfe program offset\n");
#endif
        std::fprintf(stderr, "\n[ WATCHDOG ] aborting: %s did not finish.\n", what_.c_str());
        std::abort();
    }

    const std::chrono::seconds budget_;
    std::mutex mutex_;
    std::string what_ = "starting the test program";
    Clock::time_point since_ = Clock::now();
};

class TWatchdogListener : public ::testing::EmptyTestEventListener {
public:
    explicit TWatchdogListener(TWatchdog& watchdog) : watchdog_(watchdog) {}

    void OnTestStart(const ::testing::TestInfo& test) override {
        watchdog_.Watch(std::string("the test ") + test.test_suite_name() + "." + test.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        watchdog_.Watch("a test suite's set-up or tear-down");
    }
    void OnEnvironmentsTearDownStart(const ::testing::UnitTest&) override {
        watchdog_.Watch("ending the test program");
    }

private:
    TWatchdog& watchdog_;
};

} // namespace

::testing::TestEventListener* StartWatchdog(std::chrono::seconds budget) {
    PrepareStacks();
    // Never destroyed: its thread watches until the process has gone, the program's end included.
    static auto* const watchdog = new TWatchdog(budget);
    return new TWatchdogListener(*watchdog);
}

} // namespace orma::test
