#include "auth/ov_Custom_OAuth.Listener.h"

#include <QString>
#include <atomic>
#include <cerrno>
#include <httplib.h>
#include <list>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace orma {
namespace {

constexpr const char* HtmlContentType = "text/html; charset=utf-8";
constexpr const char* AnyPath = R"([\s\S]*)";
// Short enough that stopping the listener, which waits for open connections, does not freeze the GUI.
constexpr time_t ReadTimeoutSeconds = 1;
constexpr size_t MaxBodyBytes = 64 * 1024;

// One thread per accepted connection; shutdown joins them all.
class TThreadPerConnection : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override {
        std::lock_guard lock(mutex_);
        JoinFinished();
        auto& worker = workers_.emplace_back();
        worker.thread = std::thread([fn = std::move(fn), &done = worker.done] {
            fn();
            done = true;
        });
    }

    void shutdown() override {
        std::list<Worker> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (auto& worker : workers)
            worker.thread.join();
    }

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void JoinFinished() {
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->done) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex mutex_;
    std::list<Worker> workers_;
};

// Without SO_REUSEPORT (the library's default) a second copy of the program sharing the port would
// silently receive half of the redirects; SO_REUSEADDR alone still lets it fail with "in use".
void SocketOptions(socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof(yes));
}

std::string ExceptionMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

std::string HtmlEscaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// The address lookup reports its failures outside errno; 0 then means the address does not exist.
bool MeansNoSuchAddress(int error) {
    return error == 0 || error == static_cast<int>(std::errc::address_not_available) ||
           error == static_cast<int>(std::errc::address_family_not_supported);
}

std::string ReasonText(int error) {
    return error == 0 ? std::string("the address is not available") : std::generic_category().message(error);
}

} // namespace

struct TRedirectListener::Binding {
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> ended{false};

    ~Binding() {
        server.stop();
        if (thread.joinable())
            thread.join();
    }
};

TRedirectListener::TRedirectListener(Handler handler) : handler_(std::move(handler)) {}

TRedirectListener::~TRedirectListener() {
    Stop();
}

std::string TRedirectListener::DefaultPage(int status, const std::string& reason) {
    return "<HTML><BODY><B>" + std::to_string(status) + " " + reason + "</B></BODY></HTML>";
}

void TRedirectListener::Start(std::uint16_t port) {
    if (IsActive())
        return;
    std::vector<std::unique_ptr<Binding>> bindings;
    bindings.push_back(Bind("127.0.0.1", port, false));
    if (auto ipv6 = Bind("::1", port, true))
        bindings.push_back(std::move(ipv6));
    bindings_ = std::move(bindings);
}

void TRedirectListener::Stop() {
    bindings_.clear();
}

std::unique_ptr<TRedirectListener::Binding> TRedirectListener::Bind(const std::string& address,
                                                                    std::uint16_t port, bool optional) {
    auto binding = std::make_unique<Binding>();
    auto& server = binding->server;
    server.new_task_queue = [] { return new TThreadPerConnection; };
    server.set_socket_options(SocketOptions);
    server.set_keep_alive_max_count(1);
    server.set_keep_alive_timeout(ReadTimeoutSeconds);
    server.set_read_timeout(ReadTimeoutSeconds, 0);
    server.set_write_timeout(ReadTimeoutSeconds, 0);
    server.set_payload_max_length(MaxBodyBytes);
    server.set_default_headers({{"Cache-Control", "no-store"},
                                {"Referrer-Policy", "no-referrer"},
                                {"X-Content-Type-Options", "nosniff"}});
    const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
        const std::optional<std::string> page = handler_({request.method, request.target});
        response.status = 200;
        response.set_content(page ? *page : DefaultPage(200, "OK"), HtmlContentType);
    };
    server.Get(AnyPath, handle);
    server.Post(AnyPath, handle);
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
            response.status = 500;
            response.set_content(HtmlEscaped(ExceptionMessage(error)), HtmlContentType);
        });

    errno = 0;
    if (!server.bind_to_port(address, port)) {
        const int error = errno;
        if (optional && MeansNoSuchAddress(error))
            return nullptr;
        throw std::runtime_error("The redirect listener cannot listen on port " + std::to_string(port) +
                                 " of " + address + ": " + ReasonText(error));
    }
    binding->thread = std::thread([&server, &ended = binding->ended] {
        server.listen_after_bind();
        ended = true;
    });
    // Stopping a server that has not started its loop yet would be lost and leave the thread running.
    while (!server.is_running() && !binding->ended)
        std::this_thread::yield();
    return binding;
}

} // namespace orma
