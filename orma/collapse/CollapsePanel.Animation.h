#pragma once
// The collapse panels' animation engine: one background thread hands a tick to the GUI thread about
// every 10 ms while an animation runs, and each tick moves every running panel's height one step.
#include "orma/env/ov_Thread.h"

#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace orma {

class TCollapsePanel;
class TTriggerThread;

class TTriggerObject;
// (the ending animation, its direction flag: True when the panel was being collapsed)
using TTriggerReadyEvent = std::function<void(TTriggerObject* sender, bool direction)>;

// The height of an animation after step istep of steps, along the ease-out curve sqrt(sin(t * pi/2)),
// never beyond the target.
[[nodiscard]] int TriggerStepValue(int valueFrom, int valueTo, int istep, int steps);
// The expand progress after step istep of steps: sin(p * pi/2), p running backwards for a collapse.
[[nodiscard]] double TriggerProgress(int istep, int steps, bool collapsing);
// How long the tick loop sleeps: the rest of the interval since the last tick, at least 10 ms. The
// millisecond counter is 32 bits wide, so the elapsed time is an unsigned difference that survives
// the counter's wrap.
[[nodiscard]] uint32_t TriggerSleepTime(uint32_t now, uint32_t last, int interval);

// One running animation of one panel. It lives in the animation list from its start until it ends
// (target reached, superseded, or its panel destroyed); ending fires ReadyProc and frees it.
class TTriggerObject {
public:
    TTriggerObject(const TTriggerObject&) = delete;
    TTriggerObject& operator=(const TTriggerObject&) = delete;

    // Starts an animation of control from height v1 to v2 in st steps (limited to 0..50), ending a
    // running animation of the same panel first. Only while TriggerThread exists; the animation list
    // owns the object.
    static TTriggerObject* Create(TCollapsePanel* control, int v1, int v2, int st, bool expand);
    // Ends every running animation of control at once; each fires its ReadyProc.
    static void RemoveOngoingProcess(const QWidget* control);

    // One step; called by the tick only.
    void DoTrigger(TTriggerThread* sender);

    [[nodiscard]] const TTriggerReadyEvent& ReadyProc() const { return fReadyProc; }
    void SetReadyProc(TTriggerReadyEvent value) { fReadyProc = std::move(value); }
    // Defined with the panel complete: this header knows the panel only by name.
    [[nodiscard]] TCollapsePanel* Control() const;
    [[nodiscard]] int Steps() const { return fSteps; }
    [[nodiscard]] int Step() const { return fStep; }
    [[nodiscard]] int ValueTo() const { return fValueTo; }
    // True once the animation has reached its target; an animation ended before (superseded by a new
    // one of its panel, or its panel destroyed) is not finished when its ReadyProc runs.
    [[nodiscard]] bool Finished() const { return fFinished; }

private:
    friend class TTriggerThread;
    TTriggerObject(TCollapsePanel* control, int v1, int v2, int st, bool expand);
    ~TTriggerObject() = default;

    // Leaves the list, fires ReadyProc (errors ignored) and frees the object.
    void End();

    bool fExpand;
    QPointer<TCollapsePanel> fControl;
    int fValueFrom;
    int fValueTo;
    int fSteps;
    int fIstep = 0;
    int fStep;
    bool fFinished = false;
    TTriggerReadyEvent fReadyProc;
};

// The animation thread: while an animation is listed, it hands one tick to the GUI thread about every
// 10 ms and waits for it; while none is, it sleeps until one is appended, so an idle program is not
// woken at all.
class TTriggerThread : public Tov_Thread {
public:
    // How the loop waits between two ticks; null is the system's sleep. Tests put in their own to
    // see and pace the waits.
    using TTickSleep = void (*)(uint32_t milliseconds);

    ~TTriggerThread() override;

    // The tick, on the GUI thread: one step of every running animation, the newest first.
    void DoTriggers();

    // Cancels a tick handed over but not yet run, stops the loop and waits for it to leave (at most
    // one sleep). Animations still in the list are freed without firing their ReadyProc.
    void Shutdown();

    // The running animations, oldest first (a copy).
    [[nodiscard]] std::vector<TTriggerObject*> Triggers() const;

    // True while the loop sleeps because no animation is listed.
    [[nodiscard]] bool Idle() const;
    void SetTickSleep(TTickSleep sleep);

protected:
    TTriggerThread();
    void Execute() override;
    void TerminatedSet() override;
    friend class Tov_Thread;

private:
    friend class TTriggerObject;
    void Append(TTriggerObject* trigger);
    void Remove(TTriggerObject* trigger);
    // Sleeps while no animation is listed; false once the thread is told to terminate.
    bool WaitForAnimation();

    mutable std::recursive_mutex fLock;  // re-entrant: a step's ready handler may start a new animation
    std::condition_variable_any fListed; // with fLock: an append or the end wakes the idle loop
    std::vector<TTriggerObject*> fTriggerList;
    bool fIdle = false;
    std::atomic<TTickSleep> fTickSleep{nullptr};
    int fInterval = 15;
};

[[nodiscard]] TTriggerThread* TriggerThread();
// Panels animate only while both switches are on.
extern bool CollapseAnimationEnabled;
extern bool CollapseAnimationAllowed;

} // namespace orma
