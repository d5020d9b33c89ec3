#pragma once
// The Microsoft identity platform's admin consent: tenant placeholders, the consent request URI with
// a fresh state, the consent redirect, and a token request that needs a tenant.
#include "orma/auth/ov_Custom_OAuth.h"

#include <QList>
#include <QPair>
#include <mutex>
#include <optional>

namespace orma {

using Tov_TenantChanged_Event = std::function<void(QObject* Sender, const QString& NewTenant)>;

// Percent-encodes the UTF-8 bytes of x; only A-Z, a-z, 0-9, "-", "." and "_" stay as they are.
[[nodiscard]] QString encode(const QString& x);

// A redirect query split into name/value pairs at "&" and ";", escapes kept as received.
class TRedirectQuery {
public:
    explicit TRedirectQuery(const QByteArray& rawQuery);
    // The value of the first pair with exactly this name, or nothing.
    [[nodiscard]] std::optional<QString> Value(const QString& name) const;

private:
    QList<QPair<QString, QString>> pairs_;
};

// The raw query of a request target: everything after its first "?", exactly as received.
[[nodiscard]] QByteArray RawQuery(const QByteArray& target);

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
    void SetLocalState(const QString& value) override;
    // Answers a redirect that carries the current state with the result page; the steps that count
    // run on the GUI thread.
    void HandleRedirectRequest(const TRedirectRequestInfo& ARequestInfo,
                               TRedirectResponseInfo& AResponseInfo) override;
    void DoTenantChanged(const QString& NewTenant);

private:
    [[nodiscard]] QString WithTenant(const QString& text) const;
    // GUI thread: the steps that compare with and change this object's values, in their order.
    void HandleRedirectQuery(const TRedirectQuery& query);
    // Any thread: the encoded state that a redirect for the current attempt brings back.
    [[nodiscard]] QString AnswerState() const;

    QString FTenant;
    // A copy of the encoded local state for the connection threads, which choose the answer page
    // with it; the comparison that decides what happens is made on the GUI thread.
    mutable std::mutex fAnswerStateLock;
    QString fAnswerState;
};

} // namespace orma
