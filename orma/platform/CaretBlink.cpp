/*
 * Saves the application's cursor flash time and runs a single-shot timer that sets it to 0 for all
 * carets; an event filter on the application object puts the saved period back and restarts the
 * timer on each key press, mouse press, input method event or focus gain.
 */
#include "orma/platform/CaretBlink.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace orma {

TCaretBlinkTimeout::TCaretBlinkTimeout(std::chrono::milliseconds timeout)
    : flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
    timeout_.setSingleShot(true);
    timeout_.setInterval(timeout);
    // A flash time of 0 is a steady caret; the line edits follow the change at once.
    connect(&timeout_, &QTimer::timeout, this, [] { QGuiApplication::styleHints()->setCursorFlashTime(0); });
    QCoreApplication::instance()->installEventFilter(this);
    timeout_.start();
}

TCaretBlinkTimeout::~TCaretBlinkTimeout() {
    // The application object can be gone by now, and its event filters with it.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

bool TCaretBlinkTimeout::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
        Blink();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TCaretBlinkTimeout::Blink() {
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
    // Starting a running timer begins its interval anew, so only an unbroken pause of the full
    // timeout stops the blinking.
    timeout_.start();
}

} // namespace orma
