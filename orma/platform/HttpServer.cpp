#include "orma/platform/HttpServer.h"

#include "orma/platform/HttpServer.Detail.h"
#include "orma/platform/HttpServer.Sockets.Detail.h"
#include "orma/platform/SocketOwner.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <boost/beast/http/status.hpp>
#include <new>
#include <system_error>

namespace orma {
namespace {

// Connections taken from one listening socket at a time, so that their owners are looked up together.
constexpr std::size_t kAcceptBatch = 64;
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);

std::atomic<int> gInjectedSetupFailures{0};

// Stands for a failed allocation of one connection's resources, when a test asked for one.
void ConsumeInjectedFault() {
    int pending = gInjectedSetupFailures.load();
    while (pending > 0)
        if (gInjectedSetupFailures.compare_exchange_weak(pending, pending - 1))
            throw std::bad_alloc();
}

std::string HtmlEscaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

std::error_code StandardCode(const error_code& ec) {
    return {ec.value(), ec.category() == boost::system::system_category() ? std::system_category()
                                                                          : std::generic_category()};
}

TTcpEnd EndOf(const tcp::endpoint& endpoint) {
    TTcpEnd end;
    end.ipv6 = endpoint.address().is_v6();
    end.port = endpoint.port();
    if (end.ipv6) {
        const auto bytes = endpoint.address().to_v6().to_bytes();
        std::copy(bytes.begin(), bytes.end(), end.address.begin());
    } else {
        const auto bytes = endpoint.address().to_v4().to_bytes();
        std::copy(bytes.begin(), bytes.end(), end.address.begin());
    }
    return end;
}

// A listening socket that no program started by this one inherits, bound so that a second server on
// the same port gets "in use".
void OpenListening(tcp::acceptor& acceptor, const tcp::endpoint& endpoint, int backlog, error_code& ec) {
    std::error_code opened;
    const TNativeSocket socket = OpenPrivateSocket(endpoint.address().is_v6(), opened);
    if (socket == kNoSocket) {
        ec = error_code(opened.value(), boost::system::system_category());
        return;
    }
    acceptor.assign(endpoint.protocol(), socket, ec);
    if (ec) {
        CloseNativeSocket(socket);
        return;
    }
#ifdef _WIN32
    // SO_REUSEADDR would let another process bind the same port there and take the redirect.
    acceptor.set_option(net::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true), ec);
#else
    // Lets a restarted program bind while old connections linger in TIME_WAIT; a second listener on
    // the port is still refused.
    acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(backlog, ec);
    if (!ec)
        acceptor.non_blocking(true, ec);
}

} // namespace

THttpServerCore::THttpServerCore(const THttpServer::Handler& handler, const THttpHeaders& commonHeaders,
                                 const THttpServerLimits& limits)
    : limits_(limits), handler_(handler), commonHeaders_(commonHeaders) {
    own_.cap = limits.maxConnections;
    others_.cap = limits.otherUsersConnections;
    draining_.cap = limits.maxDrainingConnections;
}

THttpServerCore::~THttpServerCore() {
    io_.stop();
    if (thread_.joinable())
        thread_.join();
    // The thread has ended: closing what is left cannot race with it.
    for (TPool* pool : {&own_, &others_, &draining_})
        for (const auto& connection : pool->open)
            connection->Shut();
}

std::uint16_t THttpServerCore::Listen(const std::string& address, std::uint16_t port) {
    const tcp::endpoint endpoint(net::ip::make_address(address), port);
    auto binding = std::make_unique<TBinding>(io_, endpoint.protocol());
    error_code ec;
    OpenListening(binding->acceptor, endpoint, limits_.backlog, ec);
    if (ec)
        throw std::system_error(StandardCode(ec), "listen on " + address);
    const std::uint16_t bound = binding->acceptor.local_endpoint().port();
    bindings_.push_back(std::move(binding));
    return bound;
}

void THttpServerCore::Start() {
    if (thread_.joinable())
        return;
    for (std::size_t binding = 0; binding < bindings_.size(); ++binding)
        WaitForConnections(binding);
    thread_ = std::thread([this] {
        for (;;) {
            try {
                io_.run();
                return;
            } catch (const std::exception&) {
                // A failure while serving one connection; the others and the listening go on.
            }
        }
    });
}

