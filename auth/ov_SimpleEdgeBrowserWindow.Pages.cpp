#include "orma/auth/ov_SimpleEdgeBrowserWindow.Pages.h"

#include "orma/auth/ov_SimpleEdgeBrowserWindow.SystemBrowser.h"

namespace orma {

TSignInPages::TSignInPages(QWidget* first, TSystemBrowserChoice* choice, QWidget* parent)
    : QStackedWidget(parent), first_(first), choice_(choice), waiting_(new TSystemBrowserWaiting(this)) {
    addWidget(first_);
    addWidget(waiting_);
    connect(choice_, &TSystemBrowserChoice::Chosen, this, &TSignInPages::ContinueInSystemBrowser);
    connect(waiting_, &TSystemBrowserWaiting::Cancelled, this, &TSignInPages::Cancelled);
}

void TSignInPages::Show(const QString& URL, TStartAddressMaker startAddress) {
    url_ = URL;
    startAddress_ = std::move(startAddress);
    // Brings a reused stack back from the waiting page or the closing note.
    setCurrentWidget(first_);
    // An address of blanks only counts as none.
    choice_->setEnabled(!URL.trimmed().isEmpty());
}

void TSignInPages::ContinueInSystemBrowser() {
    emit SystemBrowserChosen();
    setCurrentWidget(waiting_);
    // The maker is passed on but kept, so that the choice can be made again after the same Show.
    waiting_->Open(url_, startAddress_);
}

} // namespace orma
