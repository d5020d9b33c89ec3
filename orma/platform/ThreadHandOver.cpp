#include "orma/platform/ThreadHandOver.h"

#include <utility>

namespace orma {

void TThreadHandOver::Post(std::function<void()> step) {
    {
        const std::lock_guard lock(lock_);
        fSteps.push_back(std::move(step));
    }
    // One queued call per step keeps each step in its own turn, as a queued functor would be; the call
    // is made by name so that no object built on this thread is read on the other.
    QMetaObject::invokeMethod(this, "RunNext", Qt::QueuedConnection);
}

void TThreadHandOver::RunNext() {
    std::function<void()> step;
    {
        const std::lock_guard lock(lock_);
        if (fSteps.empty())
            return;
        step = std::move(fSteps.front());
        fSteps.pop_front();
    }
    step();
}

} // namespace orma
