#include "orma/auth/ov_Custom_OAuth.h"

#include "orma/auth/ov_Custom_OAuth.Pages.h"
#include "orma/auth/ov_SimpleEdgeBrowserWindow.Interface.h"
#include "orma/auth/ov_SimpleEdgeBrowserWindow.Loader.h"
#include "orma/platform/Application.h"
#include "orma/platform/HttpPost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <cctype>

namespace orma {
namespace {

constexpr int BrowserOuterWidth = 1000;
constexpr int BrowserOuterHeight = 900;
constexpr qint64 MaxTokenAnswerBytes = 1024 * 1024;

struct TTokenAnswer {
    int status = 0;
    QString reason;
    QByteArray body;
};

// Characters that may stand nowhere in a URI (RFC 3986): controls, blank, '"', '<', '>', '\\', '^', '`',
// '{', '|', '}' and everything outside ASCII.
bool MayNotStandInURI(unsigned char byte) {
    return byte <= 0x20 || byte >= 0x7F || QByteArrayView("\"<>\\^`{|}").contains(static_cast<char>(byte));
}

bool IsEscapeAt(const QByteArray& bytes, qsizetype at) {
    return at + 2 < bytes.size() && std::isxdigit(static_cast<unsigned char>(bytes[at + 1])) &&
           std::isxdigit(static_cast<unsigned char>(bytes[at + 2]));
}

// Escapes those characters and every "%" that begins no escape, and nothing else: the escapes the
// text already holds (such as the state's "%3D") stay as they are.
QByteArray EscapedForURI(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    QByteArray escaped;
    escaped.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == '%' ? IsEscapeAt(bytes, at) : !MayNotStandInURI(byte))
            escaped += static_cast<char>(byte);
        else
            escaped += '%' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
    }
    return escaped;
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

QByteArray FormField(const char* name, const QString& value) {
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

// A redirect is not followed (the answer reports it), so the secret goes to this endpoint only. The answer
// is capped while it arrives, whatever its framing, so a hostile or broken endpoint cannot fill memory.
TTokenAnswer PostForm(const QString& endpoint, const QByteArray& body, std::chrono::milliseconds timeout) {
    THttpPostLimits limits;
    limits.timeout = timeout;
    limits.maxBodyBytes = MaxTokenAnswerBytes;
    THttpPostResult result =
        HttpPost({QUrl(endpoint), QByteArrayLiteral("application/x-www-form-urlencoded"), body}, limits);
    switch (result.outcome) {
    case THttpPostResult::TOutcome::Answered:
        return {result.status, result.reason, std::move(result.body)};
    case THttpPostResult::TOutcome::TimedOut:
        throw std::runtime_error(QStringLiteral("The token request to %1 got no complete answer within %2 ms")
                                     .arg(endpoint)
                                     .arg(timeout.count())
                                     .toStdString());
    case THttpPostResult::TOutcome::TooLarge:
        throw std::runtime_error(QStringLiteral("The token endpoint %1 sent an answer larger than %2 bytes")
                                     .arg(endpoint)
                                     .arg(MaxTokenAnswerBytes)
                                     .toStdString());
    case THttpPostResult::TOutcome::Failed:
        break;
    }
    throw std::runtime_error(
        QStringLiteral("The token request to %1 failed: %2").arg(endpoint, result.error).toStdString());
}

// A JSON member's value as text, the way a number or a string is written.
QString JsonText(const QJsonValue& value) {
    return value.toVariant().toString();
}

// Scanning a JSON text that QJsonDocument has accepted: each function returns the position after the piece
// that starts at 'at'.
qsizetype SkipBlanks(const QByteArray& json, qsizetype at) {
    while (at < json.size() && QByteArrayView(" \t\r\n").contains(json[at]))
        ++at;
    return at;
}

qsizetype SkipString(const QByteArray& json, qsizetype at) {
    for (++at; at < json.size() && json[at] != '"'; ++at)
        if (json[at] == '\\')
            ++at;
    return at + 1;
}

qsizetype SkipValue(const QByteArray& json, qsizetype at) {
    if (json[at] == '"')
        return SkipString(json, at);
    if (json[at] != '{' && json[at] != '[') {
        while (at < json.size() && !QByteArrayView(",}] \t\r\n").contains(json[at]))
            ++at;
        return at;
    }
    int depth = 0;
    do {
        if (json[at] == '"') {
            at = SkipString(json, at);
            continue;
        }
        depth += json[at] == '{' || json[at] == '[' ? 1 : json[at] == '}' || json[at] == ']' ? -1 : 0;
        ++at;
    } while (depth > 0 && at < json.size());
    return at;
}

// The text of a top-level member's value exactly as written (the last one of that name, as QJsonObject keeps
// it), in an object that QJsonDocument has accepted.
QByteArray RawMemberText(const QByteArray& json, const QString& name) {
    QByteArray found;
    qsizetype at = SkipBlanks(json, 0) + 1;
    while ((at = SkipBlanks(json, at)) < json.size() && json[at] == '"') {
        const qsizetype keyEnd = SkipString(json, at);
        const QString key =
            QJsonDocument::fromJson('[' + json.mid(at, keyEnd - at) + ']').array().at(0).toString();
        const qsizetype valueStart = SkipBlanks(json, SkipBlanks(json, keyEnd) + 1);
        at = SkipValue(json, valueStart);
        if (key == name)
            found = json.mid(valueStart, at - valueStart);
        at = SkipBlanks(json, at) + 1; // the comma, or the closing brace
    }
    return found;
}

// "expires_in" read as an integer, or -1 when it is not one. QJsonDocument turns a whole 3600.0, 3.6e3 or 1E2
// into an integer, so a number's own text decides.
int ExpiresInSeconds(const QByteArray& json, const QJsonValue& value) {
    const QString text = value.isDouble()
                             ? QString::fromLatin1(RawMemberText(json, QStringLiteral("expires_in")))
                             : JsonText(value);
    static const QRegularExpression integerLiteral(QStringLiteral("^-?[0-9]+$"));
    if (value.isDouble() && !integerLiteral.match(text).hasMatch())
        return -1;
    bool isInteger = false;
    const int seconds = text.toInt(&isInteger);
    return isInteger ? seconds : -1;
}

} // namespace

void Tov_AccessToken::Assign(const Tov_AccessToken& Source) {
    FValue = Source.FValue;
    FExpiry = Source.FExpiry;
}

Tov_CustomOAuth20Authenticator::Tov_CustomOAuth20Authenticator(QObject* parent)
    : QObject(parent),
      FHttpServer([this](const TListenerRequest& request) { return AnswerRequest(request); }) {}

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
        fListenedRedirectPath = fRedirectPath.toUtf8();
    FHttpServer.Start(fDefaultPort);
    const QString uri = RebuiltURI(AuthorizationRequestURI());
    if (!FBrowser) {
        FBrowser = BrowserFactory().CreateBrowserWindow();
        FBrowser->SetOuterSize(BrowserOuterWidth, BrowserOuterHeight);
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

void Tov_CustomOAuth20Authenticator::HandleRedirectRequest(const TRedirectRequestInfo&,
                                                           TRedirectResponseInfo&) {
    if (const std::uint64_t signIn = fSignIns.Pending())
        RunOnGuiThread([this, signIn] {
            if (IsPending(signIn))
                CloseBrowserAfterRedirect();
        });
}

TListenerAnswer Tov_CustomOAuth20Authenticator::AnswerRequest(const TListenerRequest& request) {
    const QByteArray target = QByteArray::fromStdString(request.target);
    const qsizetype queryMark = target.indexOf('?');
    const QByteArray path = queryMark < 0 ? target : target.first(queryMark);
    if (path.startsWith(StartAddressPath))
        return AnswerStartAddress(path.mid(QByteArrayView(StartAddressPath).size()));
    if (path != fListenedRedirectPath)
        return {};
    TRedirectResponseInfo response;
    HandleRedirectRequest({QString::fromStdString(request.method), target}, response);
    if (!response.ContentText)
        return {};
    return {response.ContentText->toStdString(), std::nullopt};
}

TListenerAnswer Tov_CustomOAuth20Authenticator::AnswerStartAddress(const QByteArray& token) {
    if (const std::optional<QString> uri = fSignIns.Redeem(QString::fromLatin1(token)))
        return {std::nullopt, uri->toStdString()};
    return {StartAddressUsedPage().toStdString(), std::nullopt};
}

QString Tov_CustomOAuth20Authenticator::NewStartAddress() {
    const QString token = fSignIns.NewStartToken();
    if (token.isEmpty())
        return {};
    return QStringLiteral("http://127.0.0.1:%1%2%3")
        .arg(FHttpServer.Port())
        .arg(QLatin1String(StartAddressPath), token);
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

void Tov_CustomOAuth20Authenticator::RefreshAccessTokenIfRequired() {
    const QDateTime& expiry = FAccessToken.Expiry();
    if (!(expiry.isValid() && QDateTime::currentDateTime() <= expiry))
        FetchAccessToken();
}

void Tov_CustomOAuth20Authenticator::FetchAccessToken() {
    if (FClientID.isEmpty())
        throw EOAuth2Exception(QStringLiteral("An ClientID is needed before a token can be requested"));
    const QString endpoint = AccessTokenEndpoint();
    const QByteArray body = FormField("client_id", FClientID) + '&' +
                            FormField("client_secret", FClientSecret) + '&' + FormField("scope", Scope()) +
                            '&' + FormField("grant_type", QStringLiteral("client_credentials"));
    const TTokenAnswer answer = PostForm(endpoint, body, fTokenRequestTimeout);
    if (answer.status >= 300 && answer.status < 400)
        throw std::runtime_error(
            QStringLiteral("The token endpoint %1 answered %2 %3; redirects are not followed")
                .arg(endpoint)
                .arg(answer.status)
                .arg(answer.reason)
                .toStdString());
    if (answer.status >= 500)
        throw std::runtime_error(QStringLiteral("The token endpoint %1 answered %2 %3")
                                     .arg(endpoint)
                                     .arg(answer.status)
                                     .arg(answer.reason)
                                     .toStdString());
    if (answer.status >= 400)
        TokenRequestHTTPProtocolError(answer.reason, QString::fromUtf8(answer.body));

    const QJsonObject json = QJsonDocument::fromJson(answer.body).object();
    const QJsonValue token = json.value(QLatin1String("access_token"));
    // A success without a token (no JSON, a page, no content, a null, an object or an empty text) is an error
    // the user must see, not a token and not silence; an error answer has been reported above.
    if (!token.isString() || token.toString().isEmpty()) {
        if (answer.status < 400)
            DoOAuthError(Tov_OAuth20_ErrorType::etHTTPProtocolError,
                         QStringLiteral("Die Antwort des Token-Endpunkts (%1 %2) enthält kein Zugriffstoken.")
                             .arg(answer.status)
                             .arg(answer.reason),
                         QString::fromUtf8(answer.body));
        return;
    }
    FAccessToken.SetValue(token.toString());
    if (json.contains(QLatin1String("expires_in"))) {
        const int seconds = ExpiresInSeconds(answer.body, json.value(QLatin1String("expires_in")));
        FAccessToken.SetExpiry(
            seconds >= 0 ? QDateTime::currentDateTime().addMSecs(static_cast<qint64>(seconds) * 1000)
                         : QDateTime());
    }
    DoAccessTokenChanged(FAccessToken);
}

void Tov_CustomOAuth20Authenticator::TokenRequestHTTPProtocolError(const QString& statusText,
                                                                   const QString& body) {
    DoOAuthError(Tov_OAuth20_ErrorType::etHTTPProtocolError, statusText, body);
}

void Tov_CustomOAuth20Authenticator::DoOAuthError(Tov_OAuth20_ErrorType ErrorType, const QString& ErrorMsg,
                                                  const QString& ErrorDescription) {
    if (OnOAuthError)
        OnOAuthError(this, ErrorType, ErrorMsg, ErrorDescription);
}

void Tov_CustomOAuth20Authenticator::DoAccessTokenChanged(Tov_AccessToken& Token) {
    if (AccessTokenChangedAction)
        AccessTokenChangedAction(this, Token);
    if (OnAccessTokenChanged)
        OnAccessTokenChanged(this, Token);
}

} // namespace orma
