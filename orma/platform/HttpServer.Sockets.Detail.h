#pragma once
// The server's sockets as the system makes them, none of them inherited by a program that this one
// starts (xdg-open, and so the browser): close-on-exec set atomically where the system can, at once
// otherwise.
#include <cstdint>
#include <system_error>

namespace orma {

#ifdef _WIN32
using TNativeSocket = std::uintptr_t; // SOCKET
#else
using TNativeSocket = int;
#endif
inline constexpr TNativeSocket kNoSocket = static_cast<TNativeSocket>(-1);

// A TCP socket of the family (IPv6 or IPv4), or kNoSocket and error.
[[nodiscard]] TNativeSocket OpenPrivateSocket(bool ipv6, std::error_code& error);
// The next connection waiting on a non-blocking listening socket, itself non-blocking; kNoSocket and
// error, std::errc::operation_would_block when none is waiting.
[[nodiscard]] TNativeSocket AcceptPrivate(TNativeSocket listening, std::error_code& error);
// Whether an accept failure concerns only the connection that was being accepted.
[[nodiscard]] bool EndsOnlyThatConnection(const std::error_code& error);
void CloseNativeSocket(TNativeSocket socket);
#ifdef _WIN32
// Makes a socket that the system created (AcceptEx) uninheritable.
void MakeSocketPrivate(TNativeSocket socket);
#endif

} // namespace orma
