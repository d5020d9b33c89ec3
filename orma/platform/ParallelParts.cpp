#include "orma/platform/ParallelParts.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orma {

// Qt asks the system for the affinity mask where it has one (Linux), so a pinned process gets its share.
int AvailableCores() {
    return std::max(1, QThread::idealThreadCount());
}

void RunParts(int partCount, int threads, const std::function<void(int worker, int part)>& run) {
    threads = std::clamp(threads, 1, std::max(partCount, 1));
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorMutex;
    const auto work = [&](int worker) {
        try {
            for (int part = next++; part < partCount && !failed; part = next++)
                run(worker, part);
        } catch (...) {
            const std::lock_guard lock(errorMutex);
            if (!error)
                error = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(threads - 1));
    try {
        for (int worker = 1; worker < threads; ++worker)
            helpers.emplace_back(work, worker);
    } catch (...) {
        // No thread to be had: the threads already started and this one do the work.
    }
    work(0);
    for (std::thread& helper : helpers)
        helper.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace orma
