#include "tools/loopback/LoopbackClients.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <vector>

namespace orma::loopback {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;

// One trickling client. Every completion checks the connection it was started for, so a late one from
// an ended connection does nothing.
class TTrickler {
public:
    struct TCounters {
        std::atomic<int>& connected;
        std::atomic<int>& joined;
        std::atomic<int>& ended;
        std::atomic<int>& sent;
    };

    TTrickler(net::io_context& io, std::uint16_t port, std::chrono::milliseconds interval, TCounters counters)
        : socket_(io), timer_(io), port_(port), interval_(interval), counters_(counters) {}

    void Connect() {
        const unsigned attempt = ++attempt_;
        socket_ = tcp::socket(socket_.get_executor());
        sent_ = 0;
        socket_.async_connect(tcp::endpoint(net::ip::address_v4::loopback(), port_),
                              [this, attempt](const error_code& ec) {
                                  if (attempt != attempt_)
                                      return;
                                  if (ec)
                                      return Again();
                                  open_ = true;
                                  ++counters_.connected;
                                  if (!joined_) {
                                      joined_ = true;
                                      ++counters_.joined;
                                  }
                                  Read(attempt);
                                  SendNext(attempt);
                              });
    }

    void Close() {
        ++attempt_;
        error_code ignored;
        socket_.close(ignored);
        timer_.cancel();
    }

private:
    void SendNext(unsigned attempt) {
        static const std::string start = "GET /?";
        byte_ = sent_ < start.size() ? start[sent_] : 'a';
        ++sent_;
        net::async_write(socket_, net::buffer(&byte_, 1), [this, attempt](const error_code& ec, std::size_t) {
            if (attempt != attempt_)
                return;
            if (ec)
                return Lost();
            ++counters_.sent;
            timer_.expires_after(interval_);
            timer_.async_wait([this, attempt](const error_code& waited) {
                if (!waited && attempt == attempt_)
                    SendNext(attempt);
            });
        });
    }

    void Read(unsigned attempt) {
        socket_.async_read_some(net::buffer(sink_), [this, attempt](const error_code& ec, std::size_t) {
            if (attempt != attempt_)
                return;
            if (ec)
                return Lost();
            Read(attempt);
        });
    }

    void Lost() {
        if (open_) {
            open_ = false;
            --counters_.connected;
            ++counters_.ended;
        }
        Close();
        Again();
    }

    void Again() {
        const unsigned attempt = attempt_;
        timer_.expires_after(std::chrono::milliseconds(10));
        timer_.async_wait([this, attempt](const error_code& ec) {
            if (!ec && attempt == attempt_)
                Connect();
        });
    }

    tcp::socket socket_;
    net::steady_timer timer_;
    std::uint16_t port_;
    std::chrono::milliseconds interval_;
    TCounters counters_;
    unsigned attempt_ = 0;
    std::size_t sent_ = 0;
    char byte_ = 0;
    std::array<char, 256> sink_{};
    bool open_ = false;
    bool joined_ = false;
};

} // namespace

std::uint16_t FreePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QByteArray RawExchange(std::uint16_t port, const QByteArray& request, const std::string& host) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QString::fromStdString(host)), port);
    if (!socket.waitForConnected(5000))
        return "no connection";
    socket.write(request);
    socket.waitForBytesWritten(5000);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

struct TTricklingClients::TClientSet {
    net::io_context io;
    std::vector<std::unique_ptr<TTrickler>> clients;
};

TTricklingClients::TTricklingClients(std::uint16_t port, int count, std::chrono::milliseconds interval)
    : clients_(std::make_unique<TClientSet>()) {
    for (int i = 0; i < count; ++i)
        clients_->clients.push_back(std::make_unique<TTrickler>(
            clients_->io, port, interval, TTrickler::TCounters{connected_, joined_, ended_, sent_}));
    for (auto& client : clients_->clients)
        client->Connect();
    thread_ = std::thread([this] { clients_->io.run(); });
}

TTricklingClients::~TTricklingClients() {
    Stop();
    thread_.join();
}

void TTricklingClients::Stop() {
    net::post(clients_->io, [this] {
        for (auto& client : clients_->clients)
            client->Close();
        clients_->io.stop();
    });
}

} // namespace orma::loopback
