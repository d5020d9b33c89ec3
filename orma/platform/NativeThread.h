#pragma once
// The operating system's side of a thread: its display name (shown by debuggers) and its priority.
#include <QString>
#include <cstdint>

namespace orma {

// Priority levels of the program's threads, lowest first.
enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// An id by which another thread can reach the calling thread's native thread.
using TNativeThreadId = int64_t;
[[nodiscard]] TNativeThreadId CurrentNativeThreadId();

// Names the calling thread. Systems with a short limit (Linux: 15 bytes) get the name's start.
void SetCurrentThreadName(const QString& name);

// Gives the thread the level. Returns false when the system refuses it (raising a thread's
// priority may need a privilege) or has no per-thread priorities; the thread then keeps its level.
bool SetNativeThreadPriority(TNativeThreadId thread, TThreadPriority priority);

} // namespace orma
