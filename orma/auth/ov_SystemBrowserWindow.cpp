/*
 * Gives the user a way to sign in when the browser window cannot be made. The factory tries the
 * plugin first; a std::exception from loading it or from making its window becomes the reason
 * shown by the window returned instead. That window holds a page stack with the offer as its first
 * page. Navigate shows the offer and blocks in exec() until CloseBrowser accepts the dialog or a
 * cancel rejects it; SignInEnded changes the page and leaves the dialog open.
 */
#include "orma/auth/ov_SystemBrowserWindow.h"

#include "orma/auth/ov_SignInWindow.PageStack.h"
#include "orma/auth/ov_SignInWindow.SystemBrowser.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

namespace orma {
namespace {

constexpr int kOfferMargin = 24;

} // namespace

TSystemBrowserWindow::TSystemBrowserWindow(const TErrorReport& reason) {
    auto* offer = new QWidget(this);
    auto* heading = NewPlainLabel(
        QStringLiteral("Das Anmeldefenster kann auf diesem System nicht geöffnet werden."), offer);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    auto* why = NewCopyableLabel(QStringLiteral("Grund: ") + reason.text, offer);
    auto* details = NewCopyableLabel(QStringLiteral("Details: ") + reason.details, offer);
    details->setFont(SmallerPrint(details->font()));
    // A hidden label takes no room in the layout, so the height computed below leaves it out.
    details->setVisible(!reason.details.isEmpty());
    auto* instead =
        NewPlainLabel(QStringLiteral("Sie können sich stattdessen im Standardbrowser anmelden."), offer);
    // The details stay out of the spoken description; they are a Tab stop of their own.
    offerDescription_ = heading->text() + QLatin1Char(' ') + why->text() + QLatin1Char(' ') + instead->text();
    choice_ = new TSystemBrowserChoice(offer);
    auto* cancel = NewDialogButton(QStringLiteral("&Abbrechen"), offer);
    auto* offerLayout = new QVBoxLayout(offer);
    offerLayout->setContentsMargins(kOfferMargin, kOfferMargin, kOfferMargin, kOfferMargin);
    offerLayout->addWidget(heading);
    offerLayout->addWidget(why);
    offerLayout->addWidget(details);
    offerLayout->addWidget(instead);
    offerLayout->addWidget(choice_);
    offerLayout->addWidget(cancel, 0, Qt::AlignRight);
    offerLayout->addStretch(1);

    pages_ = new TSignInPageStack(offer, choice_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
    // A small dialog: as high as its text needs at the designed width.
    if (const int height = heightForWidth(width()); height > 0)
        resize(width(), height);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(pages_, &TSignInPageStack::Cancelled, this, &QDialog::reject);
}

void TSystemBrowserWindow::Navigate(const QString& URL) {
    // Show comes before OfferButton: it enables or disables the choice for this URL, and a
    // disabled button takes no focus.
    pages_->Show(URL, StartAddressMaker());
    // Enter or Space takes the offer; a screen reader reads why it is made.
    OfferButton(choice_->Button(), offerDescription_);
    exec();
}

void TSystemBrowserWindow::SignInEnded() {
    pages_->ShowEnded();
}

// The base's outerSize_ stays empty, so Place() keeps the size set in the constructor and adds the
// frame.
void TSystemBrowserWindow::SetOuterSize(int, int) {}

TSystemBrowserFallbackFactory::TSystemBrowserFallbackFactory(PluginLoader loadPlugin)
    : loadPlugin_(std::move(loadPlugin)) {}

// Asks the loader on each call and remembers no failure here, so a later call can still get the
// plugin's window.
std::unique_ptr<IBrowserWindow> TSystemBrowserFallbackFactory::CreateBrowserWindow() {
    TErrorReport reason;
    try {
        return loadPlugin_().CreateBrowserWindow();
    } catch (const std::exception& e) {
        reason = TApplication::ReportOf(e);
    }
    return std::make_unique<TSystemBrowserWindow>(reason);
}

void TSystemBrowserFallbackFactory::WarmUp() {
    try {
        loadPlugin_().WarmUp();
    } catch (const std::exception&) {
        // The click meets the failure again and offers the system browser.
    }
}

} // namespace orma
