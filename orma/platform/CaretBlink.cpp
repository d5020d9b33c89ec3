#include "orma/platform/CaretBlink.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace orma {

TCaretBlinkTimeout::TCaretBlinkTimeout(std::chrono::milliseconds timeout)
    : fFlashTime(QGuiApplication::styleHints()->cursorFlashTime()) {
    fTimeout.setSingleShot(true);
    fTimeout.setInterval(timeout);
    // A flash time of 0 is a steady caret; the line edits follow the change at once.
    connect(&fTimeout, &QTimer::timeout, this, [] { QGuiApplication::styleHints()->setCursorFlashTime(0); });
    QCoreApplication::instance()->installEventFilter(this);
    fTimeout.start();
}

TCaretBlinkTimeout::~TCaretBlinkTimeout() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    QGuiApplication::styleHints()->setCursorFlashTime(fFlashTime);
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
    QGuiApplication::styleHints()->setCursorFlashTime(fFlashTime);
    fTimeout.start();
}

} // namespace orma
