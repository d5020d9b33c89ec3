#pragma once
// The page stack both sign-in windows show: their own first page (the web view, or the offer where
// there is none) holding the offer of the system browser, and the page that waits while the sign-in
// goes on there.
#include "orma/auth/ov_SignInWindow.Interface.h"

#include <QStackedWidget>

namespace orma {

class TSystemBrowserChoice;
class TSystemBrowserWaiting;

class TSignInPageStack : public QStackedWidget {
    Q_OBJECT
public:
    // first holds choice; both become the stack's.
    TSignInPageStack(QWidget* first, TSystemBrowserChoice* choice, QWidget* parent);

    // Shows the first page for URL; the system browser can be chosen only when there is a URL, and is
    // handed a start address from startAddress that leads to it.
    void Show(const QString& URL, TStartAddressMaker startAddress);
    // The same URI in the system browser, through a start address; the stack then waits for the redirect.
    void ContinueInSystemBrowser();
    // The redirect has arrived: a short note instead of the sign-in, while the result is reported.
    void ShowEnded();

signals:
    // The system browser was chosen; emitted before the waiting page shows.
    void SystemBrowserChosen();
    void Cancelled();

private:
    QWidget* first_;
    TSystemBrowserChoice* choice_;
    TSystemBrowserWaiting* waiting_;
    QWidget* ended_;
    QString url_;
    TStartAddressMaker startAddress_;
};

} // namespace orma
