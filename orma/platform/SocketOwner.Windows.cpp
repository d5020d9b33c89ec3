// Windows: the TCP table (GetExtendedTcpTable) names the process that owns each connection's socket;
// that process's token names its user, compared with the user of this process's token.
#include "orma/platform/SocketOwner.h"

// winsock2.h must come before windows.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <cstring>
#include <map>
#include <string_view>

namespace orma {
namespace {

using TSid = std::vector<unsigned char>;

// Closes a handle when it goes.
class THandle {
public:
    // Takes a null handle too, as a failed OpenProcess returns one; the destructor then closes
    // nothing.
    explicit THandle(HANDLE handle) : handle_(handle) {}
    ~THandle() {
        if (handle_)
            CloseHandle(handle_);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    [[nodiscard]] HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

// The user of a process's token; empty when this process may not look.
TSid UserOfProcess(HANDLE process) {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &opened))
        return {};
    const THandle token(opened);
    DWORD size = 0;
    // Expected to fail: without a buffer it only reports the size needed, and a size still 0 is
    // treated as failure below.
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size))
        return {};
    // The SID pointer leads into buffer, so its bytes are copied out before buffer goes. As plain
    // bytes, two users compare with ==.
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    const auto* bytes = static_cast<const unsigned char*>(sid);
    return TSid(bytes, bytes + GetLengthSid(sid));
}

// Empty when the process cannot be opened, has ended, or does not give up its token.
TSid UserOfProcessId(DWORD processId) {
    const THandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    return process.Get() ? UserOfProcess(process.Get()) : TSid();
}

// One table of GetExtendedTcpTable (TCP_TABLE_OWNER_PID_*), as its bytes; empty on failure.
std::vector<unsigned char> TcpTable(ULONG family, TCP_TABLE_CLASS kind) {
    std::vector<unsigned char> table;
    DWORD size = 0;
    // The table may grow between asking for its size and reading it.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // The first round passes no buffer and learns only the size, which leaves three rounds for
        // reading. Each time the table has outgrown the buffer, size comes back with the new need.
        const DWORD result =
            GetExtendedTcpTable(table.empty() ? nullptr : table.data(), &size, FALSE, family, kind, 0);
        if (result == NO_ERROR && !table.empty())
            return table;
        if (result != ERROR_INSUFFICIENT_BUFFER && result != NO_ERROR)
            return {};
        // Adds slack for rows that appear before the next round: a reported 1000 bytes makes a
        // buffer of 5096. Size must then state the full buffer, since the next call reads it as
        // the capacity.
        table.resize(size + 4096);
        size = static_cast<DWORD>(table.size());
    }
    return {};
}

// A row of either table as one shape.
struct TRow {
    TTcpEnd local;
    TTcpEnd remote;
    DWORD state = 0;
    DWORD processId = 0;
};

// Only the low 16 bits hold the port, in network byte order; the cast drops the upper half before
// the swap.
std::uint16_t Port(DWORD networkOrderPort) {
    return ntohs(static_cast<u_short>(networkOrderPort));
}

// The caller's kind must be one of the owner-PID classes, since the bytes are read as those row
// layouts. A failed read and a table without rows both give an empty list.
std::vector<TRow> Rows(bool ipv6, TCP_TABLE_CLASS kind) {
    const std::vector<unsigned char> bytes = TcpTable(ipv6 ? AF_INET6 : AF_INET, kind);
    std::vector<TRow> rows;
    if (bytes.empty())
        return rows;
    if (ipv6) {
        const auto* table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(bytes.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_TCP6ROW_OWNER_PID& row = table->table[i];
            TRow& entry = rows.emplace_back();
            entry.local.ipv6 = entry.remote.ipv6 = true;
            std::memcpy(entry.local.address.data(), row.ucLocalAddr, 16);
            std::memcpy(entry.remote.address.data(), row.ucRemoteAddr, 16);
            entry.local.port = Port(row.dwLocalPort);
            entry.remote.port = Port(row.dwRemotePort);
            entry.state = row.dwState;
            entry.processId = row.dwOwningPid;
        }
        return rows;
    }
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(bytes.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = table->table[i];
        TRow& entry = rows.emplace_back();
        // Four bytes only: the other twelve stay zero and ipv6 stays false, so these ends compare
        // equal to other IPv4 ends built the same way.
        std::memcpy(entry.local.address.data(), &row.dwLocalAddr, 4);
        std::memcpy(entry.remote.address.data(), &row.dwRemoteAddr, 4);
        entry.local.port = Port(row.dwLocalPort);
        entry.remote.port = Port(row.dwRemotePort);
        entry.state = row.dwState;
        entry.processId = row.dwOwningPid;
    }
    return rows;
}

