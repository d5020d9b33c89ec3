// macOS: no system call names the owner of another process's socket, but libproc lists the sockets of
// every process this user may look into, which are the user's own processes (all of them for root). A
// peer socket found among them belongs to the user; one found nowhere does not.
#include "orma/platform/SocketOwner.h"

#include <cstring>
#include <libproc.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/proc_info.h>
#include <unistd.h>

namespace orma {
namespace {

// Asks twice: the null-buffer call only tells how many bytes to reserve, the second fills the
// list. Either call failing gives an empty list, so callers simply find no process.
std::vector<pid_t> ProcessIds(std::uint32_t type, std::uint32_t typeInfo) {
    const int bytes = proc_listpids(type, typeInfo, nullptr, 0);
    if (bytes <= 0)
        return {};
    // Room for processes started between the two calls.
    std::vector<pid_t> ids(static_cast<std::size_t>(bytes) / sizeof(pid_t) + 64);
    const int filled =
        proc_listpids(type, typeInfo, ids.data(), static_cast<int>(ids.size() * sizeof(pid_t)));
    // Trims the spare room to what the second call really wrote.
    ids.resize(filled > 0 ? static_cast<std::size_t>(filled) / sizeof(pid_t) : 0);
    std::erase(ids, 0);
    return ids;
}

// Address bytes an IPv4 end does not use stay zero from TTcpEnd's initializer; the whole-array
// comparisons in the callers rely on that.
TTcpEnd End(const in_sockinfo& socket, bool local) {
    TTcpEnd end;
    end.ipv6 = (socket.insi_vflag & INI_IPV6) != 0;
    const auto& address = local ? socket.insi_laddr : socket.insi_faddr;
    if (end.ipv6)
        std::memcpy(end.address.data(), &address.ina_6, 16);
    else
        std::memcpy(end.address.data(), &address.ina_46.i46a_addr4, 4);
    // The port sits in network byte order in the low 16 bits of an int: on a little-endian machine
    // 8080 (0x1F90) reads as 0x901F until ntohs swaps it.
    end.port = ntohs(static_cast<std::uint16_t>(local ? socket.insi_lport : socket.insi_fport));
    return end;
}

// Calls take(local, remote, state) for each TCP socket of a process this user may look into.
template <typename Take> void ForEachTcpSocket(pid_t process, const Take& take) {
    const int bytes = proc_pidinfo(process, PROC_PIDLISTFDS, 0, nullptr, 0);
    if (bytes <= 0)
        return;
    // Sixteen spare entries, for descriptors opened between the two calls.
    std::vector<proc_fdinfo> descriptors(static_cast<std::size_t>(bytes) / sizeof(proc_fdinfo) + 16);
    const int filled = proc_pidinfo(process, PROC_PIDLISTFDS, 0, descriptors.data(),
                                    static_cast<int>(descriptors.size() * sizeof(proc_fdinfo)));
    descriptors.resize(filled > 0 ? static_cast<std::size_t>(filled) / sizeof(proc_fdinfo) : 0);
    for (const proc_fdinfo& descriptor : descriptors) {
        if (descriptor.proc_fdtype != PROX_FDTYPE_SOCKET)
            continue;
        socket_fdinfo info{};
        // A descriptor may have been closed since it was listed; anything but a full-sized answer
        // is skipped.
        if (proc_pidfdinfo(process, descriptor.proc_fd, PROC_PIDFDSOCKETINFO, &info, sizeof info) !=
                static_cast<int>(sizeof info) ||
            info.psi.soi_kind != SOCKINFO_TCP)
            continue;
        const tcp_sockinfo& tcp = info.psi.soi_proto.pri_tcp;
        take(End(tcp.tcpsi_ini, true), End(tcp.tcpsi_ini, false), tcp.tcpsi_state);
    }
}

std::string UserName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char text[4096];
    if (getpwuid_r(uid, &entry, text, sizeof text, &found) == 0 && found)
        return found->pw_name;
    // A user ID without an account entry is shown as its number, so the name is not left empty.
    return std::to_string(uid);
}

} // namespace

std::vector<bool> PeersOfOwnUser(const std::vector<TTcpConnection>& connections) {
    std::vector<bool> own(connections.size(), false);
    if (connections.empty())
        return own;
    // Listing by effective user ID is what makes a match mean "own user": the loop itself never
    // compares owners.
    for (const pid_t process : ProcessIds(PROC_UID_ONLY, geteuid()))
        ForEachTcpSocket(process, [&](const TTcpEnd& local, const TTcpEnd& remote, int state) {
            if (state == TSI_S_TIME_WAIT)
                return;
            // The peer's socket sees the connection from the other side, so the ends are swapped:
            // for one accepted on port 8080 from port 50000, its local port is 50000 and its
            // remote port 8080.
            for (std::size_t i = 0; i < connections.size(); ++i)
                if (local == connections[i].peer && remote == connections[i].local)
                    own[i] = true;
        });
    return own;
}

// Looks through all processes, but those this user may not look into show no sockets, so a port
// held by one of them gives no holder.
std::optional<TPortHolder> PortHolder(const TTcpEnd& end) {
    static const std::array<unsigned char, 16> kAnyAddress{};
    std::optional<TPortHolder> holder;
    for (const pid_t process : ProcessIds(PROC_ALL_PIDS, 0)) {
        ForEachTcpSocket(process, [&](const TTcpEnd& local, const TTcpEnd&, int state) {
            // The callback cannot stop the walk over a process's sockets, so a holder already
            // found makes it ignore the rest. An all-zero local address means listening on every
            // address.
            if (holder || state != TSI_S_LISTEN || local.ipv6 != end.ipv6 || local.port != end.port ||
                (local.address != end.address && local.address != kAnyAddress))
                return;
            holder.emplace();
            holder->processId = process;
            char name[2 * MAXCOMLEN + 1] = {};
            if (proc_name(process, name, sizeof name) > 0)
                holder->program = name;
            proc_bsdshortinfo info{};
            if (proc_pidinfo(process, PROC_PIDT_SHORTBSDINFO, 0, &info, sizeof info) ==
                static_cast<int>(sizeof info))
                holder->user = UserName(info.pbsi_uid);
        });
        if (holder)
            break;
    }
    return holder;
}

void UseSocketTable(TSocketTable) {}

} // namespace orma
