#pragma once
// What the sign-in windows share: the modal tool window, its caption, its outer size and its place
// over the program's main window, inside the available area of that window's screen, each set once
// so that a window the user moved or resized keeps its place when it is shown again.
#include "orma/auth/ov_SignInWindow.Interface.h"

#include <QDialog>
#include <QMargins>
#include <QSize>

namespace orma {

// The program's main window: the active window, or the first visible one that is no dialog.
[[nodiscard]] QWidget* ProgramMainWindow();
// The main window's title, or the application's display name when there is none.
[[nodiscard]] QString ProgramWindowTitle();
// Raises window and asks for the focus; where the window manager keeps the focus with another
// program, the task bar asks for attention instead.
void BringToFront(QWidget* window);

class TSignInWindow : public QDialog, public IBrowserWindow {
    Q_OBJECT
public:
    TSignInWindow();

    // Ends a running Navigate with the OK result.
    void CloseBrowser() override;
    // An empty caption gives a title made from the program's window title, so that the window is
    // neither untitled nor named like the main window.
    void SetCaption(const QString& caption) override;
    void SetOuterSize(int width, int height) override;
    void SetStartAddressMaker(TStartAddressMaker maker) override { startAddressMaker_ = std::move(maker); }

protected:
    [[nodiscard]] const TStartAddressMaker& StartAddressMaker() const { return startAddressMaker_; }

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Place();

    TStartAddressMaker startAddressMaker_;
    QSize outerSize_;
    QMargins fittedFrame_;
    bool placed_ = false;  // placed by its first show; later shows leave size and place alone
    bool placing_ = false; // during the first show, until the frame is known
};

} // namespace orma
