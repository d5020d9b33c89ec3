#pragma once
// The base of the program's OAuth 2.0 authenticators: client and endpoint settings, the access token,
// a local redirect listener and the browser window in which the user signs in.
#include "orma/auth/ov_Custom_OAuth.Listener.h"
#include "orma/auth/ov_Custom_OAuth.SignIn.h"
#include "orma/platform/ThreadHandOver.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace orma {

class IBrowserWindow;
class IBrowserWindowFactory;

class EOAuth2Exception : public std::runtime_error {
public:
    explicit EOAuth2Exception(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class Tov_AccessToken {
public:
    [[nodiscard]] const QString& Value() const { return FValue; }
    void SetValue(const QString& value) { FValue = value; }
    // A null date-time means no expiry is known, which counts as expired.
    [[nodiscard]] const QDateTime& Expiry() const { return FExpiry; }
    void SetExpiry(const QDateTime& expiry) { FExpiry = expiry; }

    void Assign(const Tov_AccessToken& Source);

private:
    QString FValue;
    QDateTime FExpiry;
};

enum class Tov_OAuth20_ErrorType {
    etHTTPProtocolError = 0, // a token request got an HTTP error answer
    etAuthError = 1,         // the authorization redirect carried an error
};

enum class Tov_OAuth20_ResponseType { rtCODE, rtTOKEN };

using Tov_OAuth20_ErrorEvent = std::function<void(QObject* Sender, Tov_OAuth20_ErrorType ErrorType,
                                                  const QString& ErrorMsg, const QString& ErrorDescription)>;
using Tov_AccessTokenChanged = std::function<void(QObject* Sender, Tov_AccessToken& Token)>;
using Tov_AccessTokenChangedAction = std::function<void(QObject* Sender, Tov_AccessToken& Token)>;

// The path of the one-time start addresses that the system browser is handed.
inline constexpr char kStartAddressPath[] = "/start/";

class Tov_CustomOAuth20Authenticator : public QObject {
    Q_OBJECT
public:
    static constexpr std::uint16_t kDefaultListenerPort = 2132;

    explicit Tov_CustomOAuth20Authenticator(QObject* parent = nullptr);
    ~Tov_CustomOAuth20Authenticator() override;

    [[nodiscard]] virtual QString AuthorizationEndpoint() const;
    virtual void SetAuthorizationEndpoint(const QString& value);
    [[nodiscard]] virtual QString AccessTokenEndpoint() const;
    virtual void SetAccessTokenEndpoint(const QString& value);
    [[nodiscard]] virtual QString Scope() const;
    virtual void SetScope(const QString& value);
    [[nodiscard]] virtual QString RedirectionEndpoint() const;
    virtual void SetRedirectionEndpoint(const QString& value);

    [[nodiscard]] const QString& ClientID() const { return FClientID; }
    void SetClientID(const QString& value);
    [[nodiscard]] const QString& ClientSecret() const { return FClientSecret; }
    void SetClientSecret(const QString& value);
    [[nodiscard]] const QString& AuthenticationDlgCaption() const { return FAuthenticationDlgCaption; }
    void SetAuthenticationDlgCaption(const QString& value) { FAuthenticationDlgCaption = value; }
    [[nodiscard]] Tov_OAuth20_ResponseType ResponseType() const { return FResponseType; }

    [[nodiscard]] Tov_AccessToken& AccessToken() { return FAccessToken; }
    [[nodiscard]] const Tov_AccessToken& AccessToken() const { return FAccessToken; }
    void SetAccessToken(const Tov_AccessToken& value) { FAccessToken.Assign(value); }

    // The listener's port; takes effect when the listener starts (first Authenticate).
    [[nodiscard]] std::uint16_t DefaultPort() const { return fDefaultPort; }
    void SetDefaultPort(std::uint16_t port) { fDefaultPort = port; }
    // The redirect address registered for the application at the identity platform (default
    // http://localhost:2132/): its port becomes the listener's, and only a request for its path
    // counts as a redirect. Takes effect when the listener starts.
    void SetRegisteredRedirectAddress(const QString& address);
    [[nodiscard]] const QString& RedirectPath() const { return fRedirectPath; }
    // A token request whose whole exchange (connect, send, complete answer) takes longer fails.
    [[nodiscard]] std::chrono::milliseconds TokenRequestTimeout() const { return fTokenRequestTimeout; }
    void SetTokenRequestTimeout(std::chrono::milliseconds timeout) { fTokenRequestTimeout = timeout; }
    // Maker of the browser windows. When none is set, the first Authenticate loads the browser plugin.
    void SetBrowserWindowFactory(IBrowserWindowFactory* factory) { fBrowserFactory = factory; }

    // Starts the listener (first time only) and shows the browser window modally on the authorization
    // request URI; returns when the window has closed. The sign-in is pending meanwhile: the first
    // answer that counts, or the window's close, ends it.
    virtual void Authenticate();
    // Client-credentials token request; fills AccessToken.
    virtual void FetchAccessToken();
    virtual void RefreshAccessTokenIfRequired();

    Tov_OAuth20_ErrorEvent OnOAuthError;
    Tov_AccessTokenChanged OnAccessTokenChanged;
    Tov_AccessTokenChangedAction AccessTokenChangedAction;

signals:
    // A bindable property changed (the data-binding notification).
    void PropertyValueChanged();

protected:
    [[nodiscard]] virtual QString LocalState() const { return FLocalState; }
    virtual void SetLocalState(const QString& value);
    [[nodiscard]] virtual QString AuthorizationRequestURI() = 0;
    // The state as an answer to the pending sign-in carries it.
    [[nodiscard]] virtual QString ExpectedAnswerState() const { return LocalState(); }
    // Called on the listener's thread for every request for the redirect path whose Host names the
    // listener, with the listener's default answer in AResponseInfo; it must not block. Anything that
    // touches the GUI or this object's values must go through RunOnGuiThread. This version leaves the
    // answer as it is and, while a sign-in is pending, closes and discards the window.
    virtual void HandleRedirectRequest(const THttpRequest& ARequestInfo, THttpResponse& AResponseInfo);

    // Queues step to this object's thread, after the steps queued before it; dropped when this object
    // is destroyed first. Never waits, so the listener never waits for the GUI thread.
    void RunOnGuiThread(std::function<void()> step);
    // GUI thread: closes the browser window with the OK result and discards it.
    void CloseBrowserAfterRedirect();
    // The pending sign-in, as the listener's thread and the GUI thread share it.
    [[nodiscard]] TSignInRegister& SignIns() { return fSignIns; }
    // GUI thread: whether signIn is still pending, so that its answer may take effect.
    [[nodiscard]] bool IsPending(std::uint64_t signIn) const {
        return signIn != 0 && fSignIns.Pending() == signIn;
    }
    // GUI thread: the browser window, still open, stops showing the sign-in before the result is reported.
    void BrowserSignInEnded();
    // The most-derived destructor calls this first, so that the listener never calls into a
    // half-destroyed object.
    void StopListener();

    void DoOAuthError(Tov_OAuth20_ErrorType ErrorType, const QString& ErrorMsg,
                      const QString& ErrorDescription);
    void DoAccessTokenChanged(Tov_AccessToken& Token);

private:
    template <typename T> void StoreAndNotify(T& field, const T& value);
    void TokenRequestHTTPProtocolError(const QString& statusText, const QString& body);
    [[nodiscard]] IBrowserWindowFactory& BrowserFactory();
    // Listener's thread: the one entry of every request addressed to the listener.
    void AnswerRequest(const THttpRequest& request, THttpResponse& answer);
    void AnswerStartAddress(const std::string& token, THttpResponse& answer);
    // GUI thread: a fresh one-time start address for the pending sign-in.
    [[nodiscard]] QString NewStartAddress();

    std::unique_ptr<IBrowserWindow> FBrowser;
    // A window discarded while its modal loop still runs; freed once that loop has returned.
    std::unique_ptr<IBrowserWindow> fDiscardedBrowser;
    bool fBrowserShowing = false;
    IBrowserWindowFactory* fBrowserFactory = nullptr;
    // Declared before the listener, whose thread uses them, so that they are destroyed after it.
    TThreadHandOver fGuiSteps{this};
    TSignInRegister fSignIns;
    QString fRedirectPath = QStringLiteral("/");
    // The redirect path the running listener was started with; read on its thread.
    std::string fListenedRedirectPath;
    TRedirectListener FHttpServer;
    std::uint16_t fDefaultPort = kDefaultListenerPort;
    std::chrono::milliseconds fTokenRequestTimeout{60000};
    Tov_AccessToken FAccessToken;
    QString FClientID;
    QString FClientSecret;
    QString FLocalState;
    Tov_OAuth20_ResponseType FResponseType = Tov_OAuth20_ResponseType::rtCODE;
    QString FRedirectionEndpoint;
    QString FAuthorizationEndpoint;
    QString FAccessTokenEndpoint;
    QString FScope;
    QString FAuthenticationDlgCaption;
};

} // namespace orma