void THttpServerCore::WaitForConnections(std::size_t binding) {
    TBinding& from = *bindings_[binding];
    from.paused = false;
#ifdef _WIN32
    // An I/O completion port cannot wait for a listening socket to become readable: the first
    // connection comes through AcceptEx, made uninheritable at once (nothing in the program starts a
    // process that inherits handles meanwhile), the rest of the batch as elsewhere.
    from.acceptor.async_accept([this, binding](const error_code& ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted)
            return;
        if (ec)
            return AcceptLater(binding);
        MakeSocketPrivate(socket.native_handle());
        std::vector<tcp::socket> first;
        first.push_back(std::move(socket));
        TakeConnections(binding, std::move(first));
    });
#else
    from.acceptor.async_wait(tcp::acceptor::wait_read, [this, binding](const error_code& ec) {
        if (ec == net::error::operation_aborted)
            return;
        if (ec)
            return AcceptLater(binding);
        TakeConnections(binding, {});
    });
#endif
}

// Out of file descriptors or similar: tried again shortly rather than spinning or giving up.
void THttpServerCore::AcceptLater(std::size_t binding) {
    TBinding& from = *bindings_[binding];
    from.retry.expires_after(kAcceptRetry);
    from.retry.async_wait([this, binding](const error_code& waited) {
        if (!waited)
            WaitForConnections(binding);
    });
}

// Accepts what is waiting, up to a batch: the user's own connections queue for a slot, other users'
// are admitted among themselves or closed, never kept waiting in front of the user's.
void THttpServerCore::TakeConnections(std::size_t binding, std::vector<tcp::socket> accepted) {
    TBinding& from = *bindings_[binding];
    bool retryLater = false;
    while (accepted.size() < kAcceptBatch) {
        std::error_code failure;
        const TNativeSocket native = AcceptPrivate(from.acceptor.native_handle(), failure);
        if (native == kNoSocket) {
            retryLater = failure != std::errc::operation_would_block && !EndsOnlyThatConnection(failure);
            if (retryLater || failure == std::errc::operation_would_block)
                break;
            continue;
        }
        tcp::socket socket(io_);
        error_code ec;
        socket.assign(from.protocol, native, ec);
        if (ec)
            CloseNativeSocket(native);
        else
            accepted.push_back(std::move(socket));
    }
    const std::vector<TPeerUser> users = PeerUsers(accepted);
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        if (users[i] == TPeerUser::Other)
            AdmitOtherUsers(std::move(accepted[i]), binding);
        else
            from.waiting.push_back({std::move(accepted[i]), users[i]});
    }
    AdmitWaiting();
    if (!from.waiting.empty())
        from.paused = true; // AdmitWaiting goes on once a slot is free
    else if (retryLater)
        AcceptLater(binding);
    else
        WaitForConnections(binding);
}

std::vector<TPeerUser> THttpServerCore::PeerUsers(const std::vector<tcp::socket>& sockets) const {
    if (!ChecksPeers())
        return std::vector<TPeerUser>(sockets.size(), TPeerUser::NotChecked);
    std::vector<TTcpConnection> connections;
    for (const tcp::socket& socket : sockets) {
        error_code local;
        error_code peer;
        // A peer that has gone already stays unknown, which is no user's own.
        connections.push_back({EndOf(socket.local_endpoint(local)), EndOf(socket.remote_endpoint(peer))});
    }
    const std::vector<bool> own = PeersOfOwnUser(connections);
    std::vector<TPeerUser> users;
    for (const bool isOwn : own)
        users.push_back(isOwn ? TPeerUser::Own : TPeerUser::Other);
    return users;
}

// The user's own connections, from each listening address in turn, while slots are free or can be made.
void THttpServerCore::AdmitWaiting() {
    if (admitting_)
        return;
    admitting_ = true;
    ++pass_;
    for (bool admitted = true; admitted;) {
        admitted = false;
        for (std::size_t turn = 0; turn < bindings_.size(); ++turn) {
            const std::size_t binding = (nextBinding_ + turn) % bindings_.size();
            TBinding& from = *bindings_[binding];
            if (from.waiting.empty())
                continue;
            if (own_.open.size() >= own_.cap && !MakeRoom(own_))
                break; // each answer ends within the answer deadline, and its close admits the next
            TWaiting next = std::move(from.waiting.front());
            from.waiting.pop_front();
            Admit(std::move(next.socket), own_, binding, next.user);
            nextBinding_ = binding + 1;
            admitted = true;
            if (from.waiting.empty() && from.paused)
                WaitForConnections(binding);
        }
    }
    admitting_ = false;
}

void THttpServerCore::AdmitOtherUsers(tcp::socket socket, std::size_t binding) {
    if (others_.open.size() < others_.cap || MakeRoom(others_))
        Admit(std::move(socket), others_, binding, TPeerUser::Other);
}

