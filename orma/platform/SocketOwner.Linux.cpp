// Linux: a socket's owner is the user that created it, which the kernel's socket diagnostics
// (NETLINK_SOCK_DIAG, inet_diag) report for the one socket asked for, and /proc/net/tcp and tcp6 for
// every socket of this network namespace.
#include "orma/platform/SocketOwner.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <pwd.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace orma {
namespace {

// Socket states (the kernel's include/net/tcp_states.h). A connection in TIME_WAIT and a request not
// yet accepted are reported with user 0, which is no owner.
constexpr unsigned kTimeWait = 6;
constexpr unsigned kListen = 10;
constexpr unsigned kNewSynReceived = 12;

std::atomic<TSocketTable> gTable{TSocketTable::Automatic};
// Automatic: 0 not yet known, 1 the diagnostics answer, 2 they do not (this kernel or sandbox lacks them).
std::atomic<int> gDiagnosticsWork{0};

struct TSocketEntry {
    TTcpEnd local;
    TTcpEnd remote;
    unsigned state = 0;
    unsigned uid = 0;
    unsigned long inode = 0;
};

bool HasOwner(const TSocketEntry& entry) {
    return entry.state != kTimeWait && entry.state != kNewSynReceived;
}

std::size_t AddressBytes(const TTcpEnd& end) {
    return end.ipv6 ? 16 : 4;
}

class TDiagnostics {
public:
    TDiagnostics() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {
        // The kernel answers at once; the limit only keeps a broken system from holding the caller.
        const timeval limit{1, 0};
        if (fd_ >= 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~TDiagnostics() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TDiagnostics(const TDiagnostics&) = delete;
    TDiagnostics& operator=(const TDiagnostics&) = delete;

    [[nodiscard]] bool Open() const { return fd_ >= 0; }

    // The socket whose own end is mine and whose peer is theirs, or nothing when there is none (or
    // the kernel did not answer).
    [[nodiscard]] std::optional<TSocketEntry> Find(const TTcpEnd& mine, const TTcpEnd& theirs) {
        TRequest request = Request(mine.ipv6, NLM_F_REQUEST);
        request.body.id.idiag_sport = htons(mine.port);
        request.body.id.idiag_dport = htons(theirs.port);
        std::memcpy(request.body.id.idiag_src, mine.address.data(), AddressBytes(mine));
        std::memcpy(request.body.id.idiag_dst, theirs.address.data(), AddressBytes(theirs));
        std::optional<TSocketEntry> found;
        Exchange(request, [&](const inet_diag_msg& message) { found = Entry(message, mine.ipv6); });
        return found;
    }

    // Every listening socket of a family.
    [[nodiscard]] std::vector<TSocketEntry> Listeners(bool ipv6) {
        TRequest request = Request(ipv6, NLM_F_REQUEST | NLM_F_DUMP);
        request.body.idiag_states = 1U << kListen;
        std::vector<TSocketEntry> listeners;
        Exchange(request, [&](const inet_diag_msg& message) { listeners.push_back(Entry(message, ipv6)); });
        return listeners;
    }

private:
    struct TRequest {
        nlmsghdr header;
        inet_diag_req_v2 body;
    };

    TRequest Request(bool ipv6, unsigned flags) {
        TRequest request{};
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        request.header.nlmsg_flags = static_cast<__u16>(flags);
        request.header.nlmsg_seq = ++sequence_;
        request.body.sdiag_family = ipv6 ? AF_INET6 : AF_INET;
        request.body.sdiag_protocol = IPPROTO_TCP;
        request.body.idiag_states = ~0U;
        request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
        request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
        return request;
    }

    static TSocketEntry Entry(const inet_diag_msg& message, bool ipv6) {
        TSocketEntry entry;
        entry.local.ipv6 = entry.remote.ipv6 = ipv6;
        std::memcpy(entry.local.address.data(), message.id.idiag_src, ipv6 ? 16 : 4);
        std::memcpy(entry.remote.address.data(), message.id.idiag_dst, ipv6 ? 16 : 4);
        entry.local.port = ntohs(message.id.idiag_sport);
        entry.remote.port = ntohs(message.id.idiag_dport);
        entry.state = message.idiag_state;
        entry.uid = message.idiag_uid;
        entry.inode = message.idiag_inode;
        return entry;
    }

    // Sends the request and hands each socket of the answer to take, until the answer ends: after
    // one message for a single socket, at NLMSG_DONE for a dump, or at an error (ENOENT: no socket).
    template <typename Take> void Exchange(const TRequest& request, const Take& take) {
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd_, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel),
                     sizeof kernel) != static_cast<ssize_t>(sizeof request))
            return;
        const bool dump = (request.header.nlmsg_flags & NLM_F_DUMP) != 0;
        alignas(nlmsghdr) char buffer[16384];
        for (;;) {
            const ssize_t received = ::recv(fd_, buffer, sizeof buffer, 0);
            if (received <= 0)
                return;
            int left = static_cast<int>(received);
            for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
                 header = NLMSG_NEXT(header, left)) {
                if (header->nlmsg_seq != request.header.nlmsg_seq)
                    continue;
                if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR)
                    return;
                if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
                    header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)))
                    take(*static_cast<const inet_diag_msg*>(NLMSG_DATA(header)));
                if (!dump)
                    return;
            }
        }
    }

    int fd_;
    unsigned sequence_ = 0;
};

