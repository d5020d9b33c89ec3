#pragma once
// A small HTTP/1.1 server that no local client can pin: a cap on open connections (at the cap a new
// connection displaces one still being read), one deadline for a whole request, limits on its target,
// header section and body (chunked too), one request per connection. Told to, it tells the user's own
// processes from other users' and gives these a few slots of their own. Its sockets are close-on-exec.
// The redirect listener and the identity-platform simulator both serve through it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orma {

// Whose process is at the other end of a request's connection.
enum class TPeerUser {
    NotChecked, // the server was not asked to find out
    Own,        // a process of the user running this program
    Other,      // another user's, or one the system could not name
};

// A request as received, its target split once at its first "?".
struct THttpRequest {
    std::string method;
    std::string path;           // the target before its first "?", exactly as received
    std::string query;          // everything after that "?", exactly as received; empty without one
    std::string host;           // the Host field as received; empty when there was none
    std::string acceptLanguage; // the Accept-Language field as received (the last one); may be empty
    std::string body;
    TPeerUser peerUser = TPeerUser::NotChecked;
};

using THttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct THttpResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    THttpHeaders headers; // besides the server's common headers
};

struct THttpServerLimits {
    // Room for a burst of quick clients side by side. At the cap a new connection displaces one still
    // being read: the oldest of those that have sent nothing yet, else the oldest of the others, taken
    // from the listening address that holds more slots, and never one admitted together with it. A
    // request that has arrived whole is answered whatever comes after it.
    std::size_t maxConnections = 128;
    // Above 0, the peer's user is checked for each connection: those of other users get this many slots
    // of their own (at their cap a newcomer displaces one of them, or is closed) and never one of the
    // user's own.
    std::size_t otherUsersConnections = 0;
    // Refused connections, drained while their client may still be sending so that it reads the answer,
    // hold no slot; beyond this many, the oldest of them is closed.
    std::size_t maxDrainingConnections = 64;
    // From accept to the end of the header section and body, whatever the client trickles.
    std::chrono::milliseconds requestDeadline{5000};
    // Writing the answer and draining what the client still sends after a refusal.
    std::chrono::milliseconds answerDeadline{1000};
    std::size_t maxTargetBytes = 8192;    // beyond: 414
    std::size_t maxHeaderBytes = 32768;   // the whole header section; beyond: 431
    std::size_t maxFieldCount = 100;      // beyond: 431
    std::size_t maxFieldBytes = 8192;     // one field line; beyond: 431
    std::size_t maxBodyBytes = 64 * 1024; // with or without Content-Length; beyond: 413
    int backlog = 4096;                   // the system may lower it (Linux: net.core.somaxconn)
};

class THttpServerCore;

class THttpServer {
public:
    static constexpr const char* kHtmlContentType = "text/html; charset=utf-8";

    // Runs on the server's one thread, one request at a time, so it must not block. An exception it
    // throws becomes a 500 answer with its message, escaped, as the body.
    using Handler = std::function<THttpResponse(const THttpRequest&)>;

    THttpServer(Handler handler, THttpHeaders commonHeaders, THttpServerLimits limits = {});
    ~THttpServer();
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    // Before Start: listens on address and port (0: a free one) so that a second server on the same port
    // gets "in use": SO_REUSEADDR on POSIX systems (which still refuse a second listener),
    // SO_EXCLUSIVEADDRUSE on Windows (where SO_REUSEADDR would share the port). Returns the port.
    // Throws std::system_error when it cannot.
    std::uint16_t Listen(const std::string& address, std::uint16_t port);
    // Serves every address listened on so far, on a thread of its own.
    void Start();
    // Closes the listening sockets and every open connection; returns once the thread has ended.
    void Stop();

    // "<HTML><BODY><B>" code, blank, reason "</B></BODY></HTML>".
    [[nodiscard]] static std::string StatusPage(int status, const std::string& reason);
    // The standard reason phrase of a status code.
    [[nodiscard]] static std::string ReasonPhrase(int status);

    // Fault injection for tests: the next count accepted connections fail to get their resources.
    static void FailNextConnectionSetups(int count);

private:
    Handler handler_;
    THttpHeaders commonHeaders_;
    THttpServerLimits limits_;
    std::unique_ptr<THttpServerCore> core_;
};

} // namespace orma
