#pragma once
// Text carets stop blinking after a while without input, as the desktops' own carets do (Windows
// after 5 s, GNOME after 10 s): a blinking caret wakes the program twice a second for as long as its
// window has the focus, which for a window left open is most of the time. Typing, a click or a focus
// change starts the blinking again.
#include <QObject>
#include <QTimer>
#include <chrono>

namespace orma {

// Stops the carets' blinking after `timeout` without input, for as long as it lives.
class TCaretBlinkTimeout final : public QObject {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{5000};

    // Watches the whole application's input from now on.
    explicit TCaretBlinkTimeout(std::chrono::milliseconds timeout = kDefaultTimeout);
    // Restores the blinking.
    ~TCaretBlinkTimeout() override;
    TCaretBlinkTimeout(const TCaretBlinkTimeout&) = delete;
    TCaretBlinkTimeout& operator=(const TCaretBlinkTimeout&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Blink();

    int flashTime_; // the system's blink period
    QTimer timeout_;
};

} // namespace orma
