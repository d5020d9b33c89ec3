#include "orma/auth/ov_SignInWindow.SystemBrowser.h"

#include "orma/platform/DefaultBrowser.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace orma {
namespace {

constexpr int PanelMargin = 24;

} // namespace

QLabel* NewPlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QPushButton* NewDialogButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

// A default button of a dialog takes Enter wherever the focus is, unless the focused widget uses the key.
void OfferButton(QPushButton* button) {
    button->setDefault(true);
    button->setFocus();
}

TSystemBrowserChoice::TSystemBrowserChoice(QWidget* parent) : QWidget(parent) {
    button_ = NewDialogButton(QStringLiteral("Im &Standardbrowser anmelden"), this);
    QFont bold = button_->font();
    bold.setBold(true);
    button_->setFont(bold);
    connect(button_, &QPushButton::clicked, this, &TSystemBrowserChoice::Chosen);
    auto* why =
        NewPlainLabel(QStringLiteral("Für die Anmeldung mit Sicherheitsschlüssel oder Passkey oder wenn Ihre "
                                     "Organisation ein registriertes Firmengerät verlangt."),
                      this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(button_);
    layout->addWidget(why, 1);
}

TSystemBrowserWaiting::TSystemBrowserWaiting(QWidget* parent) : QWidget(parent) {
    heading_ = NewPlainLabel(QString(), this);
    QFont headingFont = heading_->font();
    headingFont.setPixelSize(headingFont.pixelSize() > 0 ? headingFont.pixelSize() * 3 / 2 : 18);
    headingFont.setBold(true);
    heading_->setFont(headingFont);
    explanation_ = NewPlainLabel(QString(), this);
    auto* addressLabel = NewPlainLabel(
        QStringLiteral("Falls sich kein Browser geöffnet hat, öffnen Sie diese Adresse selbst:"), this);
    address_ = new QLineEdit(this);
    address_->setReadOnly(true);
    address_->setAccessibleName(QStringLiteral("Anmeldeadresse"));
    addressLabel->setBuddy(address_);
    reopen_ = NewDialogButton(QStringLiteral("Browser &erneut öffnen"), this);
    cancel_ = NewDialogButton(QStringLiteral("&Abbrechen"), this);
    connect(reopen_, &QPushButton::clicked, this, &TSystemBrowserWaiting::OpenBrowser);
    connect(cancel_, &QPushButton::clicked, this, &TSystemBrowserWaiting::Cancelled);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(reopen_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(PanelMargin, PanelMargin, PanelMargin, PanelMargin);
    layout->addWidget(heading_);
    layout->addWidget(explanation_);
    layout->addSpacing(PanelMargin / 2);
    layout->addWidget(addressLabel);
    layout->addWidget(address_);
    layout->addLayout(buttons);
    layout->addStretch(1);
}

// The address to copy is the authorization URI itself: it stays in this user's window and clipboard,
// and keeps working however often it is used.
void TSystemBrowserWaiting::Open(const QString& URL, TStartAddressMaker startAddress) {
    address_->setText(URL);
    address_->setCursorPosition(0);
    startAddress_ = std::move(startAddress);
    OpenBrowser();
}

// A fresh one-time start address each time, so that the state never stands on a command line.
void TSystemBrowserWaiting::OpenBrowser() {
    ShowWaiting();
    const QString start = startAddress_ ? startAddress_() : QString();
    if (start.isEmpty()) {
        ShowBrowserFailed();
        return;
    }
    OpenInDefaultBrowser(QUrl(start, QUrl::StrictMode), this, [this] { ShowBrowserFailed(); });
}

void TSystemBrowserWaiting::ShowWaiting() {
    failed_ = false;
    heading_->setText(QStringLiteral("Die Anmeldung wird im Standardbrowser fortgesetzt."));
    explanation_->setText(QStringLiteral(
        "Melden Sie sich dort an und erteilen Sie die Berechtigungen. Sobald der Browser das "
        "Ergebnis zurückgibt, schließt sich dieses Fenster und ORMA Admin Consent zeigt es an."));
    OfferButton(cancel_);
}

// The address stays for the user to copy into a browser started by hand; the redirect still counts.
void TSystemBrowserWaiting::ShowBrowserFailed() {
    failed_ = true;
    heading_->setText(QStringLiteral("Der Standardbrowser konnte nicht gestartet werden."));
    explanation_->setText(QStringLiteral(
        "Kopieren Sie die Adresse unten, öffnen Sie sie selbst in einem Browser und melden Sie "
        "sich dort an. Sobald der Browser das Ergebnis zurückgibt, schließt sich dieses Fenster."));
    address_->setFocus();
    address_->selectAll();
    reopen_->setDefault(true);
}

} // namespace orma
