#include "orma/auth/ov_SignInWindow.PageStack.h"

#include "orma/auth/ov_SignInWindow.SystemBrowser.h"
#include "orma/auth/ov_SignInWindow.h"

#include <QLabel>

namespace orma {
namespace {

// It takes the focus when shown, so that a screen reader says it.
QWidget* NewEndedNote(QWidget* parent) {
    QLabel* note = NewFocusableLabel(QStringLiteral("Die Anmeldung ist beendet."), parent);
    note->setAlignment(Qt::AlignCenter);
    return note;
}

} // namespace

TSignInPageStack::TSignInPageStack(QWidget* first, TSystemBrowserChoice* choice, QWidget* parent)
    : QStackedWidget(parent), first_(first), choice_(choice), waiting_(new TSystemBrowserWaiting(this)),
      ended_(NewEndedNote(this)) {
    addWidget(first_);
    addWidget(waiting_);
    addWidget(ended_);
    connect(choice_, &TSystemBrowserChoice::Chosen, this, &TSignInPageStack::ContinueInSystemBrowser);
    connect(waiting_, &TSystemBrowserWaiting::Cancelled, this, &TSignInPageStack::Cancelled);
}

void TSignInPageStack::Show(const QString& URL, TStartAddressMaker startAddress) {
    url_ = URL;
    startAddress_ = std::move(startAddress);
    setCurrentWidget(first_);
    choice_->setEnabled(!URL.trimmed().isEmpty());
}

void TSignInPageStack::ShowEnded() {
    const bool answeredThroughTheSystemBrowser = currentWidget() == waiting_;
    setCurrentWidget(ended_);
    FocusAnnouncing(ended_, QString());
    // The user is looking at the browser, whose page says that the program shows the result.
    if (answeredThroughTheSystemBrowser)
        BringToFront(window());
}

void TSignInPageStack::ContinueInSystemBrowser() {
    emit SystemBrowserChosen();
    setCurrentWidget(waiting_);
    waiting_->Open(url_, startAddress_);
}

} // namespace orma