// One 32-bit word of an address as /proc/net/tcp writes it: eight hexadecimal digits of the word as
// this machine holds it in memory, so its bytes in memory are the address's bytes in network order.
bool ParseWord(std::string_view digits, unsigned char* bytes) {
    std::uint32_t word = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), word, 16);
    if (error != std::errc() || end != digits.data() + digits.size())
        return false;
    std::memcpy(bytes, &word, sizeof word);
    return true;
}

// "0100007F:0CD4", or 32 digits and a port for IPv6.
bool ParseEnd(std::string_view text, bool ipv6, TTcpEnd& end) {
    const std::size_t digits = ipv6 ? 32 : 8;
    if (text.size() != digits + 5 || text[digits] != ':')
        return false;
    end.ipv6 = ipv6;
    for (std::size_t word = 0; word < digits / 8; ++word)
        if (!ParseWord(text.substr(word * 8, 8), end.address.data() + word * 4))
            return false;
    const std::string_view port = text.substr(digits + 1);
    return std::from_chars(port.data(), port.data() + port.size(), end.port, 16).ec == std::errc();
}

template <typename Number> bool ParseNumber(std::string_view text, Number& number, int base) {
    return std::from_chars(text.data(), text.data() + text.size(), number, base).ec == std::errc();
}

// A line of /proc/net/tcp: "sl local remote st tx:rx tr:when retrnsmt uid timeout inode ...".
std::optional<TSocketEntry> ParseLine(std::string_view line, bool ipv6) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0; at < line.size() && fields.size() < 10;) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(line.find(' ', start), line.size());
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    TSocketEntry entry;
    if (fields.size() < 10 || !ParseEnd(fields[1], ipv6, entry.local) ||
        !ParseEnd(fields[2], ipv6, entry.remote) || !ParseNumber(fields[3], entry.state, 16) ||
        !ParseNumber(fields[7], entry.uid, 10) || !ParseNumber(fields[9], entry.inode, 10))
        return std::nullopt;
    return entry;
}

// An IPv4 connection's ends as an IPv6 socket sees them (::ffff:a.b.c.d); an IPv6 one as it is.
TTcpConnection Mapped(TTcpConnection connection) {
    for (TTcpEnd* end : {&connection.local, &connection.peer}) {
        if (end->ipv6)
            continue;
        end->ipv6 = true;
        std::memmove(end->address.data() + 12, end->address.data(), 4);
        std::memset(end->address.data(), 0, 10);
        end->address[10] = end->address[11] = 0xFF;
    }
    return connection;
}

