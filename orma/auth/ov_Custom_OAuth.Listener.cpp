#include "orma/auth/ov_Custom_OAuth.Listener.h"

#include "orma/platform/ExplainedError.h"
#include "orma/platform/HttpServer.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <system_error>

namespace orma {
namespace {

// Answers carry these so that nothing of the page is cached, leaks the address or is sniffed.
const THttpHeaders SecurityHeaders = {
    {"Cache-Control", "no-store"}, {"Referrer-Policy", "no-referrer"}, {"X-Content-Type-Options", "nosniff"}};

bool MeansNoSuchAddress(const std::error_code& error) {
    return error == std::errc::address_not_available || error == std::errc::address_family_not_supported;
}

// What the user can do about a port that cannot be opened: a busy one is most likely held by another
// copy of this program, which the redirect could otherwise reach instead.
QString ListenFailureExplanation(const std::error_code& error, std::uint16_t port) {
    if (error == std::errc::address_in_use)
        return QStringLiteral("Die Anmeldung kann nicht starten, weil der Port %1 schon belegt ist. "
                              "Wahrscheinlich läuft das Programm bereits ein zweites Mal: Schließen Sie das "
                              "andere Fenster von ORMA Admin Consent und versuchen Sie es erneut.")
            .arg(port);
    return QStringLiteral(
               "Die Anmeldung kann nicht starten, weil sich der lokale Port %1 auf diesem Computer "
               "nicht öffnen lässt. Prüfen Sie, ob eine Sicherheitsrichtlinie oder eine Firewall "
               "Programmen das Öffnen lokaler Ports verbietet, und versuchen Sie es erneut; die "
               "Details nennen den Grund des Systems.")
        .arg(port);
}

bool IsServedMethod(const std::string& method) {
    return method == "GET" || method == "HEAD" || method == "POST";
}

} // namespace

TRedirectListener::TRedirectListener(Handler handler) : handler_(std::move(handler)) {}

TRedirectListener::~TRedirectListener() {
    Stop();
}

std::string TRedirectListener::DefaultPage(int status, const std::string& reason) {
    return THttpServer::StatusPage(status, reason);
}

void TRedirectListener::Start(std::uint16_t port) {
    if (IsActive())
        return;
    server_ = std::make_unique<THttpServer>([this](const THttpRequest& request) { return Answer(request); },
                                            SecurityHeaders);
    try {
        port_ = Listen("127.0.0.1", port, false);
        static_cast<void>(Listen("::1", port_, true));
        server_->Start();
    } catch (...) {
        server_.reset();
        throw;
    }
}

void TRedirectListener::Stop() {
    server_.reset();
}

std::uint16_t TRedirectListener::Listen(const std::string& address, std::uint16_t port, bool optional) {
    try {
        return server_->Listen(address, port);
    } catch (const std::system_error& e) {
        if (optional && MeansNoSuchAddress(e.code()))
            return port;
        throw EExplainedError(ListenFailureExplanation(e.code(), port),
                              "The redirect listener cannot listen on port " + std::to_string(port) + " of " +
                                  address + ": " + e.code().message());
    }
}

THttpResponse TRedirectListener::Answer(const THttpRequest& request) const {
    if (!IsServedMethod(request.method))
        return {405,
                THttpServer::HtmlContentType,
                DefaultPage(405, THttpServer::ReasonPhrase(405)),
                {{"Allow", "GET, HEAD, POST"}}};
    if (!NamesThisListener(request.host))
        return {200, THttpServer::HtmlContentType, DefaultPage(200, "OK"), {}};
    const TListenerAnswer answer = handler_({request.method, request.target});
    if (answer.location)
        return {303,
                THttpServer::HtmlContentType,
                DefaultPage(303, THttpServer::ReasonPhrase(303)),
                {{"Location", *answer.location}}};
    return {200, THttpServer::HtmlContentType, answer.page ? *answer.page : DefaultPage(200, "OK"), {}};
}

bool TRedirectListener::NamesThisListener(const std::string& host) const {
    std::string name(host);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string port = ':' + std::to_string(port_);
    return name == "localhost" + port || name == "127.0.0.1" + port || name == "[::1]" + port;
}

} // namespace orma