// Length counts the characters without a terminator, so text may be a slice of a longer string.
// The first call measures, the second writes; a failed conversion gives an empty string.
std::string Utf8(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// The file name of a process's program, where this process may look.
std::string ProgramName(DWORD processId) {
    const THandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    wchar_t path[MAX_PATH];
    // Goes in as the buffer's capacity and comes back as the path's length without its terminator.
    // A path that does not fit makes the call fail, and the name stays empty.
    DWORD length = MAX_PATH;
    if (!process.Get() || !QueryFullProcessImageNameW(process.Get(), 0, path, &length))
        return {};
    const std::wstring_view full(path, length);
    // For C:\Tools\app.exe the last separator is at 8, so the name starts at 9. Without a
    // separator, npos + 1 wraps to 0 and the whole text is kept.
    const std::wstring_view name = full.substr(full.find_last_of(L"\\/") + 1);
    return Utf8(name.data(), static_cast<int>(name.size()));
}

// Takes the SID by value because the lookup wants a non-const pointer. The domain buffer is there
// for the call alone; only the account name is returned.
std::string AccountName(TSid sid) {
    if (sid.empty())
        return {};
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameLength = 256;
    DWORD domainLength = 256;
    SID_NAME_USE use;
    if (!LookupAccountSidW(nullptr, sid.data(), name, &nameLength, domain, &domainLength, &use))
        return {};
    return Utf8(name, static_cast<int>(nameLength));
}

} // namespace

std::vector<bool> PeersOfOwnUser(const std::vector<TTcpConnection>& connections) {
    std::vector<bool> own(connections.size(), false);
    const TSid user = UserOfProcess(GetCurrentProcess());
    // An unknown own user must end it here: an unreadable peer process also gives an empty SID,
    // and the two would compare equal.
    if (connections.empty() || user.empty())
        return own;
    // One table per family, IPv4 at 0 and IPv6 at 1, read when a connection first needs it and
    // shared by the rest. The optional tells "not read yet" from "read, but empty", so a failed
    // read is not repeated.
    std::optional<std::vector<TRow>> tables[2];
    // Remembers the verdict per process, so a process with many connections has its token opened
    // once.
    std::map<DWORD, bool> processOfUser;
    for (std::size_t i = 0; i < connections.size(); ++i) {
        const TTcpConnection& connection = connections[i];
        auto& table = tables[connection.peer.ipv6 ? 1 : 0];
        if (!table)
            table = Rows(connection.peer.ipv6, TCP_TABLE_OWNER_PID_CONNECTIONS);
        for (const TRow& row : *table) {
            // The row is the peer's view, hence the swapped ends. Rows in TIME_WAIT or with
            // process ID 0 have no owning process to ask.
            if (row.local != connection.peer || row.remote != connection.local ||
                row.state == MIB_TCP_STATE_TIME_WAIT || row.processId == 0)
                continue;
            const auto known = processOfUser.find(row.processId);
            own[i] = known != processOfUser.end()
                         ? known->second
                         : (processOfUser[row.processId] = UserOfProcessId(row.processId) == user);
        }
    }
    return own;
}

// The first listener that matches the port, at this address or at all addresses, is the answer.
// Its process ID comes from the table itself, so it is known even where the program and user stay
// empty because the process cannot be opened.
std::optional<TPortHolder> PortHolder(const TTcpEnd& end) {
    static const std::array<unsigned char, 16> kAnyAddress{};
    for (const TRow& row : Rows(end.ipv6, TCP_TABLE_OWNER_PID_LISTENER)) {
        if (row.local.port != end.port ||
            (row.local.address != end.address && row.local.address != kAnyAddress))
            continue;
        TPortHolder holder;
        holder.processId = row.processId;
        holder.program = ProgramName(row.processId);
        holder.user = AccountName(UserOfProcessId(row.processId));
        return holder;
    }
    return std::nullopt;
}

void UseSocketTable(TSocketTable) {}

} // namespace orma
