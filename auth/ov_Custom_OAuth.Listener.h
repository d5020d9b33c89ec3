#pragma once
// The local redirect listener: a small HTTP server on the loopback addresses that hands every
// GET, HEAD and POST request to one handler and answers with the page it gives, or a fixed default page.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orma {

struct TListenerRequest {
    std::string method;
    std::string target; // the request target exactly as received, query included
};

class TRedirectListener {
public:
    // Runs on a connection thread; an exception it throws becomes a 500 answer with its message.
    // Nothing: the default answer; a text: 200 OK with that HTML page as the body.
    using Handler = std::function<std::optional<std::string>(const TListenerRequest&)>;

    explicit TRedirectListener(Handler handler);
    ~TRedirectListener();
    TRedirectListener(const TRedirectListener&) = delete;
    TRedirectListener& operator=(const TRedirectListener&) = delete;

    // Binds 127.0.0.1 and, where the system has IPv6, ::1. Does nothing when already active.
    // Throws std::runtime_error naming the port and the reason when a port cannot be bound.
    void Start(std::uint16_t port);
    // Ends listening and waits for open connections, each bounded by the read timeout.
    void Stop();
    [[nodiscard]] bool IsActive() const { return !bindings_.empty(); }

    // The default page for a status: the code and reason in bold.
    [[nodiscard]] static std::string DefaultPage(int status, const std::string& reason);

private:
    struct Binding;
    [[nodiscard]] std::unique_ptr<Binding> Bind(const std::string& address, std::uint16_t port,
                                                bool optional);

    Handler handler_;
    std::vector<std::unique_ptr<Binding>> bindings_;
};

} // namespace orma
