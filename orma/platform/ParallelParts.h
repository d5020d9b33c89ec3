#pragma once
// Work cut into independent parts, run on several threads at once (the calling thread among them).
#include <functional>

namespace orma {

// The processor cores this process may run on: those its affinity allows where the system has one
// (a program started under taskset sees its own share), at least 1.
[[nodiscard]] int AvailableCores();

// Runs run(worker, part) for every part in [0, partCount), the parts handed out in ascending order to
// up to `threads` threads; worker is the running thread's index in [0, threads), so a caller can keep
// per-thread state in an array. With one thread (or one part) everything runs on the calling thread.
// Returns once every thread has ended. An exception of a part stops the handing out of further parts
// and is thrown again here (the first one, where several threads fail).
void RunParts(int partCount, int threads, const std::function<void(int worker, int part)>& run);

} // namespace orma
