#pragma once
// The local redirect listener: a small HTTP server on the loopback addresses that hands every
// GET, HEAD and POST request to one handler and answers with the page it gives, or a default page.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orma {

class THttpServer;
struct THttpRequest;
struct THttpResponse;

struct TListenerRequest {
    std::string method;
    std::string target; // the request target exactly as received, query included
};

class TRedirectListener {
public:
    // Runs on the listener's thread and must not block. std::nullopt answers with the default page;
    // a text answers 200 OK with that HTML body. An exception it throws becomes a 500 answer with
    // its message.
    using Handler = std::function<std::optional<std::string>(const TListenerRequest&)>;

    explicit TRedirectListener(Handler handler);
    ~TRedirectListener();
    TRedirectListener(const TRedirectListener&) = delete;
    TRedirectListener& operator=(const TRedirectListener&) = delete;

    // Binds 127.0.0.1 and, where the system has IPv6, ::1. Does nothing when already active.
    // Throws std::runtime_error naming the port and the reason when a port cannot be bound.
    void Start(std::uint16_t port);
    // Ends listening and closes open connections, whatever their clients do.
    void Stop();
    [[nodiscard]] bool IsActive() const { return server_ != nullptr; }

    // The default page for a status: the code and reason in bold.
    [[nodiscard]] static std::string DefaultPage(int status, const std::string& reason);

private:
    [[nodiscard]] THttpResponse Answer(const THttpRequest& request) const;
    void Listen(const std::string& address, std::uint16_t port, bool optional);

    Handler handler_;
    std::unique_ptr<THttpServer> server_;
};

} // namespace orma
