#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace orma {

// Hands steps from any thread to the thread this object lives on, each run in its own turn of that
// thread's event loop, in the order posted. Steps still queued when this object is destroyed are
// dropped. The steps themselves pass through a standard mutex rather than inside Qt's queued call, so
// that the hand-over is as visible to a thread checker as it is real.
class TThreadHandOver : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Never waits for the receiving thread.
    void Post(std::function<void()> step);

private:
    Q_INVOKABLE void RunNext();

    std::mutex lock_;
    std::deque<std::function<void()>> fSteps;
};

} // namespace orma
