#pragma once
// The program's main window: explains the admin consent, offers the sign-in button and shows the
// organisation's tenant ID once the consent has been granted.
#include "orma/auth/ov_Microsoft365_OAuth.h"
#include "orma/auth/ov_SystemBrowserWindow.h"
#include "orma/platform/AlignLayout.h"

#include <QString>
#include <memory>

class QLineEdit;

namespace orma {

// The program's name, as its main window is titled and its message boxes name it.
inline constexpr char kProgramTitle[] = "ORMA Admin Consent";

class TAutoSizeLabel;
class TSignInButton;
class TTitleBar;
class Tov_Band;

class TForm55 final : public TAlignPanel {
    Q_OBJECT
public:
    // The window with its controls, after its after-construction step; not yet shown.
    [[nodiscard]] static std::unique_ptr<TForm55> Create();
    ~TForm55() override;

    // The controls, as the form designed them.
    TTitleBar* TitleBarPanel1;
    Tov_Band* ov_Band2;
    TAutoSizeLabel* AutoSizeLabel1;
    Tov_Band* ov_Band1;
    Tov_Band* ov_Band68;
    TSignInButton* JvBitmapButton1;
    QLineEdit* Edit1;

    [[nodiscard]] Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator* Auth() const { return fAuth.get(); }

    // Runs the consent; returns when the browser window has closed.
    void JvBitmapButton1Click();
    // At the first sign that the user is about to use the window (the pointer enters, moves or presses
    // in it, or a key is pressed in it; the focus alone is none, as every desktop gives it at start),
    // loads the browser window and lets it start the web engine, so that the click need not wait for
    // them; until then the program holds no web engine. The program calls it after show(); the window's
    // own tests leave the web engine alone.
    void WarmUpSignInOnIntent();
    // Loads the browser window and starts the web engine now, unless a sign-in has already begun.
    void WarmUpSignIn();
    void AuthOAuthError(QObject* Sender, Tov_OAuth20_ErrorType ErrorType, const QString& ErrorMsg,
                        const QString& ErrorDescription);
    void AuthTenantChanged(QObject* Sender, const QString& NewTenant);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TForm55();
    void CreateControls();
    void AfterConstruction();
    void BeforeDestruction();
    // The window is as wide as designed and as high as its content; the user cannot resize it.
    void FitToContent();

    // The browser window from its plugin, or where the web view cannot be used, the system browser.
    TSystemBrowserFallbackFactory fBrowserWindows;
    std::unique_ptr<Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator> fAuth;
    // Once a sign-in has made its browser window, a warm-up would only make a second one.
    bool fSignInStarted = false;
};

} // namespace orma
