#pragma once
// The suite's one way to wait: for a condition, with a bound, never for a fixed time.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>
#include <chrono>
#include <utility>
#include <thread>

namespace orma::test {

// Waits until condition() holds or bound has passed, and says whether it held. On the application's
// thread the events are processed meanwhile, deferred deletions included (as QTest::qWaitFor does),
// so that queued hand-overs, timers and repaints run; on any other thread it looks again every
// millisecond.
template <typename Condition>
[[nodiscard]] bool WaitFor(Condition&& condition, std::chrono::milliseconds bound) {
    const QDeadlineTimer deadline(bound);
    const QCoreApplication* app = QCoreApplication::instance();
    const bool eventLoop = app && QThread::currentThread() == app->thread();
    for (;;) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        if (eventLoop) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(deadline.remainingTime()));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

template <typename Condition>
[[nodiscard]] bool WaitFor(Condition&& condition, int boundMilliseconds) {
    return WaitFor(std::forward<Condition>(condition), std::chrono::milliseconds(boundMilliseconds));
}

} // namespace orma::test
