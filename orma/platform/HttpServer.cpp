#include "orma/platform/HttpServer.h"

#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <deque>
#include <list>
#include <new>
#include <system_error>
#include <thread>

namespace orma {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;

std::atomic<int> injectedSetupFailures{0};

// Stands for a failed allocation of one connection's resources, when a test asked for one.
void ConsumeInjectedFault() {
    int pending = injectedSetupFailures.load();
    while (pending > 0)
        if (injectedSetupFailures.compare_exchange_weak(pending, pending - 1))
            throw std::bad_alloc();
}

std::string HtmlEscaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

std::error_code StandardCode(const error_code& ec) {
    return {ec.value(), ec.category() == boost::system::system_category() ? std::system_category()
                                                                          : std::generic_category()};
}

// Reads one request and keeps only what a handler needs: method, target, Host, Accept-Language and body,
// each bounded.
class TRequestParser final : public http::basic_parser<true> {
public:
    explicit TRequestParser(const THttpServerLimits& limits) : limits_(limits) {
        header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
        body_limit(std::uint64_t{limits.maxBodyBytes});
        eager(true);
    }

    THttpRequest request;
    bool startLineDone = false;
    bool targetTooLong = false;

private:
    void on_request_impl(http::verb, beast::string_view method, beast::string_view target, int,
                         error_code& ec) override {
        startLineDone = true;
        if (target.size() > limits_.maxTargetBytes) {
            targetTooLong = true;
            ec = http::error::bad_target;
            return;
        }
        request.method.assign(method.data(), method.size());
        request.target.assign(target.data(), target.size());
    }
    void on_response_impl(int, beast::string_view, int, error_code&) override {}
    void on_field_impl(http::field field, beast::string_view name, beast::string_view value,
                       error_code& ec) override {
        if (++fieldCount_ > limits_.maxFieldCount || name.size() + value.size() > limits_.maxFieldBytes)
            ec = http::error::header_limit;
        else if (field == http::field::host)
            TakeHost(value, ec);
        else if (field == http::field::accept_language)
            request.acceptLanguage.assign(value.data(), value.size());
    }
    // A request with two Host fields is malformed (RFC 9112, section 3.2): which one counts is
    // ambiguous, so it gets a 400.
    void TakeHost(beast::string_view value, error_code& ec) {
        if (hostSeen_)
            ec = http::error::bad_value;
        hostSeen_ = true;
        request.host.assign(value.data(), value.size());
    }
    void on_header_impl(error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
    std::size_t on_body_impl(beast::string_view body, error_code&) override {
        request.body.append(body.data(), body.size());
        return body.size();
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, error_code& ec) override {
        return on_body_impl(body, ec);
    }
    void on_finish_impl(error_code&) override {}

    const THttpServerLimits& limits_;
    std::size_t fieldCount_ = 0;
    bool hostSeen_ = false;
};

// A start line longer than the whole header limit: a long target when a method and a blank came
// first, otherwise no request at all.
int OverlongStartLineStatus(const beast::flat_buffer& buffer) {
    constexpr std::size_t LongestMethod = 32;
    const auto* bytes = static_cast<const char*>(buffer.data().data());
    const std::string_view start(bytes, std::min(buffer.size(), LongestMethod));
    return start.find(' ') != std::string_view::npos ? 414 : 400;
}

// The answer to a request that broke a limit or the syntax; 0 when the connection just ends.
int RefusalStatus(const error_code& ec, const TRequestParser& parser, const beast::flat_buffer& buffer) {
    if (parser.targetTooLong)
        return 414;
    if (ec == http::error::body_limit)
        return 413;
    if (ec == http::error::header_limit)
        return parser.startLineDone ? 431 : OverlongStartLineStatus(buffer);
    if (ec == http::error::end_of_stream || ec == http::error::partial_message)
        return 0;
    return ec.category() == http::make_error_code(http::error::bad_method).category() ? 400 : 0;
}

} // namespace

class TConnection;

// Everything that lives on the server's thread: the listening sockets, the open connections in the
// order they were admitted, and those accepted while every slot was taken.
class THttpServerCore {
public:
    THttpServerCore(const THttpServer::Handler& handler, const THttpHeaders& commonHeaders,
                    const THttpServerLimits& limits)
        : limits(limits), handler_(handler), commonHeaders_(commonHeaders) {}
    ~THttpServerCore();

