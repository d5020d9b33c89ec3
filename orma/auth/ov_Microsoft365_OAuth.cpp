#include "orma/auth/ov_Microsoft365_OAuth.h"

#include "orma/auth/ov_Custom_OAuth.HtmlPages.h"
#include "orma/auth/ov_Microsoft365_OAuth.ResultPage.h"
#include "orma/platform/Application.h"
#include "orma/platform/Guid.h"
#include "orma/platform/PercentEncoding.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace orma {
namespace {

const QString kTenantPlaceholder = QStringLiteral("{tenant}");
const QString kClientIdPlaceholder = QStringLiteral("{client_id}");
const QString kUnknownTenant = QStringLiteral("organizations");

// encode(x) keeps only A-Z, a-z, 0-9, "-", "." and "_": the identity platform's form escapes "~" too.
bool EncodeEscapes(unsigned char byte) {
    return !IsUnreservedInURI(byte) || byte == '~';
}

} // namespace

QString encode(const QString& x) {
    return QString::fromLatin1(PercentEscaped(x.toUtf8(), EncodeEscapes));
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
    return QString(text).replace(kTenantPlaceholder, FTenant.isEmpty() ? kUnknownTenant : FTenant);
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
        scope.replace(kClientIdPlaceholder, ClientID());
    if (!FTenant.isEmpty())
        scope.replace(kTenantPlaceholder, FTenant);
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
    if (const QString state = ExpectedAnswerState(); !state.isEmpty())
        uri += QStringLiteral("&state=") + state;
    return uri;
}

QString Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::ExpectedAnswerState() const {
    return encode(LocalState());
}

void Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::HandleRedirectRequest(
    const THttpRequest& ARequestInfo, THttpResponse& AResponseInfo) {
    if (ARequestInfo.query.empty())
        return;
    TRedirectQuery query(QByteArray::fromStdString(ARequestInfo.query));
    const auto state = query.Value(QStringLiteral("state"));
    if (!state)
        return;
    const TSignInRegister::TClaim claim = SignIns().Claim(*state);
    if (claim.kind == TSignInRegister::TStateKind::Spent)
        AResponseInfo = TRedirectListener::PageAnswer(SignInNoLongerCurrentPage().toStdString());
    if (claim.kind != TSignInRegister::TStateKind::Current)
        return;
    AResponseInfo = TRedirectListener::PageAnswer(ConsentResultPage(query).toStdString());
    RunOnGuiThread(
        [this, query = std::move(query), signIn = claim.signIn] { HandleRedirectQuery(query, signIn); });
}

// The listener has claimed the answer with its state; it still counts only if the sign-in was not ended
// meanwhile (the window closed, or a new sign-in with a new state begun).
void Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator::HandleRedirectQuery(const TRedirectQuery& query,
                                                                               std::uint64_t signIn) {
    if (!IsPending(signIn))
        return;
    BrowserSignInEnded();
    // A failing event handler is shown like any other error; the window still closes. An answer that
    // reports an error is no consent, whatever else it carries: its tenant is never the one to hand over
    // (the browser's page says "not granted" too).
    if (const auto error = query.Value(QStringLiteral("error")); error && !error->isEmpty()) {
        const QString description = query.Value(QStringLiteral("error_description")).value_or(QString());
        RunGuarded([&] { DoOAuthError(Tov_OAuth20_ErrorType::etAuthError, *error, description); });
    } else if (const auto consent = query.Value(QStringLiteral("admin_consent")),
               tenant = query.Value(QStringLiteral("tenant"));
               consent && ReadBoolean(*consent) == true && tenant) {
        TakeTenant(*tenant);
    }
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
