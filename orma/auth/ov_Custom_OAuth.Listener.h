#pragma once
// The local redirect listener: a small HTTP server on the loopback addresses that hands every
// GET, HEAD and POST request addressed to it to one handler, which may replace the default answer.
#include "orma/platform/HttpServer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orma {

class TRedirectListener {
public:
    // Runs on the listener's thread and must not block; answer comes as the default page (200 OK). It
    // sees only requests from a process of the user running this program (another local user must not
    // answer the sign-in, nor redeem its start address) whose Host names the listener (localhost,
    // 127.0.0.1 or [::1] with its port), so that a web page that had a name of its own resolved to the
    // loopback address (DNS rebinding) reaches nothing; the others get the default page. An exception
    // it throws becomes a 500 answer with its message.
    using Handler = std::function<void(const THttpRequest& request, THttpResponse& answer)>;

    explicit TRedirectListener(Handler handler);
    ~TRedirectListener();
    TRedirectListener(const TRedirectListener&) = delete;
    TRedirectListener& operator=(const TRedirectListener&) = delete;

    // Binds 127.0.0.1 and, where the system has IPv6, ::1. Does nothing when already active.
    // Throws EExplainedError naming the port, the reason and, for a busy port, the process that holds it
    // where the system tells, when a port cannot be bound.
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
    // The default answer: 200 OK with the default page.
    [[nodiscard]] static THttpResponse DefaultAnswer();
    // 200 OK with an HTML page.
    [[nodiscard]] static THttpResponse PageAnswer(const std::string& page);
    // 303 See Other to location.
    [[nodiscard]] static THttpResponse SeeOtherAnswer(const std::string& location);

private:
    [[nodiscard]] THttpResponse Answer(const THttpRequest& request) const;
    [[nodiscard]] std::uint16_t Listen(const std::string& address, std::uint16_t port, bool optional);

    Handler handler_;
    std::unique_ptr<THttpServer> server_;
    std::uint16_t port_ = 0;
};

} // namespace orma
