/*
 * Helpers for tests that drive a sign-in: a browser window that records what is done to it, a
 * small HTTP client, and readings of the process's threads and memory. The browser window blocks
 * in an event loop of its own until it is closed. The client builds raw requests, and the bytes
 * that come back go through ParsedAnswer. StreamedRequest and Burst run their own io_context on
 * the calling thread and block until the exchange ends or the limit passes.
 */
#include "tests/auth/AuthTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cctype>

namespace orma::test {
namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;

tcp::endpoint Loopback(std::uint16_t port) {
    return {net::ip::address_v4::loopback(), port};
}

// One client connection that collects what the server sends until it closes (the first 64 KiB).
struct TExchange {
    explicit TExchange(net::io_context& io) : socket(io) {}

    // Starts itself again after each read until an error, which includes the server's close. The
    // handler holds this, so the exchange must stay in place while the io_context runs.
    void ReadUntilClosed() {
        socket.async_read_some(net::buffer(chunk), [this](const error_code& ec, std::size_t n) {
            if (received.size() < kKeptBytes)
                received.append(chunk.data(), n);
            if (!ec)
                return ReadUntilClosed();
            error_code ignored;
            socket.close(ignored);
        });
    }

    // Compared before appending, so the last chunk may overshoot by almost 4096 bytes. Later data
    // is still read, only dropped, so the server can go on sending.
    static constexpr std::size_t kKeptBytes = 64 * 1024;
    tcp::socket socket;
    std::string received;
    std::array<char, 4096> chunk{};
};

// Reads the "VmRSS:" line of the process status, in bytes.
std::optional<long long> ResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The value is in kB: from "VmRSS: 5120 kB", 5120 * 1024 gives 5242880.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return std::nullopt;
}

} // namespace

TRecordingBrowserWindow::~TRecordingBrowserWindow() {
    log_.events << QStringLiteral("destroyed");
}

// Returns only once the window is closed, either by CloseBrowser or by the queued step that plays
// the user closing it.
void TRecordingBrowserWindow::Navigate(const QString& URL) {
    log_.urls << URL;
    log_.events << QStringLiteral("shown");
    // Set before whileShown runs, so that a CloseBrowser from within it is noticed afterwards.
    // Quitting a loop that has not started has no effect, so exec() would otherwise wait with
    // nobody left to end it.
    showing_ = true;
    if (log_.whileShown)
        log_.whileShown(URL);
    // Closed already while whileShown ran the event loop.
    if (!showing_)
        return;
    // Posted after the hand-overs of the requests made above, so it runs after them.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // CloseBrowser came first; the log must not show a second closing.
            if (!showing_)
                return;
            log_.events << QStringLiteral("user-closed");
            showing_ = false;
            loop_.quit();
        },
        Qt::QueuedConnection);
    loop_.exec();
}

void TRecordingBrowserWindow::CloseBrowser() {
    log_.events << QStringLiteral("closed");
    showing_ = false;
    loop_.quit();
}

void TRecordingBrowserWindow::SetOuterSize(int width, int height) {
    log_.events << QStringLiteral("size %1x%2").arg(width).arg(height);
}

std::unique_ptr<IBrowserWindow> TRecordingBrowserFactory::CreateBrowserWindow() {
    ++log_.created;
    return std::make_unique<TRecordingBrowserWindow>(log_);
}

// Names are compared with exact case and the first match wins. A missing header and an empty one
// both give an empty string.
std::string THttpAnswer::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return {};
}

// Empty input, a parse error and an incomplete answer all give a default THttpAnswer.
THttpAnswer ParsedAnswer(const QByteArray& bytes, bool toHead) {
    if (bytes.isEmpty())
        return {};
    http::response_parser<http::string_body> parser;
    // Lets one put() go on past the header into the body.
    parser.eager(true);
    // The answer to HEAD may announce a Content-Length but carries no body; without this the
    // parser would wait for one.
    parser.skip(toHead);
    // Lifts the parser's default size limit, so large pages are read too.
    parser.body_limit(boost::none);
    error_code ec;
    parser.put(net::buffer(bytes.constData(), static_cast<std::size_t>(bytes.size())), ec);
    if (ec == http::error::need_more)
        parser.put_eof(ec);
    if (ec || !parser.is_done())
        return {};
    THttpAnswer answer;
    answer.status = static_cast<int>(parser.get().result_int());
    answer.body = parser.get().body();
    for (const auto& field : parser.get())
        answer.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    return answer;
}

namespace {

// The form goes out only with POST; "x=1" gives Content-Length 3. "Connection: close" asks the
// server to end the connection, which is how the readers here know that the answer is complete.
QByteArray RequestBytes(const std::string& method, const std::string& target, const std::string& form,
                        const std::string& hostField) {
    std::string request =
        method + " " + target + " HTTP/1.1\r\nHost: " + hostField + "\r\nConnection: close\r\n";
    if (method == "POST")
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   std::to_string(form.size()) + "\r\n";
    request += "\r\n";
    if (method == "POST")
        request += form;
    return QByteArray::fromStdString(request);
}

} // namespace

// Takes the text up to the next "&" without decoding it: "?a=1&state=abc&b=2" gives "abc".
std::string StateIn(const QString& address) {
    const qsizetype at = address.indexOf(QStringLiteral("state="));
    return at < 0 ? std::string() : address.mid(at + 6).section(QLatin1Char('&'), 0, 0).toStdString();
}