    std::uint16_t Listen(const std::string& address, std::uint16_t port);
    void Start();

    // Server thread only, from here on.
    [[nodiscard]] THttpResponse Dispatch(const THttpRequest& request) const;
    [[nodiscard]] http::response<http::string_body> Message(const THttpResponse& response, bool head) const;
    void Closed(TConnection& connection);

    const THttpServerLimits limits;
    net::io_context io{1};

private:
    struct TBinding {
        explicit TBinding(net::io_context& io) : acceptor(io), retry(io) {}
        tcp::acceptor acceptor;
        net::steady_timer retry;
    };
    struct TWaiting {
        tcp::socket socket;
        std::size_t binding;
    };

    void Accept(std::size_t binding);
    void AdmitWaiting();
    [[nodiscard]] bool MakeRoom();
    void Admit(tcp::socket socket);

    THttpServer::Handler handler_;
    THttpHeaders commonHeaders_;
    std::vector<std::unique_ptr<TBinding>> bindings_;
    std::list<std::shared_ptr<TConnection>> open_;
    std::deque<TWaiting> waiting_;
    std::thread thread_;
};

// One accepted connection: one request read within the request deadline, one answer, then closed.
class TConnection : public std::enable_shared_from_this<TConnection> {
public:
    TConnection(THttpServerCore& core, tcp::socket socket)
        : core_(core), stream_(std::move(socket)), buffer_(core.limits.maxHeaderBytes + BufferSlack),
          parser_(core.limits) {}

    void Start() {
        stream_.expires_after(core_.limits.requestDeadline);
        http::async_read(stream_, buffer_, parser_,
                         [self = shared_from_this()](const error_code& ec, std::size_t) {
                             self->Guarded([&] { self->OnRead(ec); });
                         });
    }

    // Closes the socket; pending operations end without touching the server again.
    void Shut() noexcept {
        if (!open_)
            return;
        open_ = false;
        error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    // Admitted and its request not yet read: a client may hold it as long as the deadline allows.
    [[nodiscard]] bool Reading() const { return reading_; }

    std::list<std::shared_ptr<TConnection>>::iterator position;
    bool registered = false;

private:
    // Room past the header limit, so that the parser reports the limit before the buffer is full.
    static constexpr std::size_t BufferSlack = 4096;

    void OnRead(const error_code& ec) {
        if (!open_)
            return;
        reading_ = false;
        if (!ec)
            return Send(core_.Dispatch(parser_.request), parser_.request.method == "HEAD", false);
        const int status = RefusalStatus(ec, parser_, buffer_);
        if (status == 0)
            return Close();
        const std::string reason = THttpServer::ReasonPhrase(status);
        Send({status, THttpServer::HtmlContentType, THttpServer::StatusPage(status, reason), {}}, false,
             true);
    }

    // After a refusal the client may still be sending; draining that before closing lets it read
    // the answer instead of a reset.
    void Send(const THttpResponse& response, bool head, bool drainAfter) {
        response_ = core_.Message(response, head);
        stream_.expires_after(core_.limits.answerDeadline);
        http::async_write(stream_, response_,
                          [self = shared_from_this(), drainAfter](const error_code& ec, std::size_t) {
                              self->Guarded([&] { self->Written(ec, drainAfter); });
                          });
    }

    void Written(const error_code& ec, bool drainAfter) {
        if (!open_)
            return;
        if (ec || !drainAfter)
            return Close();
        buffer_ = beast::flat_buffer();
        error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        Drain();
    }

    // Reads and discards until the client closes or the answer deadline passes.
    void Drain() {
        stream_.async_read_some(net::buffer(drained_),
                                [self = shared_from_this()](const error_code& ec, std::size_t) {
                                    if (!self->open_)
                                        return;
                                    if (ec)
                                        return self->Close();
                                    self->Drain();
                                });
    }

    void Close() {
        if (!open_)
            return;
        Shut();
        core_.Closed(*this);
    }

    // A failure while serving this connection (an allocation, say) ends this connection only.
    template <typename Step> void Guarded(const Step& step) {
        try {
            step();
        } catch (const std::exception&) {
            Close();
        }
    }

    THttpServerCore& core_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    TRequestParser parser_;
    http::response<http::string_body> response_;
    std::array<char, 4096> drained_{};
    bool open_ = true;
    bool reading_ = true;
};

THttpServerCore::~THttpServerCore() {
    io.stop();
    if (thread_.joinable())
        thread_.join();
    // The thread has ended: closing what is left cannot race with it.
    for (const auto& connection : open_)
        connection->Shut();
}

std::uint16_t THttpServerCore::Listen(const std::string& address, std::uint16_t port) {
    const tcp::endpoint endpoint(net::ip::make_address(address), port);
    auto binding = std::make_unique<TBinding>(io);
    tcp::acceptor& acceptor = binding->acceptor;
    error_code ec;
    acceptor.open(endpoint.protocol(), ec);
#ifdef _WIN32
    // SO_REUSEADDR would let another process bind the same port there and take the redirect.
    if (!ec)
        acceptor.set_option(net::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true), ec);
#else
    // Lets a restarted program bind while old connections linger in TIME_WAIT; a second listener on
    // the port is still refused.
    if (!ec)
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(limits.backlog, ec);
    if (ec)
        throw std::system_error(StandardCode(ec), "listen on " + address);
    const std::uint16_t bound = acceptor.local_endpoint().port();
    bindings_.push_back(std::move(binding));
    return bound;
}

void THttpServerCore::Start() {
    if (thread_.joinable())
        return;
    for (std::size_t binding = 0; binding < bindings_.size(); ++binding)
        Accept(binding);
    thread_ = std::thread([this] {
        for (;;) {
            try {
                io.run();
                return;
            } catch (const std::exception&) {
                // A failure while serving one connection; the others and the listening go on.
            }
        }
    });
}

void THttpServerCore::Accept(std::size_t binding) {
    TBinding& target = *bindings_[binding];
    target.acceptor.async_accept([this, binding](const error_code& ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted)
            return;
        if (ec) {
            // Out of file descriptors or similar: try again shortly rather than spin or give up.
            TBinding& failed = *bindings_[binding];
            failed.retry.expires_after(std::chrono::milliseconds(50));
            failed.retry.async_wait([this, binding](const error_code& waited) {
                if (!waited)
                    Accept(binding);
            });
            return;
        }
        waiting_.push_back({std::move(socket), binding});
        AdmitWaiting();
    });
}

