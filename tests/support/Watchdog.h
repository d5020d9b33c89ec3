#pragma once
// Ends a test program whose current test (or its start or end) runs far past its budget, naming what was
// running and printing the stacks of all threads. A blocked GUI thread never runs a test's own timers, so
// the watchdog is a thread of its own; it lives as long as the process.
#include <chrono>
#include <gtest/gtest.h>

namespace orma::test {

// Starts the watchdog; the returned listener tells it which test runs (gtest's listener list owns it).
[[nodiscard]] ::testing::TestEventListener* StartWatchdog(std::chrono::seconds budget);

} // namespace orma::test
