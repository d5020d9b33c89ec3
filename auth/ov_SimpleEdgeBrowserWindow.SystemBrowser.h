#pragma once
// Signing in with the system's default browser instead of the embedded web view: security keys,
// passkeys and device-bound sign-in policies work only there. The same authorization URI (same state,
// same listener) is opened, so whichever browser delivers the redirect, the result is the same.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orma {

// A word-wrapped label that shows its text as it is, never as rich text.
[[nodiscard]] QLabel* NewPlainLabel(const QString& text, QWidget* parent);
// A push button that leaves Enter to the widget that has the focus (the sign-in page needs it).
[[nodiscard]] QPushButton* NewDialogButton(const QString& text, QWidget* parent);
// Makes button the one that Enter takes, and gives it the focus.
void OfferButton(QPushButton* button);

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
// open by hand should no browser have come up, and a way to cancel. When no browser could be started,
// it says so at once and offers the address to copy.
class TSystemBrowserWaiting : public QWidget {
    Q_OBJECT
public:
    explicit TSystemBrowserWaiting(QWidget* parent = nullptr);

    // Opens URL in the system browser and shows how that went.
    void Open(const QString& URL);
    [[nodiscard]] bool BrowserFailed() const { return failed_; }

    [[nodiscard]] QPushButton* CancelButton() const { return cancel_; }

signals:
    void Cancelled();

private:
    void ShowWaiting();
    void ShowBrowserFailed();

    bool failed_ = false;
    QLabel* heading_;
    QLabel* explanation_;
    QLineEdit* address_;
    QPushButton* reopen_;
    QPushButton* cancel_;
};

} // namespace orma