// At the cap, a newly accepted connection displaces the oldest one whose request is still being read
// at once, so that a flood of slow clients cannot make a quick one wait behind it; it waits (here, one
// per listening socket, and in the system's queue) only while every slot is writing its answer.
void THttpServerCore::AdmitWaiting() {
    while (!waiting_.empty()) {
        if (open_.size() >= limits.maxConnections && !MakeRoom())
            return;
        TWaiting next = std::move(waiting_.front());
        waiting_.pop_front();
        Admit(std::move(next.socket));
        Accept(next.binding);
    }
}

bool THttpServerCore::MakeRoom() {
    const auto oldestReading = std::find_if(open_.begin(), open_.end(),
                                            [](const auto& connection) { return connection->Reading(); });
    if (oldestReading == open_.end())
        return false; // each answer ends within the answer deadline, and its close admits the next
    (*oldestReading)->Shut();
    open_.erase(oldestReading);
    return true;
}

void THttpServerCore::Admit(tcp::socket socket) {
    std::shared_ptr<TConnection> connection;
    try {
        ConsumeInjectedFault();
        connection = std::make_shared<TConnection>(*this, std::move(socket));
        open_.push_back(connection);
        connection->position = std::prev(open_.end());
        connection->registered = true;
        connection->Start();
    } catch (const std::exception&) {
        // Only this connection is lost; its socket closes with it.
        if (connection && connection->registered) {
            connection->Shut();
            open_.erase(connection->position);
        }
    }
}

void THttpServerCore::Closed(TConnection& connection) {
    open_.erase(connection.position);
    AdmitWaiting();
}

THttpResponse THttpServerCore::Dispatch(const THttpRequest& request) const {
    try {
        return handler_(request);
    } catch (const std::exception& e) {
        return {500, THttpServer::HtmlContentType, HtmlEscaped(e.what()), {}};
    } catch (...) {
        return {500, THttpServer::HtmlContentType, HtmlEscaped("Unknown error"), {}};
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
    injectedSetupFailures = count;
}

} // namespace orma
