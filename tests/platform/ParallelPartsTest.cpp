/*
 * Checks that RunParts calls the function once for each part, with worker numbers below the thread
 * count, that an exception from a part reaches the caller, and that zero parts call nothing. The
 * functions passed in run on several threads at once, so what they share is atomic or under a
 * mutex.
 */
#include "orma/platform/ParallelParts.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

namespace orma {
namespace {

TEST(RunParts, RunsEveryPartOnceOnTheThreadsAsked) {
    for (const int threads : {1, 3, 8}) {
        std::vector<std::atomic<int>> runs(20);
        std::mutex mutex;
        std::set<int> workers;
        RunParts(20, threads, [&](int worker, int part) {
            ++runs[static_cast<size_t>(part)];
            const std::lock_guard lock(mutex);
            workers.insert(worker);
        });
        for (const auto& count : runs)
            EXPECT_EQ(count, 1);
        // Only an upper bound holds: a quick worker may take many parts before another gets one.
        EXPECT_LE(static_cast<int>(workers.size()), threads);
        EXPECT_GE(*workers.begin(), 0);
        EXPECT_LT(*workers.rbegin(), threads);
    }
}

TEST(RunParts, AFailingPartStopsTheRestAndItsErrorComesBack) {
    for (const int threads : {1, 4}) {
        std::atomic<int> started{0};
        EXPECT_THROW(RunParts(1000, threads,
                              [&](int, int part) {
                                  ++started;
                                  if (part == 3)
                                      throw std::runtime_error("part 3");
                              }),
                     std::runtime_error);
        // On one thread the parts run in order, so none after the failing one starts.
        if (threads == 1) {
            // Parts 0 to 3 make four starts. With more threads the number depends on timing, so it
            // is not checked there.
            EXPECT_EQ(started, 4);
        }
    }
}

TEST(RunParts, NoPartsRunsNothing) {
    bool ran = false;
    RunParts(0, 4, [&](int, int) { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_GE(AvailableCores(), 1);
}

} // namespace
} // namespace orma
