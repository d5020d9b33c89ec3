/*
 * Moves a collapse panel's height to its target in eased steps, timed by a worker thread but
 * applied through Synchronize. Create lists an animation object, which wakes the loop in Execute;
 * each pass sleeps, then has DoTriggers advance the listed objects. An object that reaches its
 * target unlists itself, calls its ready handler and deletes itself, so a pointer to it is good
 * only until then. When an object ends during a pass, the same thread takes fLock again, so that
 * lock has to be recursive.
 */
#include "orma/collapse/CollapsePanel.h"

#include "orma/collapse/CollapsePanel.Detail.h"
#include "orma/platform/Rounding.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace orma {

namespace {

constexpr int kMaxTriggerSteps = 50;
constexpr int kMinTickSleepMs = 10;

using CollapseDetail::IgnoreErrors;

// The system's millisecond counter: 32 bits wide, so it wraps after about 49.7 days.
uint32_t MillisecondCounter() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

} // namespace

bool CollapseAnimationEnabled = true;
bool CollapseAnimationAllowed = true;

// Covers most of the way early: from 0 to 100, step 1 of 4 gives sqrt(sin(22.5°)) = 0.619, so 62,
// and step 4 gives 100. steps must not be 0; DoTrigger handles that case without calling this.
int TriggerStepValue(int valueFrom, int valueTo, int istep, int steps) {
    const long double f =
        std::sqrt(std::sin(static_cast<long double>(istep) / steps * std::numbers::pi_v<long double> / 2));
    const int step = valueFrom + static_cast<int>(RoundHalfEven(f * (valueTo - valueFrom)));
    return valueTo > valueFrom ? std::min(step, valueTo) : std::max(step, valueTo);
}

double TriggerProgress(int istep, int steps, bool collapsing) {
    const double done = static_cast<double>(istep) / steps;
    const double p = collapsing ? 1.0 - done : done;
    return std::sin(p * std::numbers::pi / 2);
}

// With an interval of 40, 15 ms elapsed leave 25 to wait; 60 elapsed give -20, which the signed
// 64-bit difference can hold, and the minimum of 10 is returned.
uint32_t TriggerSleepTime(uint32_t now, uint32_t last, int interval) {
    const uint32_t elapsed = now - last; // unsigned: a wrapped counter still gives the true distance
    const int64_t wait = static_cast<int64_t>(interval) - static_cast<int64_t>(elapsed);
    return static_cast<uint32_t>(std::max<int64_t>(wait, kMinTickSleepMs));
}

TTriggerObject::TTriggerObject(TCollapsePanel* control, int v1, int v2, int st, bool expand)
    : fExpand(expand), fControl(control), fValueFrom(v1), fValueTo(v2),
      fSteps(std::clamp(st, 0, kMaxTriggerSteps)), fStep(v1) {}

TCollapsePanel* TTriggerObject::Control() const {
    return fControl;
}

TTriggerObject* TTriggerObject::Create(TCollapsePanel* control, int v1, int v2, int st, bool expand) {
    TTriggerThread* thread = TriggerThread();
    if (!thread)
        throw std::logic_error("TTriggerObject: es läuft kein Animations-Thread");
    // The panel's earlier animation ends here, ready handler included, before the new one touches
    // the panel; two listed objects would pull its height to different targets.
    if (control)
        RemoveOngoingProcess(control);
    // Owned by the animation list until it ends itself.
    auto* trigger = new TTriggerObject(control, v1, v2, st, expand);
    if (control) {
        control->SetSizeing(true);
        control->SetExpandProgress(static_cast<float>(TriggerProgress(0, 1, expand)));
    }
    thread->Append(trigger);
    return trigger;
}

void TTriggerObject::RemoveOngoingProcess(const QWidget* control) {
    TTriggerThread* thread = TriggerThread();
    if (!thread)
        return;
    std::lock_guard lock(thread->fLock);
    // Backwards, because End erases the entry at i and shifts only those behind it, which have
    // been visited.
    for (int i = static_cast<int>(thread->fTriggerList.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(thread->fTriggerList.size()))
            continue; // a ready handler removed more than its own object
        TTriggerObject* trigger = thread->fTriggerList[static_cast<size_t>(i)];
        if (trigger->fControl == control)
            IgnoreErrors([trigger] { trigger->End(); });
    }
}

