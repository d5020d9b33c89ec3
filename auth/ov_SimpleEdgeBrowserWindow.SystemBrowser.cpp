#include "orma/auth/ov_SimpleEdgeBrowserWindow.SystemBrowser.h"

#include <QDesktopServices>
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

bool OpenInSystemBrowser(const QString& URL) {
    return QDesktopServices::openUrl(QUrl(URL, QUrl::StrictMode));
}

QLabel* NewPlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel's default, Qt::AutoText, would render a text that looks like HTML as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QPushButton* NewDialogButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Inside a QDialog a push button is auto-default unless told otherwise.
    button->setAutoDefault(false);
    return button;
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
    auto* heading = NewPlainLabel(QStringLiteral("Die Anmeldung wird im Standardbrowser fortgesetzt."), this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(headingFont.pixelSize() > 0 ? headingFont.pixelSize() * 3 / 2 : 18);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    auto* explanation = NewPlainLabel(
        QStringLiteral(
            "Melden Sie sich dort an und erteilen Sie die Berechtigungen. Sobald der Browser das "
            "Ergebnis zurückgibt, schließt sich dieses Fenster und ORMA Admin Consent zeigt es an."),
        this);
    status_ = NewPlainLabel(QString(), this);
    status_->hide();
    auto* addressLabel = NewPlainLabel(
        QStringLiteral("Falls sich kein Browser geöffnet hat, öffnen Sie diese Adresse selbst:"), this);
    address_ = new QLineEdit(this);
    address_->setReadOnly(true);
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
    layout->addWidget(heading);
    layout->addWidget(explanation);
    layout->addWidget(status_);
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
    // setText leaves the cursor at the end, where a long address would show only its tail.
    address_->setCursorPosition(0);
    // Must be stored before OpenBrowser, which calls it, and is kept for later clicks on the
    // reopen button.
    startAddress_ = std::move(startAddress);
    OpenBrowser();
}

void TSystemBrowserWaiting::OpenBrowser() {
    const QString start = startAddress_ ? startAddress_() : QString();
    const bool opened = !start.isEmpty() && OpenInSystemBrowser(start);
    status_->setText(opened ? QString()
                            : QStringLiteral("Der Standardbrowser konnte nicht gestartet werden."));
    status_->setVisible(!opened);
    cancel_->setFocus();
}

} // namespace orma
