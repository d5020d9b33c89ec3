// One connection of the server: its request read and parsed as it arrives, within the request deadline
// and the limits; one answer; a refused one drained before it closes.
#include "orma/platform/HttpServer.Detail.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/write.hpp>
#include <string_view>

namespace orma {
namespace {

// A start line longer than the whole header limit: a long target when a method and a blank came
// first, otherwise no request at all.
int OverlongStartLineStatus(const beast::flat_buffer& buffer) {
    constexpr std::size_t kLongestMethod = 32;
    const auto* bytes = static_cast<const char*>(buffer.data().data());
    const std::string_view start(bytes, std::min(buffer.size(), kLongestMethod));
    return start.find(' ') != std::string_view::npos ? 414 : 400;
}

// The answer to a request that broke a limit or the syntax; 0 when the connection just ends.
int RefusalStatus(const error_code& ec, const TRequestParser& parser, const beast::flat_buffer& buffer) {
    if (parser.TargetTooLong())
        return 414;
    if (ec == http::error::body_limit)
        return 413;
    if (ec == http::error::header_limit)
        return parser.StartLineDone() ? 431 : OverlongStartLineStatus(buffer);
    return ec.category() == http::make_error_code(http::error::bad_method).category() ? 400 : 0;
}

} // namespace

TRequestParser::TRequestParser(const THttpServerLimits& limits) : limits_(limits) {
    header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
    body_limit(std::uint64_t{limits.maxBodyBytes});
    eager(true);
}

void TRequestParser::on_request_impl(http::verb, beast::string_view method, beast::string_view target, int,
                                     error_code& ec) {
    startLineDone_ = true;
    if (target.size() > limits_.maxTargetBytes) {
        targetTooLong_ = true;
        ec = http::error::bad_target;
        return;
    }
    request_.method.assign(method.data(), method.size());
    const std::string_view whole(target.data(), target.size());
    const std::size_t queryMark = whole.find('?');
    request_.path.assign(whole.substr(0, queryMark));
    if (queryMark != std::string_view::npos)
        request_.query.assign(whole.substr(queryMark + 1));
}

void TRequestParser::on_field_impl(http::field field, beast::string_view name, beast::string_view value,
                                   error_code& ec) {
    if (++fieldCount_ > limits_.maxFieldCount || name.size() + value.size() > limits_.maxFieldBytes)
        ec = http::error::header_limit;
    else if (field == http::field::host)
        TakeHost(value, ec);
    else if (field == http::field::accept_language)
        request_.acceptLanguage.assign(value.data(), value.size());
}

// A request with two Host fields is malformed (RFC 9112, section 3.2): which one counts is ambiguous, so
// it gets a 400.
void TRequestParser::TakeHost(beast::string_view value, error_code& ec) {
    if (hostSeen_)
        ec = http::error::bad_value;
    hostSeen_ = true;
    request_.host.assign(value.data(), value.size());
}

std::size_t TRequestParser::on_body_impl(beast::string_view body, error_code&) {
    request_.body.append(body.data(), body.size());
    return body.size();
}

TConnection::TConnection(THttpServerCore& core, tcp::socket socket, std::size_t binding, TPeerUser user,
                         std::uint64_t pass)
    : core_(core), stream_(std::move(socket)), buffer_(core.Limits().maxHeaderBytes + kBufferSlack),
      parser_(core.Limits()), binding_(binding), user_(user), admittedPass_(pass) {}

void TConnection::Start() {
    stream_.expires_after(core_.Limits().requestDeadline);
    stream_.socket().non_blocking(true);
    ReadNow();
}

void TConnection::Shut() noexcept {
    if (!open_)
        return;
    open_ = false;
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
}

std::size_t TConnection::Room() const {
    return std::min(kReadChunk, buffer_.max_size() - buffer_.size());
}

void TConnection::ReadNow() {
    error_code ec;
    const std::size_t bytes = stream_.socket().read_some(buffer_.prepare(Room()), ec);
    if (ec == net::error::would_block)
        return WaitForBytes();
    Received(ec, bytes);
}

void TConnection::WaitForBytes() {
    stream_.async_read_some(buffer_.prepare(Room()),
                            [self = shared_from_this()](const error_code& ec, std::size_t bytes) {
                                self->Guarded([&] { self->Received(ec, bytes); });
                            });
}

// The end of the stream, the deadline or a reset before the request is whole: closed without an answer.
void TConnection::Received(const error_code& ec, std::size_t bytes) {
    if (!open_)
        return;
    buffer_.commit(bytes);
    if (bytes > 0 && phase_ == TPhase::Idle)
        phase_ = TPhase::Reading;
    if (ec)
        return Close();
    error_code parsed;
    Parse(parsed);
    if (parsed)
        return Refuse(parsed);
    if (parser_.is_done()) {
        phase_ = TPhase::Answering;
        parser_.Request().peerUser = user_;
        return Send(core_.Dispatch(parser_.Request()), parser_.Request().method == "HEAD", false);
    }
    if (Room() == 0)
        return Refuse(http::error::header_limit);
    WaitForBytes();
}

// The header section is parsed once it is whole; the body as it arrives.
void TConnection::Parse(error_code& ec) {
    while (buffer_.size() > 0 && !parser_.is_done()) {
        const std::size_t used = parser_.put(buffer_.data(), ec);
        buffer_.consume(used);
        if (ec == http::error::need_more) {
            ec = {};
            return;
        }
        if (ec || used == 0)
            return;
    }
}

void TConnection::Refuse(const error_code& ec) {
    const int status = RefusalStatus(ec, parser_, buffer_);
    if (status == 0)
        return Close();
    phase_ = TPhase::Answering;
    const std::string reason = THttpServer::ReasonPhrase(status);
    Send({status, THttpServer::kHtmlContentType, THttpServer::StatusPage(status, reason), {}}, false, true);
}

// After a refusal the client may still be sending; draining that before closing lets it read the
// answer instead of a reset.
void TConnection::Send(const THttpResponse& response, bool head, bool drainAfter) {
    response_ = core_.Message(response, head);
    stream_.expires_after(core_.Limits().answerDeadline);
    http::async_write(stream_, response_,
                      [self = shared_from_this(), drainAfter](const error_code& ec, std::size_t) {
                          self->Guarded([&] { self->Written(ec, drainAfter); });
                      });
}

void TConnection::Written(const error_code& ec, bool drainAfter) {
    if (!open_)
        return;
    if (ec || !drainAfter)
        return Close();
    phase_ = TPhase::Draining;
    core_.Refused(*this);
    if (!open_)
        return; // closed to make room among the draining ones
    buffer_ = beast::flat_buffer();
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    Drain();
}

// Reads and discards until the client closes or the answer deadline passes.
void TConnection::Drain() {
    stream_.async_read_some(net::buffer(drained_),
                            [self = shared_from_this()](const error_code& ec, std::size_t) {
                                if (!self->open_)
                                    return;
                                if (ec)
                                    return self->Close();
                                self->Drain();
                            });
}

void TConnection::Close() {
    if (!open_)
        return;
    Shut();
    core_.Closed(*this);
}

// A failure while serving this connection (an allocation, say) ends this connection only.
template <typename Step> void TConnection::Guarded(const Step& step) {
    try {
        step();
    } catch (const std::exception&) {
        Close();
    }
}

} // namespace orma
