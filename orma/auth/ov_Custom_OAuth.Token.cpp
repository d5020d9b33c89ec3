// The client-credentials token request: a form POST to the token endpoint, its answer capped while it
// arrives, and the access token read from the JSON answer.
#include "orma/auth/ov_Custom_OAuth.h"

#include "orma/platform/HttpPost.h"
#include "orma/platform/PercentEncoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace orma {
namespace {

constexpr qint64 kMaxTokenAnswerBytes = 1024 * 1024;

struct TTokenAnswer {
    int status = 0;
    QString reason;
    QByteArray body;
};

bool FormEscapes(unsigned char byte) {
    return !IsUnreservedInURI(byte);
}

QByteArray FormField(const char* name, const QString& value) {
    return QByteArray(name) + '=' + PercentEscaped(value.toUtf8(), FormEscapes);
}

// A redirect is not followed (the answer reports it), so the secret goes to this endpoint only. The answer
// is capped while it arrives, whatever its framing, so a hostile or broken endpoint cannot fill memory.
TTokenAnswer PostForm(const QString& endpoint, const QByteArray& body, std::chrono::milliseconds timeout) {
    THttpPostLimits limits;
    limits.timeout = timeout;
    limits.maxBodyBytes = kMaxTokenAnswerBytes;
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
                                     .arg(kMaxTokenAnswerBytes)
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

void Tov_CustomOAuth20Authenticator::DoAccessTokenChanged(Tov_AccessToken& Token) {
    if (AccessTokenChangedAction)
        AccessTokenChangedAction(this, Token);
    if (OnAccessTokenChanged)
        OnAccessTokenChanged(this, Token);
}

} // namespace orma
