#pragma once
// Signing in with the system's default browser instead of the embedded web view: security keys,
// passkeys and device-bound sign-in policies work only there. It is handed a one-time start address on
// the listener that leads to the same authorization URI (same state, same listener), so whichever
// browser delivers the redirect, the result is the same.
#include "orma/auth/ov_SignInWindow.Interface.h"

#include <QFont>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orma {

// The same print, smaller: for technical details under a German text. In the text colour itself, as
// a paler one would fall below a readable contrast.
[[nodiscard]] QFont SmallerPrint(QFont font);
// A word-wrapped label that shows its text as it is, never as rich text.
[[nodiscard]] QLabel* NewPlainLabel(const QString& text, QWidget* parent);
// A label that can take the focus (given by the program or a click, not by the Tab key), so that a
// screen reader reads it then; the mouse selects its text.
[[nodiscard]] QLabel* NewFocusableLabel(const QString& text, QWidget* parent);
// A label that is a stop of the Tab key and whose text the keyboard selects and copies: for a text
// that is there to be copied, such as details.
[[nodiscard]] QLabel* NewCopyableLabel(const QString& text, QWidget* parent);
// A push button that leaves Enter to the widget that has the focus (the sign-in page needs it).
[[nodiscard]] QPushButton* NewDialogButton(const QString& text, QWidget* parent);
// Gives the focus to target, describing it for screen readers with description (the page's heading
// and explanation, where target does not already say them): a screen reader reads a control's name
// and description when it takes the focus. Said again when target already had the focus.
void FocusAnnouncing(QWidget* target, const QString& description);
// Says target again to a screen reader when it has the focus (its name or description changed).
void AnnounceIfFocused(QWidget* target);
// Makes button the one that Enter takes, and gives it the focus, described as above.
void OfferButton(QPushButton* button, const QString& description = {});

// The offer: a button "Im Standardbrowser anmelden" (Alt+S) and a line saying why one would.
class TSystemBrowserChoice : public QWidget {
    Q_OBJECT
public:
    explicit TSystemBrowserChoice(QWidget* parent = nullptr);

    [[nodiscard]] QPushButton* Button() const { return button_; }

signals:
    void Chosen();

private:
    QPushButton* button_;
};

// What a window shows while the sign-in goes on in the system browser: that it does, the address to
// open by hand on this computer should no browser have come up, and a way to cancel. When no browser
// could be started, it says so at once and offers the address to copy. Enter cancels nothing here: a
// press out of habit must not end a sign-in that goes on elsewhere.
class TSystemBrowserWaiting : public QWidget {
    Q_OBJECT
public:
    explicit TSystemBrowserWaiting(QWidget* parent = nullptr);

    // Shows URL for copying and opens a fresh start address that leads to it in the system browser;
    // "Browser erneut öffnen" opens another fresh one. Shows at once when no browser could be started.
    void Open(const QString& URL, TStartAddressMaker startAddress);
    [[nodiscard]] bool BrowserFailed() const { return failed_; }

    [[nodiscard]] QPushButton* CancelButton() const { return cancel_; }

signals:
    void Cancelled();

private:
    void OpenBrowser();
    void ShowWaiting();
    void ShowBrowserFailed();

    TStartAddressMaker startAddress_;
    bool failed_ = false;
    QLabel* heading_;
    QLabel* explanation_;
    QLabel* addressLabel_;
    QLineEdit* address_;
    QPushButton* reopen_;
    QPushButton* cancel_;
};

} // namespace orma