// Displaces one connection still being read: from the listening address that holds the most slots, one
// that has sent nothing before one that has, the oldest first.
bool THttpServerCore::MakeRoom(TPool& pool) {
    std::vector<std::size_t> held(bindings_.size(), 0);
    for (const auto& connection : pool.open)
        ++held[connection->Binding()];
    auto victim = pool.open.end();
    for (auto it = pool.open.begin(); it != pool.open.end(); ++it) {
        const TConnection& candidate = **it;
        if (!candidate.Displaceable(pass_))
            continue;
        if (victim == pool.open.end() || held[candidate.Binding()] > held[(*victim)->Binding()] ||
            (held[candidate.Binding()] == held[(*victim)->Binding()] && candidate.Idle() &&
             !(*victim)->Idle()))
            victim = it;
    }
    if (victim == pool.open.end())
        return false;
    const std::shared_ptr<TConnection> displaced = *victim;
    displaced->Shut();
    Leave(*displaced);
    return true;
}

void THttpServerCore::Admit(tcp::socket socket, TPool& pool, std::size_t binding, TPeerUser user) {
    std::shared_ptr<TConnection> connection;
    try {
        ConsumeInjectedFault();
        connection = std::make_shared<TConnection>(*this, std::move(socket), binding, user, pass_);
        Enter(pool, connection);
        connection->Start();
    } catch (const std::exception&) {
        // Only this connection is lost; its socket closes with it.
        if (connection && connection->pool_) {
            connection->Shut();
            Leave(*connection);
        }
    }
}

void THttpServerCore::Enter(TPool& pool, const std::shared_ptr<TConnection>& connection) {
    pool.open.push_back(connection);
    connection->pool_ = &pool;
    connection->position_ = std::prev(pool.open.end());
}

void THttpServerCore::Leave(TConnection& connection) {
    if (!connection.pool_)
        return;
    TPool* pool = connection.pool_;
    connection.pool_ = nullptr;
    pool->open.erase(connection.position_);
}

void THttpServerCore::Refused(TConnection& connection) {
    const std::shared_ptr<TConnection> kept = connection.shared_from_this();
    Leave(connection);
    if (draining_.open.size() >= draining_.cap && !draining_.open.empty()) {
        const std::shared_ptr<TConnection> oldest = draining_.open.front();
        oldest->Shut();
        Leave(*oldest);
    }
    if (draining_.cap > 0)
        Enter(draining_, kept);
    else
        connection.Shut();
    AdmitWaiting();
}

void THttpServerCore::Closed(TConnection& connection) {
    Leave(connection);
    AdmitWaiting();
}

THttpResponse THttpServerCore::Dispatch(const THttpRequest& request) const {
    try {
        return handler_(request);
    } catch (const std::exception& e) {
        return {500, THttpServer::kHtmlContentType, HtmlEscaped(e.what()), {}};
    } catch (...) {
        return {500, THttpServer::kHtmlContentType, HtmlEscaped("Unknown error"), {}};
    }
}

http::response<http::string_body> THttpServerCore::Message(const THttpResponse& response, bool head) const {
    http::response<http::string_body> message;
    message.version(11);
    message.result(static_cast<unsigned>(response.status));
    for (const auto& [name, value] : commonHeaders_)
        message.set(name, value);
    if (!response.contentType.empty())
        message.set(http::field::content_type, response.contentType);
    for (const auto& [name, value] : response.headers)
        message.set(name, value);
    message.keep_alive(false);
    message.body() = response.body;
    message.prepare_payload();
    // A HEAD answer announces the length of the body it leaves out.
    if (head)
        message.body().clear();
    return message;
}

THttpServer::THttpServer(Handler handler, THttpHeaders commonHeaders, THttpServerLimits limits)
    : handler_(std::move(handler)), commonHeaders_(std::move(commonHeaders)), limits_(limits) {}

THttpServer::~THttpServer() {
    Stop();
}

std::uint16_t THttpServer::Listen(const std::string& address, std::uint16_t port) {
    if (!core_)
        core_ = std::make_unique<THttpServerCore>(handler_, commonHeaders_, limits_);
    return core_->Listen(address, port);
}

void THttpServer::Start() {
    if (core_)
        core_->Start();
}

void THttpServer::Stop() {
    core_.reset();
}

std::string THttpServer::StatusPage(int status, const std::string& reason) {
    return "<HTML><BODY><B>" + std::to_string(status) + " " + reason + "</B></BODY></HTML>";
}

std::string THttpServer::ReasonPhrase(int status) {
    return std::string(http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status))));
}

void THttpServer::FailNextConnectionSetups(int count) {
    gInjectedSetupFailures = count;
}

} // namespace orma
