#include "orma/auth/ov_Custom_OAuth.h"

#include "orma/auth/ov_Custom_OAuth.HtmlPages.h"
#include "orma/auth/ov_SignInWindow.Interface.h"
#include "orma/auth/ov_SignInWindow.Loader.h"
#include "orma/platform/Application.h"
#include "orma/platform/PercentEncoding.h"

#include <QUrl>
#include <string_view>

namespace orma {
namespace {

constexpr int kBrowserOuterWidth = 1000;
constexpr int kBrowserOuterHeight = 900;

// Characters that may stand nowhere in a URI (RFC 3986): controls, blank, '"', '<', '>', '\\', '^', '`',
// '{', '|', '}' and everything outside ASCII.
bool MayNotStandInURI(unsigned char byte) {
    return byte <= 0x20 || byte >= 0x7F || QByteArrayView("\"<>\\^`{|}").contains(static_cast<char>(byte));
}

// Escapes those characters and every "%" that begins no escape, and nothing else: the escapes the
// text already holds (such as the state's "%3D") stay as they are.
QByteArray EscapedForURI(const QString& text) {
    return PercentEscaped(text.toUtf8(), MayNotStandInURI, TPercentSigns::KeepEscapes);
}

// The parser lower-cases scheme and host and escapes what may not stand in a URI (a tenant from an
// earlier redirect may hold such characters); a text that is still no URI is refused here rather
// than handed to a browser.
QString RebuiltURI(const QString& text) {
    const QUrl uri = QUrl::fromEncoded(EscapedForURI(text), QUrl::StrictMode);
    if (!uri.isValid() || uri.scheme().isEmpty())
        throw EOAuth2Exception(
            QStringLiteral("The authorization request URI \"%1\" is not valid: %2")
                .arg(text, uri.isValid() ? QStringLiteral("it has no scheme") : uri.errorString()));
    return uri.toString(QUrl::FullyEncoded);
}

} // namespace

Tov_CustomOAuth20Authenticator::Tov_CustomOAuth20Authenticator(QObject* parent)
    : QObject(parent), FHttpServer([this](const THttpRequest& request, THttpResponse& answer) {
          AnswerRequest(request, answer);
      }) {}

Tov_CustomOAuth20Authenticator::~Tov_CustomOAuth20Authenticator() {
    StopListener();
}

template <typename T> void Tov_CustomOAuth20Authenticator::StoreAndNotify(T& field, const T& value) {
    if (field == value)
        return;
    field = value;
    emit PropertyValueChanged();
}

QString Tov_CustomOAuth20Authenticator::AuthorizationEndpoint() const {
    return FAuthorizationEndpoint;
}

void Tov_CustomOAuth20Authenticator::SetAuthorizationEndpoint(const QString& value) {
    StoreAndNotify(FAuthorizationEndpoint, value);
}

QString Tov_CustomOAuth20Authenticator::AccessTokenEndpoint() const {
    return FAccessTokenEndpoint;
}

void Tov_CustomOAuth20Authenticator::SetAccessTokenEndpoint(const QString& value) {
    StoreAndNotify(FAccessTokenEndpoint, value);
}

QString Tov_CustomOAuth20Authenticator::Scope() const {
    return FScope;
}

void Tov_CustomOAuth20Authenticator::SetScope(const QString& value) {
    StoreAndNotify(FScope, value);
}

QString Tov_CustomOAuth20Authenticator::RedirectionEndpoint() const {
    return FRedirectionEndpoint;
}

void Tov_CustomOAuth20Authenticator::SetRedirectionEndpoint(const QString& value) {
    FRedirectionEndpoint = value;
}

void Tov_CustomOAuth20Authenticator::SetClientID(const QString& value) {
    StoreAndNotify(FClientID, value);
}

void Tov_CustomOAuth20Authenticator::SetClientSecret(const QString& value) {
    StoreAndNotify(FClientSecret, value);
}

void Tov_CustomOAuth20Authenticator::SetLocalState(const QString& value) {
    StoreAndNotify(FLocalState, value);
}

void Tov_CustomOAuth20Authenticator::SetRegisteredRedirectAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.port() <= 0)
        throw std::invalid_argument(
            QStringLiteral("The registered redirect address \"%1\" is no http address with a port")
                .arg(address)
                .toStdString());
    fDefaultPort = static_cast<std::uint16_t>(url.port());
    fRedirectPath =
        url.path(QUrl::FullyEncoded).isEmpty() ? QStringLiteral("/") : url.path(QUrl::FullyEncoded);
}

