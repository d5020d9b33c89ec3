#pragma once
// The system's default browser for the end-to-end tests. On Linux, QDesktopServices::openUrl starts
// xdg-open (or, where xdg-open is missing, what $DEFAULT_BROWSER or $BROWSER names); xdg-open, when it
// detects no desktop environment and finds no handler registered for http, starts $BROWSER with the
// address. So $BROWSER names the stand-in script, and the desktop variables and the folders where
// handlers are registered are cleared or pointed at empty folders.
#include <QString>
#include <QStringList>
#include <optional>

namespace orma::test {

class TStandInBrowser {
public:
    // Sets the environment; must come before the process's first openUrl, which Qt remembers. What the
    // stand-in notes goes to folder (by default the test's own).
    explicit TStandInBrowser(const QString& folder = {});

    // The simulator's button the stand-in presses: "accept" or "cancel".
    void SetDecision(const char* button);
    // The last page the stand-in received, once it has one (waits for it within a bound).
    [[nodiscard]] std::optional<QString> ReceivedPage() const;
    // The addresses the stand-in was started with, in order.
    [[nodiscard]] QStringList Addresses() const;
    // The command lines of the stand-in and of its parent, as any local user could read them.
    [[nodiscard]] QString CommandLines() const;
    // The descriptors the stand-in inherited that were not close-on-exec, in order.
    [[nodiscard]] QStringList InheritedDescriptors() const;
    // With the decision "hold": the stand-in's process ID once it runs (waits for it within a bound),
    // and letting it end.
    [[nodiscard]] std::optional<long long> HoldingProcess() const;
    void Release() const;
    // Forgets the received page, the addresses and the command lines.
    void ForgetReceivedPage();
    // Starts the stand-in on address as the desktop would, with the decision set now (a user who goes
    // back to the browser's tab later); returns at once.
    void Open(const QString& address) const;

private:
    QString pageFile_;
};

} // namespace orma::test
