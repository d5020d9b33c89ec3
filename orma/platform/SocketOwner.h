#pragma once
// Who is at the other end of a TCP connection on this machine, and who holds a port: the answers the
// system gives (Linux: the kernel's socket diagnostics, or /proc/net/tcp and tcp6 where the kernel has
// none; Windows: the TCP table's owning process and its token's user; macOS: the file descriptors of
// the user's own processes through libproc).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orma {

// One end of a TCP connection: an IPv4 or IPv6 address and a port.
struct TTcpEnd {
    bool ipv6 = false;
    std::array<unsigned char, 16> address{}; // network byte order; an IPv4 address in the first four
    std::uint16_t port = 0;

    bool operator==(const TTcpEnd&) const = default;
};

// The loopback address of a family (127.0.0.1 or ::1) with a port.
[[nodiscard]] TTcpEnd LoopbackEnd(bool ipv6, std::uint16_t port);

// An accepted connection as this program sees it.
struct TTcpConnection {
    TTcpEnd local;
    TTcpEnd peer;
};

// For each connection, whether the socket at the peer's end belongs to the user running this program
// (on Windows: the process that owns it runs as that user). False wherever the system does not tell,
// the peer having gone already, say: an unknown peer is never taken for the user's own.
[[nodiscard]] std::vector<bool> PeersOfOwnUser(const std::vector<TTcpConnection>& connections);

// The process listening on a TCP port (at end's address or at every address), as far as the system
// tells: its ID and program name where this user may see them, else only its user.
struct TPortHolder {
    std::optional<long long> processId;
    std::string program; // empty when unknown
    std::string user;    // empty when unknown
};
[[nodiscard]] std::optional<TPortHolder> PortHolder(const TTcpEnd& end);

// Tests: where the answers are read on Linux (ignored elsewhere). Automatic takes the kernel's
// diagnostics and falls back to /proc/net for good once they cannot find a socket known to exist.
enum class TSocketTable { Automatic, KernelDiagnostics, ProcNet };
void UseSocketTable(TSocketTable table);

} // namespace orma
