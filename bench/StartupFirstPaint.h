#pragma once
// What the start-up benchmarks do at a window's first paint: end the event loop, so that the whole
// process's run time is its start-up to the first painted window (plus the same orderly shutdown); or,
// with the argument --stay, keep running and print "ready" once the process has settled (the bench
// scripts then measure its memory or its idle cost, and end it).
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <functional>

namespace orma::bench {

// Any widget of the window counts: a window covered by opaque children gets no paint of its own.
class TFirstPaintWatch final : public QObject {
public:
    // `settled` tells whether the process has settled after the first paint (polled every 10 ms).
    TFirstPaintWatch(
        QWidget* window, int argc, char** argv, std::function<bool()> settled = [] { return true; })
        : QObject(window), window_(window), stay_(argc > 1 && std::strcmp(argv[1], "--stay") == 0),
          settled_(std::move(settled)) {
        QCoreApplication::instance()->installEventFilter(this);
        poll_.setInterval(10);
        connect(&poll_, &QTimer::timeout, this, [this] {
            if (!settled_())
                return;
            poll_.stop();
            std::puts("ready");
            std::fflush(stdout);
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_ && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            painted_ = true;
            // Queued, so that this paint completes and reaches the screen first.
            if (stay_)
                QTimer::singleShot(0, &poll_, qOverload<>(&QTimer::start));
            else
                QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
    bool stay_;
    std::function<bool()> settled_;
    QTimer poll_;
    bool painted_ = false;
};

} // namespace orma::bench