// The port stays bound from the first sign-in until this object goes: a second copy of the program
// still meets the busy port at once, and an answer arriving late gets a page that says so rather
// than no connection. Between sign-ins nothing that arrives changes anything.
void Tov_CustomOAuth20Authenticator::Authenticate() {
    if (!FHttpServer.IsActive())
        fListenedRedirectPath = fRedirectPath.toStdString();
    FHttpServer.Start(fDefaultPort);
    const QString uri = RebuiltURI(AuthorizationRequestURI());
    if (!FBrowser) {
        FBrowser = BrowserFactory().CreateBrowserWindow();
        FBrowser->SetOuterSize(kBrowserOuterWidth, kBrowserOuterHeight);
        FBrowser->SetCaption(FAuthenticationDlgCaption);
    }
    FBrowser->SetStartAddressMaker([this] { return NewStartAddress(); });
    // A redirect during the modal loop moves the window out of FBrowser but keeps it alive until here.
    IBrowserWindow* window = FBrowser.get();
    // However the window closes (answer, close button, Abbrechen, Esc), the sign-in ends with it.
    const TSignInRegister::TScope signIn = fSignIns.Begin(ExpectedAnswerState(), uri);
    fBrowserShowing = true;
    window->Navigate(uri);
    fBrowserShowing = false;
    fDiscardedBrowser.reset();
}

void Tov_CustomOAuth20Authenticator::HandleRedirectRequest(const THttpRequest&, THttpResponse&) {
    if (const std::uint64_t signIn = fSignIns.Pending())
        RunOnGuiThread([this, signIn] {
            if (IsPending(signIn))
                CloseBrowserAfterRedirect();
        });
}

void Tov_CustomOAuth20Authenticator::AnswerRequest(const THttpRequest& request, THttpResponse& answer) {
    if (request.path.starts_with(kStartAddressPath))
        AnswerStartAddress(request.path.substr(std::string_view(kStartAddressPath).size()), answer);
    else if (request.path == fListenedRedirectPath)
        HandleRedirectRequest(request, answer);
}

void Tov_CustomOAuth20Authenticator::AnswerStartAddress(const std::string& token, THttpResponse& answer) {
    if (const std::optional<QString> uri = fSignIns.Redeem(QString::fromStdString(token)))
        answer = TRedirectListener::SeeOtherAnswer(uri->toStdString());
    else
        answer = TRedirectListener::PageAnswer(StartAddressUsedPage().toStdString());
}

QString Tov_CustomOAuth20Authenticator::NewStartAddress() {
    const QString token = fSignIns.NewStartToken();
    if (token.isEmpty())
        return {};
    return QStringLiteral("http://127.0.0.1:%1%2%3")
        .arg(FHttpServer.Port())
        .arg(QLatin1String(kStartAddressPath), token);
}

void Tov_CustomOAuth20Authenticator::RunOnGuiThread(std::function<void()> step) {
    fGuiSteps.Post([step = std::move(step)] { RunGuarded(step); });
}

void Tov_CustomOAuth20Authenticator::CloseBrowserAfterRedirect() {
    if (!FBrowser)
        return;
    std::unique_ptr<IBrowserWindow> window = std::move(FBrowser);
    window->CloseBrowser();
    // A window whose modal loop still runs is freed by Authenticate once that loop has returned.
    if (fBrowserShowing)
        fDiscardedBrowser = std::move(window);
}

void Tov_CustomOAuth20Authenticator::BrowserSignInEnded() {
    if (FBrowser)
        FBrowser->SignInEnded();
}

void Tov_CustomOAuth20Authenticator::StopListener() {
    FHttpServer.Stop();
}

IBrowserWindowFactory& Tov_CustomOAuth20Authenticator::BrowserFactory() {
    if (!fBrowserFactory)
        fBrowserFactory = &LoadBrowserWindowFactory();
    return *fBrowserFactory;
}

void Tov_CustomOAuth20Authenticator::DoOAuthError(Tov_OAuth20_ErrorType ErrorType, const QString& ErrorMsg,
                                                  const QString& ErrorDescription) {
    if (OnOAuthError)
        OnOAuthError(this, ErrorType, ErrorMsg, ErrorDescription);
}

} // namespace orma
