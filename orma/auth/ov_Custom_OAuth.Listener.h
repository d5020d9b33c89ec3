#pragma once
// The local redirect listener: a small HTTP server on the loopback addresses that hands every
// GET, HEAD and POST request addressed to it to one handler and answers with the page or the
// redirect it gives, or a default page.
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

// What the handler answers: a page (200 OK), a redirect (303 See Other), or, with neither, the default.
struct TListenerAnswer {
    std::optional<std::string> page;
    std::optional<std::string> location;
};

class TRedirectListener {
public:
    // Runs on the listener's thread and must not block. It sees only requests whose Host names the
    // listener (localhost, 127.0.0.1 or [::1] with its port), so that a web page that had a name of
    // its own resolved to the loopback address (DNS rebinding) reaches nothing; the others get the
    // default page. An exception it throws becomes a 500 answer with its message.
    using Handler = std::function<TListenerAnswer(const TListenerRequest&)>;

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
    // The port listened on (the one the system chose for port 0); 0 while not active.
    [[nodiscard]] std::uint16_t Port() const { return server_ ? port_ : 0; }
    // Whether a Host field names this listener.
    [[nodiscard]] bool NamesThisListener(const std::string& host) const;

    // The default page for a status: the code and reason in bold.
    [[nodiscard]] static std::string DefaultPage(int status, const std::string& reason);

private:
    [[nodiscard]] THttpResponse Answer(const THttpRequest& request) const;
    [[nodiscard]] std::uint16_t Listen(const std::string& address, std::uint16_t port, bool optional);

    Handler handler_;
    std::unique_ptr<THttpServer> server_;
    std::uint16_t port_ = 0;
};

} // namespace orma
