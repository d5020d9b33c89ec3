#pragma once
// The Microsoft identity platform's admin consent: tenant placeholders, the consent request URI with
// a fresh state, the consent redirect, and a token request that needs a tenant.
#include "orma/auth/ov_Custom_OAuth.h"
#include "orma/auth/ov_Microsoft365_OAuth.Query.h"

#include <optional>

namespace orma {

using Tov_TenantChanged_Event = std::function<void(QObject* Sender, const QString& NewTenant)>;

// Percent-encodes the UTF-8 bytes of x; only A-Z, a-z, 0-9, "-", "." and "_" stay as they are.
[[nodiscard]] QString encode(const QString& x);

// Whether a tenant, exactly as the redirect brought it, is a tenant ID: a GUID in the 8-4-4-4-12 form,
// hexadecimal digits in either case.
[[nodiscard]] bool IsTenantId(const QString& tenant);

// The German message of the error box for a consent whose tenant is no tenant ID.
[[nodiscard]] QString NoValidTenantIdMessage();

// Reads a text as a Boolean: a number in the user's locale is true unless zero; otherwise "True" or
// "False" in any letter case. Any other text is no Boolean.
[[nodiscard]] std::optional<bool> ReadBoolean(const QString& text);

class Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator : public Tov_CustomOAuth20Authenticator {
    Q_OBJECT
public:
    explicit Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator(QObject* parent = nullptr);
    ~Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator() override;

    [[nodiscard]] QString AuthorizationEndpoint() const override;
    [[nodiscard]] QString AccessTokenEndpoint() const override;
    [[nodiscard]] QString Scope() const override;

    [[nodiscard]] const QString& Tenant() const { return FTenant; }
    void SetTenant(const QString& value) { FTenant = value; }

    // Makes a fresh state, then runs the interactive authorization.
    void Authenticate() override;
    // Refuses without a tenant, else the client-credentials token request.
    void FetchAccessToken() override;
    [[nodiscard]] QString AuthorizationRequestURI() override;

    Tov_TenantChanged_Event OnTenantChanged;

protected:
    // The local state encoded, as the request URI carries it and the redirect brings it back.
    [[nodiscard]] QString ExpectedAnswerState() const override;
    // The first redirect that carries the pending sign-in's state is its answer: it gets the result
    // page, and the steps that count run on the GUI thread. A later one with that state gets a page
    // saying that the sign-in is no longer current, and changes nothing.
    void HandleRedirectRequest(const THttpRequest& ARequestInfo, THttpResponse& AResponseInfo) override;
    void DoTenantChanged(const QString& NewTenant);

private:
    [[nodiscard]] QString WithTenant(const QString& text) const;
    // GUI thread: the steps that compare with and change this object's values, in their order, for
    // the answer to signIn while it is still pending.
    void HandleRedirectQuery(const TRedirectQuery& query, std::uint64_t signIn);
    void TakeTenant(const QString& tenant);

    QString FTenant;
};

} // namespace orma