std::vector<TSocketEntry> ProcNetTable(bool ipv6) {
    std::ifstream file(ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp");
    std::vector<TSocketEntry> entries;
    std::string line;
    std::getline(file, line); // the column names
    while (std::getline(file, line))
        if (const auto entry = ParseLine(line, ipv6))
            entries.push_back(*entry);
    return entries;
}

bool UseDiagnostics(TDiagnostics& diagnostics, const TTcpConnection& known) {
    switch (gTable.load()) {
    case TSocketTable::KernelDiagnostics:
        return true;
    case TSocketTable::ProcNet:
        return false;
    case TSocketTable::Automatic:
        break;
    }
    if (gDiagnosticsWork == 0)
        // This program's own end of an accepted connection exists for sure.
        gDiagnosticsWork = diagnostics.Open() && diagnostics.Find(known.local, known.peer) ? 1 : 2;
    return gDiagnosticsWork == 1;
}

// The process holding a socket: the one whose file descriptors include it, among those this user may
// look into.
std::optional<long long> ProcessWithSocket(unsigned long inode) {
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return std::nullopt;
    std::optional<long long> found;
    while (!found) {
        const dirent* process = ::readdir(processes);
        if (!process)
            break;
        long long id = 0;
        const std::string_view name(process->d_name);
        if (!ParseNumber(name, id, 10))
            continue;
        const std::string folder = "/proc/" + std::string(name) + "/fd";
        DIR* descriptors = ::opendir(folder.c_str());
        if (!descriptors)
            continue;
        while (const dirent* descriptor = ::readdir(descriptors)) {
            char target[64];
            const std::string path = folder + "/" + descriptor->d_name;
            const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
            if (length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == wanted) {
                found = id;
                break;
            }
        }
        ::closedir(descriptors);
    }
    ::closedir(processes);
    return found;
}

std::string ProgramName(long long processId) {
    std::ifstream file("/proc/" + std::to_string(processId) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

std::string UserName(unsigned uid) {
    passwd entry{};
    passwd* found = nullptr;
    char text[4096];
    if (::getpwuid_r(uid, &entry, text, sizeof text, &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

std::vector<TSocketEntry> Listeners(bool ipv6) {
    if (gTable != TSocketTable::ProcNet) {
        TDiagnostics diagnostics;
        if (diagnostics.Open())
            if (std::vector<TSocketEntry> listeners = diagnostics.Listeners(ipv6);
                !listeners.empty() || gTable == TSocketTable::KernelDiagnostics)
                return listeners;
    }
    std::vector<TSocketEntry> listeners = ProcNetTable(ipv6);
    std::erase_if(listeners, [](const TSocketEntry& entry) { return entry.state != kListen; });
    return listeners;
}

} // namespace

std::vector<bool> PeersOfOwnUser(const std::vector<TTcpConnection>& connections) {
    std::vector<bool> own(connections.size(), false);
    if (connections.empty())
        return own;
    const uid_t user = ::geteuid();
    TDiagnostics diagnostics;
    if (UseDiagnostics(diagnostics, connections.front())) {
        for (std::size_t i = 0; i < connections.size(); ++i) {
            const auto entry = diagnostics.Find(connections[i].peer, connections[i].local);
            own[i] = entry && HasOwner(*entry) && entry->uid == user;
        }
        return own;
    }
    std::optional<std::vector<TSocketEntry>> tables[2];
    const auto table = [&tables](bool ipv6) -> const std::vector<TSocketEntry>& {
        auto& entries = tables[ipv6 ? 1 : 0];
        if (!entries)
            entries = ProcNetTable(ipv6);
        return *entries;
    };
    for (std::size_t i = 0; i < connections.size(); ++i) {
        const TTcpConnection& connection = connections[i];
        // An IPv6 socket may reach an IPv4 listener through a mapped address; /proc/net/tcp6 lists it.
        for (const TTcpConnection& form : {connection, Mapped(connection)})
            for (const TSocketEntry& entry : table(form.peer.ipv6))
                if (entry.local == form.peer && entry.remote == form.local && HasOwner(entry))
                    own[i] = entry.uid == user;
    }
    return own;
}

std::optional<TPortHolder> PortHolder(const TTcpEnd& end) {
    static const std::array<unsigned char, 16> kAnyAddress{};
    for (const TSocketEntry& listener : Listeners(end.ipv6)) {
        if (listener.local.port != end.port ||
            (listener.local.address != end.address && listener.local.address != kAnyAddress))
            continue;
        TPortHolder holder;
        holder.user = UserName(listener.uid);
        holder.processId = ProcessWithSocket(listener.inode);
        if (holder.processId)
            holder.program = ProgramName(*holder.processId);
        return holder;
    }
    return std::nullopt;
}

void UseSocketTable(TSocketTable table) {
    gTable = table;
}

} // namespace orma
