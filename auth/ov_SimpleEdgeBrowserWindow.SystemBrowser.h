#pragma once
// Signing in with the system's default browser instead of the embedded web view: security keys,
// passkeys and device-bound sign-in policies work only there. It is handed a one-time start address on
// the listener that leads to the same authorization URI (same state, same listener), so whichever
// browser delivers the redirect, the result is the same.
#include "orma/auth/ov_SimpleEdgeBrowserWindow.Interface.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orma {

// Hands the URI to the desktop's default browser; false when none could be started. The URI ends up
// on the browser's command line, readable by every local user: it must hold no secret.
bool OpenInSystemBrowser(const QString& URL);

// A word-wrapped label that shows its text as it is, never as rich text.
[[nodiscard]] QLabel* NewPlainLabel(const QString& text, QWidget* parent);
// A push button that leaves Enter to the widget that has the focus (the sign-in page needs it).
[[nodiscard]] QPushButton* NewDialogButton(const QString& text, QWidget* parent);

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
// open by hand should no browser have come up, and a way to cancel.
class TSystemBrowserWaiting : public QWidget {
    Q_OBJECT
public:
    explicit TSystemBrowserWaiting(QWidget* parent = nullptr);

    // Shows URL for copying and opens a fresh start address that leads to it in the system browser;
    // "Browser erneut öffnen" opens another fresh one.
    void Open(const QString& URL, TStartAddressMaker startAddress);

    [[nodiscard]] QPushButton* CancelButton() const { return cancel_; }

signals:
    void Cancelled();

private:
    void OpenBrowser();

    TStartAddressMaker startAddress_;
    QLabel* status_;
    QLineEdit* address_;
    QPushButton* reopen_;
    QPushButton* cancel_;
};

} // namespace orma
