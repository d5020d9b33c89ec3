#include "orma/auth/ov_Microsoft365_OAuth.h"

#include "orma/auth/ov_Custom_OAuth.HtmlPages.h"
#include "orma/auth/ov_Microsoft365_OAuth.ResultPage.h"
#include "orma/platform/Application.h"
#include "orma/platform/Guid.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

namespace orma {
namespace {

const QString TenantPlaceholder = QStringLiteral("{tenant}");
const QString ClientIdPlaceholder = QStringLiteral("{client_id}");
const QString UnknownTenant = QStringLiteral("organizations");

// Bytes the parser escapes: everything outside printable ASCII, blank, '"', '#', '\'', '<' and '>'.
bool ParserEscapes(unsigned char byte) {
    return byte <= 0x20 || byte >= 0x7F || byte == '"' || byte == '#' || byte == '\'' || byte == '<' ||
           byte == '>';
}

QString EscapedQueryText(const QByteArray& rawQuery) {
    QString text;
    text.reserve(rawQuery.size());
    for (const char c : rawQuery) {
        const auto byte = static_cast<unsigned char>(c);
        if (ParserEscapes(byte))
            text +=
                QLatin1Char('%') + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            text += QLatin1Char(c);
    }
    return text;
}

} // namespace

QString encode(const QString& x) {
    // Qt leaves "~" as it is; the identity platform's form escapes it too.
    return QString::fromLatin1(QUrl::toPercentEncoding(x, QByteArray(), QByteArrayLiteral("~")));
}

QByteArray RawQuery(const QByteArray& target) {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

TRedirectQuery::TRedirectQuery(const QByteArray& rawQuery) {
    const QString text = EscapedQueryText(rawQuery);
    for (const QString& piece : text.split(QRegularExpression(QStringLiteral("[&;]")))) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        // A piece that begins with "=" is all name, like one without "=".
        if (equals <= 0)
            pairs_.append({piece, QString()});
        else
            pairs_.append({piece.left(equals), piece.mid(equals + 1)});
    }
}

std::optional<QString> TRedirectQuery::Value(const QString& name) const {
    for (const auto& [pairName, value] : pairs_)
        if (pairName == name)
            return value;
    return std::nullopt;
}

bool IsTenantId(const QString& tenant) {
    static const QRegularExpression guid(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")));
    return guid.match(tenant).hasMatch();
}

QString NoValidTenantIdMessage() {
    return QStringLiteral(
        "Die Antwort auf die Anmeldung enthielt keine gültige Mandanten-ID; es wurde nichts "
        "übernommen. Melden Sie sich bitte erneut an.");
}

std::optional<bool> ReadBoolean(const QString& text) {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool isNumber = false;
    const double number = locale.toDouble(text, &isNumber);
    // The locale also reads "nan" and "inf", which are no numbers a Boolean is written as.
    if (isNumber && std::isfinite(number))
        return number != 0;
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator(
    QObject* parent)
    : Tov_CustomOAuth20Authenticator(parent) {}

Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::
    ~Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator() {
    StopListener();
}

QString Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::WithTenant(const QString& text) const {
    return QString(text).replace(TenantPlaceholder, FTenant.isEmpty() ? UnknownTenant : FTenant);
}

QString Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::AuthorizationEndpoint() const {
    return WithTenant(Tov_CustomOAuth20Authenticator::AuthorizationEndpoint());
}

QString Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::AccessTokenEndpoint() const {
    return WithTenant(Tov_CustomOAuth20Authenticator::AccessTokenEndpoint());
}

QString Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::Scope() const {
    QString scope = Tov_CustomOAuth20Authenticator::Scope();
    if (!ClientID().isEmpty())
        scope.replace(ClientIdPlaceholder, ClientID());
    if (!FTenant.isEmpty())
        scope.replace(TenantPlaceholder, FTenant);
    return scope;
}

void Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::Authenticate() {
    SetLocalState(QString::fromLatin1(NewGuidText().toUtf8().toBase64()));
    Tov_CustomOAuth20Authenticator::Authenticate();
}

void Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::FetchAccessToken() {
    if (FTenant.isEmpty())
        throw EOAuth2Exception(
            QStringLiteral("An TenantID is needed before an Access Token can be requested"));
    Tov_CustomOAuth20Authenticator::FetchAccessToken();
}

QString Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::AuthorizationRequestURI() {
    QString uri =
        AuthorizationEndpoint() + QStringLiteral("?response_type=") + encode(QStringLiteral("code"));
    if (!ClientID().isEmpty())
        uri += QStringLiteral("&client_id=") + encode(ClientID());
    if (const QString redirect = RedirectionEndpoint(); !redirect.isEmpty())
        uri += QStringLiteral("&redirect_uri=") + encode(redirect);
    if (const QString state = LocalState(); !state.isEmpty())
        uri += QStringLiteral("&state=") + encode(state);
    return uri;
}

QString Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::ExpectedAnswerState() const {
    return encode(LocalState());
}

void Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::HandleRedirectRequest(
    const TRedirectRequestInfo& ARequestInfo, TRedirectResponseInfo& AResponseInfo) {
    const QByteArray rawQuery = RawQuery(ARequestInfo.Target);
    if (rawQuery.isEmpty())
        return;
    TRedirectQuery query(rawQuery);
    const auto state = query.Value(QStringLiteral("state"));
    if (!state)
        return;
    const TSignInRegister::TClaim claim = SignIns().Claim(*state);
    if (claim.kind == TSignInRegister::TStateKind::Spent)
        AResponseInfo.ContentText = SignInNoLongerCurrentPage();
    if (claim.kind != TSignInRegister::TStateKind::Current)
        return;
    AResponseInfo.ContentText = ConsentResultPage(query);
    RunOnGuiThread(
        [this, query = std::move(query), signIn = claim.signIn] { HandleRedirectQuery(query, signIn); });
}

// The listener has claimed the answer; it still counts only if the window was not closed meanwhile.
void Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::HandleRedirectQuery(const TRedirectQuery& query,
                                                                               std::uint64_t signIn) {
    if (!IsPending(signIn) || query.Value(QStringLiteral("state")) != encode(LocalState()))
        return;
    BrowserSignInEnded();
    // A failing event handler is shown like any other error; the window still closes.
    if (const auto error = query.Value(QStringLiteral("error")); error && !error->isEmpty()) {
        const QString description = query.Value(QStringLiteral("error_description")).value_or(QString());
        RunGuarded([&] { DoOAuthError(Tov_OAuth20_ErrorType::etAuthError, *error, description); });
    }
    const auto consent = query.Value(QStringLiteral("admin_consent"));
    const auto tenant = query.Value(QStringLiteral("tenant"));
    if (consent && ReadBoolean(*consent) == true && tenant)
        TakeTenant(*tenant);
    CloseBrowserAfterRedirect();
}

// A tenant that is no tenant ID (markup, a long text, escapes, nothing) is reported, never shown.
void Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::TakeTenant(const QString& tenant) {
    if (!IsTenantId(tenant)) {
        RunGuarded(
            [&] { DoOAuthError(Tov_OAuth20_ErrorType::etAuthError, NoValidTenantIdMessage(), QString()); });
        return;
    }
    FTenant = tenant;
    RunGuarded([&] { DoTenantChanged(FTenant); });
}

void Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::DoTenantChanged(const QString& NewTenant) {
    if (OnTenantChanged)
        OnTenantChanged(this, NewTenant);
}

} // namespace orma
