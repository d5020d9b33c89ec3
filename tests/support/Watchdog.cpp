#include "tests/support/Watchdog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#if defined(__linux__)
#include <csignal>
#include <execinfo.h>
#include <filesystem>
#include <fstream>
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

std::string ThreadName(const std::filesystem::path& task) {
    std::ifstream comm(task / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Whether the thread blocks the signal (the "SigBlk" mask of its status).
bool Blocks(const std::filesystem::path& task, int signal) {
    std::ifstream status(task / "status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigBlk:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1U;
    return false;
}

// Each other thread in turn prints its own stack from a signal handler.
void PrintAllStacks() {
    const int signal = SIGRTMIN + 5;
    struct sigaction action {};
    action.sa_handler = PrintOwnStack;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    const auto self = static_cast<pid_t>(syscall(SYS_gettid));
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const auto thread = static_cast<pid_t>(std::stol(task.path().filename().string()));
        if (thread == self)
            continue;
        std::fprintf(stderr, "\nthread %d (%s):\n", thread, ThreadName(task.path()).c_str());
        if (Blocks(task.path(), signal)) {
            std::fprintf(stderr, "    (blocks signals)\n");
            continue;
        }
        stackPrinted = false;
        if (syscall(SYS_tgkill, getpid(), thread, signal) != 0)
            continue; // it has ended meanwhile
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (!stackPrinted && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!stackPrinted)
            std::fprintf(stderr, "    (no answer)\n");
    }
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
