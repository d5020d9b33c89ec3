#include "app/MS365_ORMA_Admin_consent.MainForm.h"

#include "app/BuildSettings.h"
#include "app/ConsentErrors.h"
#include "app/SignInButton.h"
#include "app/TitleBar.h"
#include "orma/auth/ov_SignInWindow.Loader.h"
#include "orma/controls/AutoSizeLabel.h"
#include "orma/controls/ov_Band.h"
#include "orma/crypto/ov_Password_Tools.h"
#include "orma/env/ov_Scale.h"
#include "orma/platform/Application.h"
#include "orma/platform/ScreenPlacement.h"

#include <QEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <exception>
#include <memory>

namespace orma {
namespace {

// Design sizes at 100 %; the form is scaled as a whole once its controls exist.
constexpr int kClientWidth = 624;
constexpr int kTitleStripHeight = 31;
constexpr int kEditHeight = 38;

const char kExplanation[] =
    "Melden Sie sich mit einem Administratorkonto Ihrer Organisation bei Microsoft an, und erteilen Sie "
    "ORMA die erforderlichen Berechtigungen für den Mailabruf. Wurde die Berechtigung erfolgreich "
    "erteilt, erscheint im Feld unten Ihre Mandanten-ID. Übergeben Sie diese wie vereinbart, damit die "
    "Einrichtung von ORMA für den Mailabruf abgeschlossen werden kann.";

QFont DesignFont(int pixelHeight, bool bold = false) {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

// Form scaling moves and resizes controls and scales their fonts; a band's border is its own value,
// so it is scaled where it is set.
Tov_Band* NewBand(QWidget* parent, const char* name, int borderWidth, TAlign align) {
    Tov_Band* band = Tov_CustomBand::Create<Tov_Band>(parent);
    band->setObjectName(QString::fromLatin1(name));
    band->SetBorderWidth(MainScaler()->ScaleValue(borderWidth));
    band->SetAlign(align);
    band->SetAutoSize(true);
    return band;
}

// What tells that a user is about to use the window. Activation and focus are not among them: the
// window gets them at start.
bool ShowsIntent(const QEvent& event) {
    switch (event.type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        return true;
    default:
        return false;
    }
}

} // namespace

std::unique_ptr<TForm55> TForm55::Create() {
    std::unique_ptr<TForm55> form(new TForm55());
    form->AfterConstruction();
    return form;
}

TForm55::TForm55() : fBrowserWindows(LoadBrowserWindowFactory) {
    setObjectName(QStringLiteral("Form55"));
    // A window of its own with a task-bar entry, drawn without the system's frame: the program
    // draws the title bar. No minimise or maximise button, and a fixed size.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QString::fromUtf8(kProgramTitle));
    setFont(DesignFont(12));
    // The form's button-face colour: Qt's window background (QPalette::Window, the default role).
    setAutoFillBackground(true);
    CreateControls();
    MainScaler()->ScaleFormIfNotScaled(this);
    FitToContent();
}

void TForm55::CreateControls() {
    TitleBarPanel1 = new TTitleBar(this);
    TitleBarPanel1->setObjectName(QStringLiteral("TitleBarPanel1"));
    TitleBarPanel1->SetStripHeight(kTitleStripHeight);
    SetWidgetAlign(TitleBarPanel1, TAlign::alTop);

    ov_Band2 = NewBand(this, "ov_Band2", 0, TAlign::alTop);
    ov_Band2->move(0, kTitleStripHeight);

    AutoSizeLabel1 = new TAutoSizeLabel(ov_Band2);
    AutoSizeLabel1->setObjectName(QStringLiteral("AutoSizeLabel1"));
    AutoSizeLabel1->setFont(DesignFont(12, true));
    AutoSizeLabel1->SetAlign(TAlign::alTop);
    AutoSizeLabel1->SetBorderWidth(5);
    AutoSizeLabel1->SetCaption(QString::fromUtf8(kExplanation));

    ov_Band1 = NewBand(ov_Band2, "ov_Band1", 6, TAlign::alTop);
    ov_Band1->move(0, 70);

    ov_Band68 = NewBand(ov_Band1, "ov_Band68", 5, TAlign::alNone);
    ov_Band68->move(8, 6);

    JvBitmapButton1 = new TSignInButton(ov_Band68);
    JvBitmapButton1->setObjectName(QStringLiteral("JvBitmapButton1"));
    JvBitmapButton1->move(5, 5);
    connect(JvBitmapButton1, &QAbstractButton::clicked, this,
            [this] { RunGuarded([this] { JvBitmapButton1Click(); }); });

    Edit1 = new QLineEdit(ov_Band2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(DesignFont(21));
    Edit1->setFixedHeight(kEditHeight);
    Edit1->move(0, 133);
    Edit1->setAccessibleName(QStringLiteral("Mandanten-ID"));
    // The field is the window's only focus, so it says what the sign-in button, which takes no focus,
    // would say.
    Edit1->setAccessibleDescription(
        QStringLiteral("Hier erscheint nach erteilter Berechtigung die Mandanten-ID Ihrer Organisation, zum "
                       "Kopieren und Weitergeben. Mit Alt+B melden Sie sich bei Microsoft an und erteilen "
                       "die Berechtigungen."));
    SetWidgetAlign(Edit1, TAlign::alTop);
    setFocusProxy(Edit1);
}

void TForm55::AfterConstruction() {
    fAuth = std::make_unique<Tov_MS365_OAuth2_ClientCredentialsFlow_Authenticator>();
    fAuth->SetAuthorizationEndpoint(BuildSettings::ConsentEndpoint());
    fAuth->SetRegisteredRedirectAddress(BuildSettings::RedirectAddress());
    fAuth->SetScope(BuildSettings::MailScopeHost());
    {
        // Only the enciphered client ID is held; the encoder lives for this call alone.
        const auto encoder = std::make_shared<TRijndaelEncoder>(BuildSettings::EncoderKeyText());
        fAuth->SetClientID(TPasswordTools::DecodePassword(BuildSettings::EncipheredClientID(), encoder));
    }
    // Password fields are keyed with the same key text (the password tools cannot see the settings).
    TPasswordTools::SetEncoderKeyText(BuildSettings::EncoderKeyText());
    fAuth->SetBrowserWindowFactory(&fBrowserWindows);
    fAuth->OnOAuthError = [this](QObject* Sender, Tov_OAuth20_ErrorType ErrorType, const QString& ErrorMsg,
                                 const QString& ErrorDescription) {
        AuthOAuthError(Sender, ErrorType, ErrorMsg, ErrorDescription);
    };
    fAuth->OnTenantChanged = [this](QObject* Sender, const QString& NewTenant) {
        AuthTenantChanged(Sender, NewTenant);
    };
}

TForm55::~TForm55() {
    BeforeDestruction();
}

void TForm55::BeforeDestruction() {
    // The field is emptied before the authenticator goes; destroying it stops its listener.
    fAuth.reset();
}

void TForm55::WarmUpSignInOnIntent() {
    // Every pointer and key event of the window passes its QWindow first, whichever control it is for.
    winId();
    windowHandle()->installEventFilter(this);
}

void TForm55::WarmUpSignIn() {
    if (!fSignInStarted)
        fBrowserWindows.WarmUp();
}

bool TForm55::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && ShowsIntent(*event)) {
        watched->removeEventFilter(this);
        // After this event: the warm-up's steps block the GUI thread for a while.
        QTimer::singleShot(0, this, &TForm55::WarmUpSignIn);
    }
    return TAlignPanel::eventFilter(watched, event);
}

void TForm55::JvBitmapButton1Click() {
    fSignInStarted = true;
    fAuth->Authenticate();
}

void TForm55::AuthOAuthError(QObject*, Tov_OAuth20_ErrorType, const QString& ErrorMsg,
                             const QString& ErrorDescription) {
    TApplication::ShowError(ConsentErrorReport(ErrorMsg, ErrorDescription));
}

void TForm55::AuthTenantChanged(QObject*, const QString& NewTenant) {
    Edit1->setText(NewTenant);
}

bool TForm55::event(QEvent* event) {
    const bool handled = TAlignPanel::event(event);
    if (event->type() == QEvent::LayoutRequest)
        FitToContent();
    return handled;
}

// Where the system placed it, or where it was moved before the first show; but on the screen.
void TForm55::showEvent(QShowEvent* event) {
    TAlignPanel::showEvent(event);
    if (!event->spontaneous())
        KeepInsideAvailableArea(*this);
}

void TForm55::FitToContent() {
    const int width = MainScaler()->ScaleValue(kClientWidth);
    setFixedSize(width, AlignLayout()->ContentHeight(width));
}

} // namespace orma
