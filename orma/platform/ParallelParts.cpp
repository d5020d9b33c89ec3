#include "orma/platform/ParallelParts.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace orma {
namespace {

// Threads kept for the parts of many calls, so that a call pays no thread start. A pool of its own:
// the application's global pool may be busy with work that waits.
QThreadPool& PartsPool() {
    static QThreadPool pool;
    return pool;
}

// What the threads of one call share.
class TPartsRun {
public:
    TPartsRun(int partCount, const std::function<void(int, int)>& run) : partCount_(partCount), run_(run) {}

    void Work(int worker) {
        try {
            for (int part = next_++; part < partCount_ && !failed_; part = next_++)
                run_(worker, part);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!error_)
                error_ = std::current_exception();
            failed_ = true;
        }
    }

    void HelperStarted() {
        const std::lock_guard lock(mutex_);
        ++helpers_;
    }

    // A helper takes the run's lock before its first part: that orders it after everything the caller
    // wrote before handing it out, through a lock that ThreadSanitizer sees too (the pool hands work
    // over through Qt's own futex-based locks, which it does not).
    void HelperRunning() { const std::lock_guard lock(mutex_); }

    // Notifies under the lock: the caller may return, and this object go, as soon as it sees the count
    // reach zero, so nothing of it may be touched after the lock is released.
    void HelperEnded() {
        const std::lock_guard lock(mutex_);
        --helpers_;
        ended_.notify_all();
    }

    void WaitForHelpers() {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [&] { return helpers_ == 0; });
    }

    void RethrowError() const {
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    const int partCount_;
    const std::function<void(int, int)>& run_;
    std::atomic<int> next_{0};
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::condition_variable ended_;
    int helpers_ = 0;
    std::exception_ptr error_;
};

} // namespace

// Qt asks the system for the affinity mask where it has one (Linux), so a pinned process gets its share.
int AvailableCores() {
    return std::max(1, QThread::idealThreadCount());
}

void RunParts(int partCount, int threads, const std::function<void(int worker, int part)>& run) {
    threads = std::clamp(threads, 1, std::max(partCount, 1));
    TPartsRun shared(partCount, run);
    QThreadPool& pool = PartsPool();
    if (pool.maxThreadCount() < threads - 1)
        pool.setMaxThreadCount(threads - 1);
    // A helper that has not started when this thread has run out of parts is taken back unstarted.
    std::vector<std::unique_ptr<QRunnable>> helpers;
    for (int worker = 1; worker < threads; ++worker) {
        shared.HelperStarted();
        // The pool does not touch a runnable that is not its own to delete once it has run, so the last
        // thing a helper does is to say it has ended.
        helpers.emplace_back(QRunnable::create([&shared, worker] {
            shared.HelperRunning();
            shared.Work(worker);
            shared.HelperEnded();
        }));
        helpers.back()->setAutoDelete(false);
        pool.start(helpers.back().get());
    }
    shared.Work(0);
    for (const auto& helper : helpers)
        if (pool.tryTake(helper.get()))
            shared.HelperEnded();
    shared.WaitForHelpers();
    shared.RethrowError();
}

} // namespace orma
