#pragma once
// Ends the process's event loop right after a window's first paint, so that the whole process's
// run time is its start-up to the first painted window (plus the same orderly shutdown).
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace orma::bench {

// Any widget of the window counts: a window covered by opaque children gets no paint of its own.
class TQuitAfterFirstPaint final : public QObject {
public:
    explicit TQuitAfterFirstPaint(QWidget* window) : QObject(window), window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !quitting_ && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            quitting_ = true;
            // Queued, so that this paint completes and reaches the screen first.
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
    bool quitting_ = false;
};

} // namespace orma::bench
