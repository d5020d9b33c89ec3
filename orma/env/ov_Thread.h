#pragma once
// The base of the program's own worker threads: a native thread with Execute, Terminate, priority,
// free-on-terminate and a blocking hand-over to the GUI thread, plus a display name and entry in the
// process-wide registry of live thread objects.
//
// A descendant passes its class name to the base and overrides Execute; it is made through the
// two-phase factory, so that it is registered and named before its own constructor runs and starts
// running only after the whole construction:
//
//     class TTickThread : public Tov_Thread {
//     protected:
//         TTickThread() : Tov_Thread(u"TTickThread"_s) { SetThreadName(u"Ticks"_s); }
//         void Execute() override {
//             while (!Terminated() && Synchronize([this] { Tick(); }))
//                 std::this_thread::sleep_for(10ms);
//         }
//         friend class Tov_Thread;
//     };
//     TThreadPtr<TTickThread> t(Tov_Thread::Create<TTickThread>(false));   // Free()d when t goes
//
// An owned thread ends with Free() (TThreadPtr does that): it is terminated and waited for while the
// descendant is still whole, then deleted. A free-on-terminate thread is never freed by others; its
// owner's end block, on the GUI thread: CancelSynchronize(), Terminate(), then EndHandle().Wait() on
// a handle taken before.
#include "orma/platform/NativeThread.h"
#include "orma/platform/StartupSequence.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace orma {

class Tov_Thread;
// Frees a thread object the way it must go (Free()), for TThreadPtr.
struct TFreeThread {
    void operator()(Tov_Thread* thread) const;
};
// An owned thread, Free()d with its owner.
template <class T> using TThreadPtr = std::unique_ptr<T, TFreeThread>;

// The locked list of live thread objects: every access takes its one lock.
class TThreadRegistry {
public:
    [[nodiscard]] int Count() const;
    [[nodiscard]] bool Contains(const Tov_Thread* thread) const;
    [[nodiscard]] std::vector<Tov_Thread*> Threads() const; // a copy taken under the lock

private:
    friend class Tov_Thread;
    friend void FinalizeThreadRegistry();
    std::vector<Tov_Thread*> threads_;
};

// The registry; null before the module's start and after its end.
[[nodiscard]] TThreadRegistry* ThreadRegistry();

// The base of the program's threads: a named native thread with a terminate flag and a blocking
// hand-over to the GUI thread (Synchronize), listed in ThreadRegistry while it lives.
class Tov_Thread {
    struct TState;

public:
    // Remains valid after a free-on-terminate thread has freed itself.
    class TEndHandle {
    public:
        // Waits until Execute has returned and, for a free-on-terminate thread, the object is gone.
        // On the GUI thread it runs the thread's hand-overs meanwhile, so the two cannot deadlock.
        void Wait() const;
        [[nodiscard]] bool Ended() const;

    private:
        friend class Tov_Thread;
        explicit TEndHandle(std::shared_ptr<TState> state) : fState(std::move(state)) {}
        std::shared_ptr<TState> fState;
    };

    // Constructs T(args...) and, unless createSuspended, starts it. The caller owns the result (end
    // it with Free(), or keep it in a TThreadPtr) unless FreeOnTerminate is set: then the thread
    // deletes itself on its own thread when Execute returns.
    template <class T, class... Args> [[nodiscard]] static T* Create(bool createSuspended, Args&&... args) {
        TThreadPtr<T> thread(new T(std::forward<Args>(args)...));
        if (!createSuspended)
            thread->Start();
        return thread.release();
    }

    // Terminates a running thread, waits for it to leave (serving its hand-overs when called on the
    // GUI thread) and deletes the object. Never call it for a thread that frees itself.
    void Free();
    Tov_Thread(const Tov_Thread&) = delete;
    Tov_Thread& operator=(const Tov_Thread&) = delete;

    // Starts a thread created suspended; raises std::logic_error when it was started before.
    void Start();
    // Sets the terminate flag, then calls TerminatedSet on the calling thread.
    void Terminate();
    [[nodiscard]] bool Terminated() const;
    // Waits until Execute has returned (not for a free-on-terminate thread: use EndHandle()).
    void WaitFor();
    [[nodiscard]] TEndHandle EndHandle() const;
    // The exception that ended Execute, if any.
    [[nodiscard]] std::exception_ptr FatalException() const;

    [[nodiscard]] QString ThreadName() const;
    // Takes effect for the native thread at start, or at once when called on the thread itself.
    void SetThreadName(const QString& value);
    [[nodiscard]] TThreadPriority Priority() const;
    // Applies the level to the running thread, or at its start; a level the system refuses (a raise
    // without the privilege) leaves the native thread as it was.
    void SetPriority(TThreadPriority value);
    [[nodiscard]] bool FreeOnTerminate() const;
    // Set it before Execute returns (usually in the constructor).
    void SetFreeOnTerminate(bool value);

    // Runs work on the GUI thread and waits for it; on the GUI thread itself it runs it directly.
    // An exception from work is raised again here. Returns false without running work when the
    // hand-over was cancelled (also every later one of this thread).
    bool Synchronize(const std::function<void()>& work);
    // Makes a waiting Synchronize of this thread return false at once, and every later one too.
    void CancelSynchronize();

protected:
    // Only through Free() or free-on-terminate: a running thread must stop before the descendant's
    // part of the object goes.
    virtual ~Tov_Thread();
    // className: the descendant's class name; the default thread name is it without its first
    // letter (at most 2000 characters). The object is registered before the descendant's
    // constructor runs.
    explicit Tov_Thread(const QString& className);
    virtual void Execute() = 0;
    // Called by Terminate after the flag is set, on the terminating thread: a descendant that sleeps
    // on a condition of its own wakes itself here (so it must be ended by Free or its own end block,
    // not by the base destructor, which no longer reaches the override).
    virtual void TerminatedSet() {}

private:
    void Run();
    [[nodiscard]] bool IsOwnThread() const;

    std::shared_ptr<TState> fState;
    std::thread fThread;
};

// Module start-up: the empty registry. Module end: the variable is emptied, then the list freed;
// threads destroyed afterwards skip the removal.
void InitializeThreadRegistry();
void FinalizeThreadRegistry();
// The module's start-up and end steps, for StartModulesOnFirstUse and the program's sequence.
[[nodiscard]] std::vector<TModuleStep> ThreadModules();

} // namespace orma