// Rounding can reach the target before the last step: from 0 to 10 in 50 steps, step 36 gives
// 9.51, so 10, and the animation ends there. With 0 steps the first tick jumps to the target. The
// object may be gone on return, so the caller must not use it afterwards.
void TTriggerObject::DoTrigger(TTriggerThread*) {
    TCollapsePanel* panel = fControl;
    if (fStep != fValueTo) {
        if (fSteps == 0) {
            fStep = fValueTo;
        } else {
            ++fIstep;
            fStep = TriggerStepValue(fValueFrom, fValueTo, fIstep, fSteps);
        }
        if (panel) {
            if (fStep == fValueTo)
                panel->SetSizeing(false);
            else
                panel->SetExpandProgress(static_cast<float>(TriggerProgress(fIstep, fSteps, fExpand)));
            if (fStep != panel->Height()) {
                panel->SetHeight(fStep);
                if (panel->AutoScrollInView())
                    panel->ScrollInView();
            }
        }
    }
    if (fStep == fValueTo) {
        fFinished = true;
        End();
    }
}

// The order matters: once unlisted, the object cannot be found and ended a second time when its
// handler starts a new animation on the same panel. Deletion comes last because the handler still
// receives the object.
void TTriggerObject::End() {
    if (TTriggerThread* thread = TriggerThread())
        IgnoreErrors([&] { thread->Remove(this); });
    if (fReadyProc)
        IgnoreErrors([this] { fReadyProc(this, fExpand); });
    delete this;
}

TTriggerThread::TTriggerThread() : Tov_Thread(QStringLiteral("TTriggerThread")) {
    SetThreadName(QStringLiteral("CollapseTrigger(TTriggerThread)"));
    SetPriority(TThreadPriority::tpHigher);
}

TTriggerThread::~TTriggerThread() {
    Shutdown();
}

void TTriggerThread::Shutdown() {
    // The GUI thread must not wait for a thread that waits for the GUI thread.
    CancelSynchronize();
    Terminate();
    // The loop has to be over before the objects are deleted, since a running tick would still use
    // them.
    WaitFor();
    std::lock_guard lock(fLock);
    // Abandoned animations: their panels are going away with the subsystem, so nobody is told.
    for (TTriggerObject* trigger : fTriggerList)
        delete trigger;
    fTriggerList.clear();
}

std::vector<TTriggerObject*> TTriggerThread::Triggers() const {
    std::lock_guard lock(fLock);
    return fTriggerList;
}

void TTriggerThread::Append(TTriggerObject* trigger) {
    std::lock_guard lock(fLock);
    fTriggerList.push_back(trigger);
    // The loop waits only while the list is empty, so just the first entry has to wake it.
    if (fTriggerList.size() == 1)
        fListed.notify_one();
}

void TTriggerThread::Remove(TTriggerObject* trigger) {
    std::lock_guard lock(fLock);
    std::erase(fTriggerList, trigger);
}

void TTriggerThread::DoTriggers() {
    IgnoreErrors([this] {
        std::lock_guard lock(fLock);
        for (int i = static_cast<int>(fTriggerList.size()) - 1; i >= 0; --i) {
            if (i >= static_cast<int>(fTriggerList.size()))
                continue; // handlers removed several objects
            TTriggerObject* trigger = fTriggerList[static_cast<size_t>(i)];
            IgnoreErrors([&] { trigger->DoTrigger(this); });
        }
    });
}

bool TTriggerThread::Idle() const {
    std::lock_guard lock(fLock);
    return fIdle;
}

void TTriggerThread::SetTickSleep(TTickSleep sleep) {
    fTickSleep = sleep;
}

// A tick without animations would change nothing, so the loop sleeps instead. The first tick after an
// append still comes within one interval: the wait before it (TriggerSleepTime) is never longer.
bool TTriggerThread::WaitForAnimation() {
    std::unique_lock lock(fLock);
    // If something is already listed, the wait returns without giving up the lock, so Idle does
    // not see this brief true.
    fIdle = true;
    fListed.wait(lock, [this] { return Terminated() || !fTriggerList.empty(); });
    fIdle = false;
    return !Terminated();
}

void TTriggerThread::TerminatedSet() {
    // Taking the lock first: the loop is then either before its check of the flag or waiting.
    { std::lock_guard lock(fLock); }
    fListed.notify_all();
}

void TTriggerThread::Execute() {
    uint32_t last = MillisecondCounter();
    while (WaitForAnimation()) {
        const uint32_t now = MillisecondCounter();
        const uint32_t wait = TriggerSleepTime(now, last, fInterval);
        if (const TTickSleep sleep = fTickSleep)
            sleep(wait);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        // Termination may come during the sleep; checking again here keeps one more tick from
        // being handed over.
        if (Terminated() || !Synchronize([this] { DoTriggers(); }))
            break;
        last = now;
    }
}

} // namespace orma
