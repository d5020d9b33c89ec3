#pragma once
// Requests to stop a command-line program (Ctrl-C, SIGTERM; on Windows the console's Ctrl-C and close)
// caught as a flag instead of ending the process on the spot, so that a long operation can stop at its
// next safe point and clean up after itself.
namespace orma {

// From now on a request to stop only sets the flag.
void CatchStopRequests();

// The number of the signal (SIGINT, SIGTERM) that first asked to stop since CatchStopRequests, or 0.
[[nodiscard]] int StopRequestSignal();

} // namespace orma