// Finds only a plain tag without attributes. In "<h1>Hi</h1>" the tags start at 0 and 6, so 6 - 0
// - 4 leaves two characters.
std::string Heading(const std::string& page) {
    const size_t start = page.find("<h1>");
    const size_t end = page.find("</h1>");
    return start == std::string::npos || end == std::string::npos ? std::string()
                                                                  : page.substr(start + 4, end - start - 4);
}

std::string ListenerHost(std::uint16_t port) {
    return "localhost:" + std::to_string(port);
}

// host is handed on as the place to connect to, hostField is what the Host header says; they may
// differ on purpose.
THttpAnswer Send(const std::string& method, std::uint16_t port, const std::string& target,
                 const std::string& host, const std::optional<std::string>& hostField) {
    return ParsedAnswer(
        RawExchange(port, RequestBytes(method, target, "x=1", hostField.value_or(ListenerHost(port))), host),
        method == "HEAD");
}

THttpAnswer SendForm(std::uint16_t port, const std::string& target, const std::string& form) {
    return ParsedAnswer(RawExchange(port, RequestBytes("POST", target, form, ListenerHost(port))));
}

// The flag is queued behind the work already waiting for this thread, so once it is set that work
// has run. A timeout is not reported.
void RunQueuedWork() {
    bool done = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&done] { done = true; }, Qt::QueuedConnection);
    static_cast<void>(WaitFor([&done] { return done; }, std::chrono::seconds(30)));
}

THttpAnswer StreamedRequest(std::uint16_t port, const std::string& head, const std::string& filler,
                            std::size_t repeats, const std::string& tail, std::chrono::milliseconds limit) {
    net::io_context io;
    TExchange exchange(io);
    std::size_t sent = 0;
    std::function<void()> sendFiller = [&] {
        // With repeats = 2 the calls see 0 and 1 and send filler, then 2 and send the tail; with 0
        // the tail follows the head at once.
        const bool last = sent++ == repeats;
        // One write at a time, each started by the one before, since overlapping writes on a
        // socket could mix their bytes. The buffers refer to the caller's strings without copying
        // them.
        net::async_write(exchange.socket, net::buffer(last ? tail : filler),
                         [&, last](const error_code& ec, std::size_t) {
                             if (!ec && !last)
                                 sendFiller();
                         });
    };
    exchange.socket.async_connect(Loopback(port), [&](const error_code& ec) {
        if (ec)
            return;
        // Reading starts before the request is sent, so an answer given early, in the middle of
        // the filler, is still collected.
        exchange.ReadUntilClosed();
        net::async_write(exchange.socket, net::buffer(head), [&](const error_code& written, std::size_t) {
            if (!written)
                sendFiller();
        });
    });
    io.run_for(limit);
    return ParsedAnswer(QByteArray::fromStdString(exchange.received));
}

std::vector<THttpAnswer> Burst(std::uint16_t port, int count, std::chrono::milliseconds limit,
                               const std::string& address, std::chrono::milliseconds beforeSending) {
    const tcp::endpoint endpoint(net::ip::make_address(address), port);
    static const std::string request = "GET /?burst HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    net::io_context io;
    // Held by pointer because the handlers keep references, which must survive the growth of the
    // vector.
    std::vector<std::unique_ptr<TExchange>> exchanges;
    std::vector<std::unique_ptr<net::steady_timer>> pauses;
    for (int i = 0; i < count; ++i) {
        auto& exchange = *exchanges.emplace_back(std::make_unique<TExchange>(io));
        auto& pause = *pauses.emplace_back(std::make_unique<net::steady_timer>(io));
        exchange.socket.async_connect(endpoint, [&exchange, &pause, beforeSending](const error_code& ec) {
            if (ec)
                return;
            exchange.ReadUntilClosed();
            // Keeps each connection open and silent for this long before its request goes out.
            pause.expires_after(beforeSending);
            pause.async_wait([&exchange](const error_code&) {
                net::async_write(exchange.socket, net::buffer(request),
                                 [](const error_code&, std::size_t) {});
            });
        });
    }
    io.run_for(limit);
    std::vector<THttpAnswer> answers;
    // One entry per connection in the order they were started; one that failed or ran out of time
    // has a default answer.
    for (const auto& exchange : exchanges)
        answers.push_back(ParsedAnswer(QByteArray::fromStdString(exchange->received)));
    return answers;
}

// Each folder under /proc/self/task is one thread, the calling one included.
std::optional<int> ThreadCount() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    if (!tasks.exists())
        return std::nullopt;
    return static_cast<int>(tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TResidentMemoryPeak::TResidentMemoryPeak() : start_(ResidentBytes()) {
    if (!start_)
        return;
    // Set before the sampler starts, which compares against it.
    peak_ = *start_;
    sampler_ = std::thread([this] {
        while (!stop_) {
            if (const auto now = ResidentBytes(); now && *now > peak_)
                peak_ = *now;
            // A peak shorter than the pause can be missed.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

TResidentMemoryPeak::~TResidentMemoryPeak() {
    // Must come before the join, which would otherwise never return.
    stop_ = true;
    if (sampler_.joinable())
        sampler_.join();
}

// Adds a reading of its own to the sampler's. The peak starts at the first reading and only rises,
// so the result is never negative.
std::optional<long long> TResidentMemoryPeak::Growth() {
    if (!start_)
        return std::nullopt;
    if (const auto now = ResidentBytes(); now && *now > peak_)
        peak_ = *now;
    return peak_ - *start_;
}

// GoogleTest allows only letters, digits and underscores in parameter names. "a b" and "a-b" both
// become "a_b", so rows must differ in more than punctuation.
std::string TRowName::TestName(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

} // namespace orma::test
