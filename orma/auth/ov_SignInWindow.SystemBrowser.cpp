#include "orma/auth/ov_SignInWindow.SystemBrowser.h"

#include "orma/platform/DefaultBrowser.h"

#include <QAccessible>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace orma {
namespace {

constexpr int kPanelMargin = 24;

} // namespace

QFont SmallerPrint(QFont font) {
    if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, font.pixelSize() * 11 / 12));
    else
        font.setPointSizeF(font.pointSizeF() * 11 / 12);
    return font;
}

QLabel* NewPlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* NewFocusableLabel(const QString& text, QWidget* parent) {
    QLabel* label = NewPlainLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFocusPolicy(Qt::ClickFocus);
    return label;
}

QLabel* NewCopyableLabel(const QString& text, QWidget* parent) {
    QLabel* label = NewPlainLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFocusPolicy(Qt::StrongFocus);
    return label;
}

QPushButton* NewDialogButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

void FocusAnnouncing(QWidget* target, const QString& description) {
    target->setAccessibleDescription(description);
    if (target->hasFocus())
        AnnounceIfFocused(target);
    else
        target->setFocus(Qt::OtherFocusReason);
}

void AnnounceIfFocused(QWidget* target) {
    if (!target->hasFocus())
        return;
    QAccessibleEvent focus(target, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

// A default button of a dialog takes Enter wherever the focus is, unless the focused widget uses the key.
void OfferButton(QPushButton* button, const QString& description) {
    button->setDefault(true);
    FocusAnnouncing(button, description);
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
    // The heading takes the focus when the page shows: a screen reader reads it and, as its
    // description, the explanation under it.
    heading_ = NewFocusableLabel(QString(), this);
    QFont headingFont = heading_->font();
    headingFont.setPixelSize(headingFont.pixelSize() > 0 ? headingFont.pixelSize() * 3 / 2 : 18);
    headingFont.setBold(true);
    heading_->setFont(headingFont);
    explanation_ = NewPlainLabel(QString(), this);
    addressLabel_ = NewPlainLabel(QString(), this);
    address_ = new QLineEdit(this);
    address_->setReadOnly(true);
    address_->setAccessibleName(QStringLiteral("Anmeldeadresse"));
    addressLabel_->setBuddy(address_);
    reopen_ = NewDialogButton(QStringLiteral("Browser &erneut öffnen"), this);
    cancel_ = NewDialogButton(QStringLiteral("&Abbrechen"), this);
    connect(reopen_, &QPushButton::clicked, this, &TSystemBrowserWaiting::OpenBrowser);
    connect(cancel_, &QPushButton::clicked, this, &TSystemBrowserWaiting::Cancelled);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(reopen_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
    layout->addWidget(heading_);
    layout->addWidget(explanation_);
    layout->addSpacing(kPanelMargin / 2);
    layout->addWidget(addressLabel_);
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

// No button is the default here, so Enter cancels nothing.
void TSystemBrowserWaiting::ShowWaiting() {
    failed_ = false;
    reopen_->setDefault(false);
    heading_->setText(QStringLiteral("Die Anmeldung wird im Standardbrowser fortgesetzt."));
    explanation_->setText(QStringLiteral(
        "Melden Sie sich dort an und erteilen Sie die Berechtigungen. Sobald der Browser das "
        "Ergebnis zurückgibt, schließt sich dieses Fenster und ORMA Admin Consent zeigt es an."));
    addressLabel_->setText(QStringLiteral("Falls sich kein Browser geöffnet hat, öffnen Sie diese Adresse in "
                                          "einem Browser auf diesem Computer:"));
    FocusAnnouncing(heading_, explanation_->text());
}

// The address stays for the user to copy into a browser started by hand; the redirect still counts,
// but only from this computer, where the listener is. Enter tries the browser again.
void TSystemBrowserWaiting::ShowBrowserFailed() {
    failed_ = true;
    heading_->setText(QStringLiteral("Der Standardbrowser konnte nicht gestartet werden."));
    explanation_->setText(
        QStringLiteral("Kopieren Sie die Adresse unten und öffnen Sie sie in einem Browser auf diesem "
                       "Computer; nur dort erreicht das Ergebnis dieses Programm. Sobald Sie sich angemeldet "
                       "haben, schließt sich dieses Fenster."));
    addressLabel_->setText(QStringLiteral("Anmeldeadresse:"));
    address_->selectAll();
    OfferButton(reopen_, heading_->text() + QLatin1Char(' ') + explanation_->text());
}

} // namespace orma
