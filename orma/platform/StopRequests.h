#pragma once
// Requests to stop a command-line program caught as a flag instead of ending the process on the spot,
// so that a long operation can stop at its next safe point and clean up after itself, and then end
// the way the request asked.
//
// Caught: SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1 and SIGUSR2 (every signal whose
// default action ends the process and that a program may catch; SIGKILL and SIGSTOP cannot be caught).
// On Windows: the console's Ctrl-C and Ctrl-Break, and its close, logoff and shutdown events.
namespace orma {

// From now on a request to stop only sets the flag. A signal that was ignored when the process
// started (a background job's SIGINT, a nohup's SIGHUP) stays ignored.
void CatchStopRequests();

// The number of the signal that first asked to stop since CatchStopRequests, or 0. On Windows the
// console's Ctrl-C and Ctrl-Break are SIGINT, its close, logoff and shutdown SIGTERM.
[[nodiscard]] int StopRequestSignal();

// Ends the process, once the stopped operation has cleaned up, as the request would have without
// being caught: the signal's default action is restored and the signal raised again, so that the
// caller (a shell running a loop) sees the death by that signal. On Windows the process ends with
// the exit code of an interrupted console program; a close, logoff or shutdown event, which Windows
// follows by ending the process, has waited for this call (within the time the system grants).
// Only after a stop request.
[[noreturn]] void EndAsStopRequested();

} // namespace orma
