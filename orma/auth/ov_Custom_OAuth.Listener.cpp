#include "orma/auth/ov_Custom_OAuth.Listener.h"

#include "orma/platform/ExplainedError.h"
#include "orma/platform/SocketOwner.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace orma {
namespace {

// Answers carry these so that nothing of the page is cached, leaks the address or is sniffed.
const THttpHeaders kSecurityHeaders = {
    {"Cache-Control", "no-store"}, {"Referrer-Policy", "no-referrer"}, {"X-Content-Type-Options", "nosniff"}};

// Another user's processes get the default answer only, so a few slots of their own do.
constexpr std::size_t kOtherUsersConnections = 16;

bool MeansNoSuchAddress(const std::error_code& error) {
    return error == std::errc::address_not_available || error == std::errc::address_family_not_supported;
}

// Who holds a busy port, as the system tells: " (program, process, user)" for the details.
std::string HolderDetails(const std::optional<TPortHolder>& holder) {
    if (!holder)
        return {};
    std::string details = " (held by";
    if (holder->processId)
        details += " process " + std::to_string(*holder->processId);
    if (!holder->program.empty())
        details += " " + holder->program;
    if (!holder->user.empty())
        details += " of user " + holder->user;
    return details + ")";
}

// The holder as the message names it, or empty when the system does not tell.
QString HolderText(const std::optional<TPortHolder>& holder) {
    if (!holder)
        return {};
    const QString user = QString::fromStdString(holder->user);
    if (holder->program.empty() || !holder->processId)
        return user.isEmpty() ? QString()
                              : QStringLiteral("Ein Programm des Benutzers „%1“ hält ihn.").arg(user);
    // One pass of arg: a program's name is the system's, and may hold a "%2" of its own.
    QString text = QStringLiteral("Das Programm „%1“ (Prozess %2")
                       .arg(QString::fromStdString(holder->program), QString::number(*holder->processId));
    if (!user.isEmpty())
        text += QStringLiteral(" des Benutzers „%1“").arg(user);
    return text + QStringLiteral(") hält ihn.");
}

// What the user can do about a port that cannot be opened. A busy one may be held by a second copy of
// this program, by a browser that one started, or by anything else; the holder is named where the
// system tells.
QString ListenFailureExplanation(const std::error_code& error, std::uint16_t port,
                                 const std::optional<TPortHolder>& holder) {
    if (error == std::errc::address_in_use) {
        const QString held = HolderText(holder);
        return QStringLiteral(
                   "Die Anmeldung kann nicht starten, weil der Port %1 schon belegt ist.%2 Das kann "
                   "ein zweites Fenster von ORMA Admin Consent sein, ein Browser, der aus ORMA Admin "
                   "Consent heraus gestartet wurde, oder ein anderes Programm. Beenden Sie %3 und "
                   "versuchen Sie es erneut.")
            .arg(port)
            .arg(held.isEmpty() ? QString() : QLatin1Char(' ') + held,
                 held.isEmpty() ? QStringLiteral("es") : QStringLiteral("dieses Programm"));
    }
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
    THttpServerLimits limits;
    limits.otherUsersConnections = kOtherUsersConnections;
    server_ = std::make_unique<THttpServer>([this](const THttpRequest& request) { return Answer(request); },
                                            kSecurityHeaders, limits);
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
        const std::optional<TPortHolder> holder = e.code() == std::errc::address_in_use
                                                      ? PortHolder(LoopbackEnd(address == "::1", port))
                                                      : std::nullopt;
        throw EExplainedError(ListenFailureExplanation(e.code(), port, holder),
                              "The redirect listener cannot listen on port " + std::to_string(port) + " of " +
                                  address + ": " + e.code().message() + HolderDetails(holder));
    }
}

THttpResponse TRedirectListener::DefaultAnswer() {
    return PageAnswer(DefaultPage(200, "OK"));
}

THttpResponse TRedirectListener::PageAnswer(const std::string& page) {
    return {200, THttpServer::kHtmlContentType, page, {}};
}

THttpResponse TRedirectListener::SeeOtherAnswer(const std::string& location) {
    return {303,
            THttpServer::kHtmlContentType,
            DefaultPage(303, THttpServer::ReasonPhrase(303)),
            {{"Location", location}}};
}

THttpResponse TRedirectListener::Answer(const THttpRequest& request) const {
    if (!IsServedMethod(request.method))
        return {405,
                THttpServer::kHtmlContentType,
                DefaultPage(405, THttpServer::ReasonPhrase(405)),
                {{"Allow", "GET, HEAD, POST"}}};
    THttpResponse answer = DefaultAnswer();
    if (request.peerUser == TPeerUser::Own && NamesThisListener(request.host))
        handler_(request, answer);
    return answer;
}

bool TRedirectListener::NamesThisListener(const std::string& host) const {
    std::string name(host);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string port = ':' + std::to_string(port_);
    return name == "localhost" + port || name == "127.0.0.1" + port || name == "[::1]" + port;
}

} // namespace orma
