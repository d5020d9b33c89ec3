#pragma once
// The server's parts on its one thread: the connections (HttpServer.Connection.cpp) and the core that
// accepts and admits them (HttpServer.cpp).
#include "orma/platform/HttpServer.h"

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <deque>
#include <list>
#include <thread>

namespace orma {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;

// Reads one request and keeps only what a handler needs: method, target, Host, Accept-Language and body,
// each bounded.
class TRequestParser final : public http::basic_parser<true> {
public:
    explicit TRequestParser(const THttpServerLimits& limits);

    [[nodiscard]] THttpRequest& Request() { return request_; }
    [[nodiscard]] bool StartLineDone() const { return startLineDone_; }
    [[nodiscard]] bool TargetTooLong() const { return targetTooLong_; }

private:
    void on_request_impl(http::verb, beast::string_view method, beast::string_view target, int,
                         error_code& ec) override;
    void on_response_impl(int, beast::string_view, int, error_code&) override {}
    void on_field_impl(http::field field, beast::string_view name, beast::string_view value,
                       error_code& ec) override;
    void TakeHost(beast::string_view value, error_code& ec);
    void on_header_impl(error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
    std::size_t on_body_impl(beast::string_view body, error_code&) override;
    void on_chunk_header_impl(std::uint64_t, beast::string_view, error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, error_code& ec) override {
        return on_body_impl(body, ec);
    }
    void on_finish_impl(error_code&) override {}

    const THttpServerLimits& limits_;
    THttpRequest request_;
    bool startLineDone_ = false;
    bool targetTooLong_ = false;
    std::size_t fieldCount_ = 0;
    bool hostSeen_ = false;
};

class TConnection;
using TConnections = std::list<std::shared_ptr<TConnection>>;

// Connections that share a cap, in the order they were admitted.
struct TPool {
    std::size_t cap = 0;
    TConnections open;
};

// Everything that lives on the server's thread: the listening sockets, the pools of open connections,
// and the user's own connections accepted while every slot was taken.
class THttpServerCore {
public:
    THttpServerCore(const THttpServer::Handler& handler, const THttpHeaders& commonHeaders,
                    const THttpServerLimits& limits);
    ~THttpServerCore();

    std::uint16_t Listen(const std::string& address, std::uint16_t port);
    void Start();

    // Server thread only, from here on.
    [[nodiscard]] const THttpServerLimits& Limits() const { return limits_; }
    [[nodiscard]] THttpResponse Dispatch(const THttpRequest& request) const;
    [[nodiscard]] http::response<http::string_body> Message(const THttpResponse& response, bool head) const;
    // A refused connection drains outside its pool from now on.
    void Refused(TConnection& connection);
    void Closed(TConnection& connection);

private:
    struct TWaiting {
        tcp::socket socket;
        TPeerUser user;
    };
    struct TBinding {
        TBinding(net::io_context& io, tcp protocol) : acceptor(io), retry(io), protocol(protocol) {}
        tcp::acceptor acceptor;
        net::steady_timer retry;
        tcp protocol;
        std::deque<TWaiting> waiting;
        bool paused = false; // not accepting while waiting holds connections
    };

    [[nodiscard]] bool ChecksPeers() const { return limits_.otherUsersConnections > 0; }
    void WaitForConnections(std::size_t binding);
    void AcceptLater(std::size_t binding);
    void TakeConnections(std::size_t binding, std::vector<tcp::socket> accepted);
    [[nodiscard]] std::vector<TPeerUser> PeerUsers(const std::vector<tcp::socket>& sockets) const;
    void AdmitWaiting();
    void AdmitOtherUsers(tcp::socket socket, std::size_t binding);
    [[nodiscard]] bool MakeRoom(TPool& pool);
    void Admit(tcp::socket socket, TPool& pool, std::size_t binding, TPeerUser user);
    void Enter(TPool& pool, const std::shared_ptr<TConnection>& connection);
    void Leave(TConnection& connection);

    const THttpServerLimits limits_;
    net::io_context io_{1};
    THttpServer::Handler handler_;
    THttpHeaders commonHeaders_;
    std::vector<std::unique_ptr<TBinding>> bindings_;
    TPool own_;
    TPool others_;
    TPool draining_;
    // Each run of AdmitWaiting is a pass; a connection is never displaced in the pass that admitted it.
    std::uint64_t pass_ = 0;
    std::size_t nextBinding_ = 0;
    bool admitting_ = false;
    std::thread thread_;
};

// One accepted connection: one request read within the request deadline, one answer, then closed.
class TConnection : public std::enable_shared_from_this<TConnection> {
public:
    TConnection(THttpServerCore& core, tcp::socket socket, std::size_t binding, TPeerUser user,
                std::uint64_t pass);

    // Reads what the client has sent by now at once, so that a request that has arrived is answered
    // before any later connection is admitted, then waits for the rest.
    void Start();
    // Closes the socket; pending operations end without touching the server again.
    void Shut() noexcept;

    // Whether it may make room for a newcomer: admitted in an earlier pass than this, and its request
    // not read whole yet.
    [[nodiscard]] bool Displaceable(std::uint64_t pass) const {
        return (phase_ == TPhase::Idle || phase_ == TPhase::Reading) && pass != admittedPass_;
    }
    // Not a byte received yet.
    [[nodiscard]] bool Idle() const { return phase_ == TPhase::Idle; }
    [[nodiscard]] std::size_t Binding() const { return binding_; }

private:
    friend class THttpServerCore; // keeps it in a pool
    enum class TPhase { Idle, Reading, Answering, Draining };
    // Room past the header limit, so that the parser reports the limit before the buffer is full.
    static constexpr std::size_t kBufferSlack = 4096;
    static constexpr std::size_t kReadChunk = 4096;

    [[nodiscard]] std::size_t Room() const;
    void ReadNow();
    void WaitForBytes();
    void Received(const error_code& ec, std::size_t bytes);
    void Parse(error_code& ec);
    void Refuse(const error_code& ec);
    void Send(const THttpResponse& response, bool head, bool drainAfter);
    void Written(const error_code& ec, bool drainAfter);
    void Drain();
    void Close();
    template <typename Step> void Guarded(const Step& step);

    THttpServerCore& core_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    TRequestParser parser_;
    http::response<http::string_body> response_;
    std::array<char, 4096> drained_{};
    std::size_t binding_;
    TPeerUser user_;
    std::uint64_t admittedPass_;
    TPhase phase_ = TPhase::Idle;
    bool open_ = true;
    TPool* pool_ = nullptr;
    TConnections::iterator position_;
};

} // namespace orma
