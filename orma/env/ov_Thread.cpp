/*
 * Runs a descendant's Execute on a native thread and lets it hand work to the GUI thread, while a
 * locked process-wide list tracks the live objects. What must outlast an object sits in a shared
 * TState: Run, the end handles and the queued GUI calls each hold a reference, so they still work
 * after a self-freeing thread has deleted itself. Start launches Run, which calls Execute, keeps
 * its exception and publishes the end. Synchronize parks one request in the state and blocks; the
 * GUI thread takes it from its event loop or from inside TEndHandle::Wait, whichever comes first.
 */
#include "orma/env/ov_Thread.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace orma {
namespace {

// The registry's one lock also guards the variable, so that a thread freeing itself during the
// module's end either finds the list whole or finds it gone.
std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

TThreadRegistry*& RegistryVariable() {
    static TThreadRegistry* registry = nullptr;
    return registry;
}

bool OnGuiThread() {
    // Without an application object no thread counts as the GUI thread, and Wait then serves
    // nothing.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

constexpr int kMaxThreadNameLength = 2000;

} // namespace

struct Tov_Thread::TState {
    struct TSyncRequest {
        std::function<void()> work;
        std::exception_ptr error;
        bool finished = false;
    };

    mutable std::mutex mutex;
    // Signals a new request, its completion, a cancel and the end alike. Waiters look for
    // different ones, so signal with notify_all and recheck the condition after waking.
    std::condition_variable changed;
    std::atomic<bool> terminated{false};
    QString threadName;
    TThreadPriority priority = TThreadPriority::tpNormal;
    TNativeThreadId nativeId = 0;
    bool started = false;
    bool running = false; // nativeId names a live native thread
    bool freeOnTerminate = false;
    bool ended = false;
    std::exception_ptr fatal;
    std::shared_ptr<TSyncRequest> pending;
    bool syncCancelled = false;

    // Runs the pending hand-over if it is still req; on the GUI thread.
    static void Serve(const std::shared_ptr<TState>& state, const std::shared_ptr<TSyncRequest>& req) {
        {
            std::lock_guard lock(state->mutex);
            // The same request can arrive twice, from the queued call and from a GUI thread inside
            // Wait. Emptying the slot under the lock lets the first one run it and sends the
            // second back here.
            if (state->pending != req)
                return;
            state->pending.reset();
        }
        // Runs without the lock: work may call methods such as ThreadName that take this
        // non-recursive mutex.
        try {
            req->work();
        } catch (...) {
            // Carried back to the thread blocked in Synchronize, which raises it there instead of
            // in the GUI event loop.
            req->error = std::current_exception();
        }
        {
            std::lock_guard lock(state->mutex);
            req->finished = true;
        }
        state->changed.notify_all();
    }
};

// --- registry ---

int TThreadRegistry::Count() const {
    std::lock_guard lock(RegistryLock());
    return static_cast<int>(threads_.size());
}

bool TThreadRegistry::Contains(const Tov_Thread* thread) const {
    std::lock_guard lock(RegistryLock());
    return std::find(threads_.begin(), threads_.end(), thread) != threads_.end();
}

std::vector<Tov_Thread*> TThreadRegistry::Threads() const {
    std::lock_guard lock(RegistryLock());
    return threads_;
}

TThreadRegistry* ThreadRegistry() {
    std::lock_guard lock(RegistryLock());
    return RegistryVariable();
}

void InitializeThreadRegistry() {
    auto registry = std::make_unique<TThreadRegistry>();
    std::lock_guard lock(RegistryLock());
    // A repeated call keeps the existing list and its entries; the new one is dropped.
    if (!RegistryVariable())
        RegistryVariable() = registry.release();
}

void FinalizeThreadRegistry() {
    std::unique_ptr<TThreadRegistry> registry;
    {
        std::lock_guard lock(RegistryLock());
        // Frees the list only, once the lock is released; the thread objects in it are left alone.
        registry.reset(RegistryVariable());
        RegistryVariable() = nullptr;
    }
}

std::vector<TModuleStep> ThreadModules() {
    return {{QStringLiteral("ov_Thread"), InitializeThreadRegistry, FinalizeThreadRegistry}};
}

// --- end handle ---

void Tov_Thread::TEndHandle::Wait() const {
    const bool serve = OnGuiThread();
    std::unique_lock lock(fState->mutex);
    // A thread that was never started returns at once, as nothing would set ended for it.
    while (fState->started && !fState->ended) {
        if (serve && fState->pending) {
            // The thread waits for the GUI thread, which waits here: run its hand-over now.
            const auto req = fState->pending;
            lock.unlock();
            TState::Serve(fState, req);
            lock.lock();
            continue;
        }
        fState->changed.wait(lock);
    }
}

bool Tov_Thread::TEndHandle::Ended() const {
    std::lock_guard lock(fState->mutex);
    return fState->ended;
}

// --- thread ---

Tov_Thread::Tov_Thread(const QString& className) : fState(std::make_shared<TState>()) {
    {
        std::lock_guard lock(RegistryLock());
        if (TThreadRegistry* registry = RegistryVariable())
            registry->threads_.push_back(this);
    }
    // "TTickThread" becomes "TickThread"; an empty or one-letter class name gives an empty thread
    // name.
    fState->threadName = className.mid(1, kMaxThreadNameLength);
}

Tov_Thread::~Tov_Thread() {
    {
        std::lock_guard lock(RegistryLock());
        if (TThreadRegistry* registry = RegistryVariable())
            std::erase(registry->threads_, this);
    }
    // Not joinable here means never started or already joined by WaitFor, so there is nothing to
    // stop.
    if (!fThread.joinable())
        return;
    if (IsOwnThread()) {
        // Freed by its own thread when Execute returned: nothing is left to wait for.
        fThread.detach();
        return;
    }
    // Free() has waited already; this is the last guard for a descendant deleted directly.
    Terminate();
    EndHandle().Wait();
    fThread.join();
}

void TFreeThread::operator()(Tov_Thread* thread) const {
    thread->Free();
}

void Tov_Thread::Free() {
    if (fThread.joinable() && !IsOwnThread()) {
        Terminate();
        EndHandle().Wait();
    }
    delete this;
}

void Tov_Thread::Start() {
    // The lock keeps the new thread from running (and perhaps freeing this object) before fThread
    // is assigned.
    std::lock_guard lock(fState->mutex);
    if (fState->started)
        throw std::logic_error("The thread was started before");
    fState->started = true;
    fThread = std::thread(&Tov_Thread::Run, this);
}

void Tov_Thread::Run() {
    // Deleting this further down also drops fState; the local reference keeps the mutex and
    // condition alive for the steps after it.
    const std::shared_ptr<TState> state = fState;
    {
        std::lock_guard lock(state->mutex);
        state->nativeId = CurrentNativeThreadId();
        state->running = true;
        SetCurrentThreadName(state->threadName);
        // running was set under the lock that SetPriority takes, so an earlier level is applied
        // here and a later one by SetPriority itself.
        if (state->priority != TThreadPriority::tpNormal)
            SetNativeThreadPriority(state->nativeId, state->priority);
    }
    std::exception_ptr fatal;
    try {
        Execute();
    } catch (...) {
        // Kept for FatalException; an exception leaving the thread function would end the process
        // through std::terminate.
        fatal = std::current_exception();
    }
    bool freeSelf = false;
    {
        std::lock_guard lock(state->mutex);
        state->running = false;
        state->fatal = fatal;
        // Read once, here: a later SetFreeOnTerminate has no effect. For a self-freeing thread
        // ended stays false until the delete is done, so end-handle waiters do not resume while
        // its destructor runs.
        freeSelf = state->freeOnTerminate;
        state->ended = !freeSelf;
    }
    if (freeSelf) {
        // Done without the lock, since destructors may call methods that take it.
        delete this;
        std::lock_guard lock(state->mutex);
        state->ended = true;
    }
    state->changed.notify_all();
}

bool Tov_Thread::IsOwnThread() const {
    return fThread.get_id() == std::this_thread::get_id();
}

void Tov_Thread::Terminate() {
    // Set before TerminatedSet, so that a thread woken by an override already reads true from
    // Terminated. The flag is atomic and can be polled without the lock.
    fState->terminated = true;
    TerminatedSet();
}

bool Tov_Thread::Terminated() const {
    return fState->terminated;
}

void Tov_Thread::WaitFor() {
    if (FreeOnTerminate())
        throw std::logic_error("A thread that frees itself cannot be waited for; use its end handle");
    if (fThread.joinable() && IsOwnThread())
        throw std::logic_error("A thread cannot wait for itself");
    // Must precede the join: on the GUI thread Wait serves hand-overs, while a bare join would
    // block both threads if Execute sat in Synchronize.
    EndHandle().Wait();
    if (fThread.joinable())
        fThread.join();
}

Tov_Thread::TEndHandle Tov_Thread::EndHandle() const {
    return TEndHandle(fState);
}

std::exception_ptr Tov_Thread::FatalException() const {
    std::lock_guard lock(fState->mutex);
    return fState->fatal;
}

QString Tov_Thread::ThreadName() const {
    std::lock_guard lock(fState->mutex);
    return fState->threadName;
}

void Tov_Thread::SetThreadName(const QString& value) {
    std::lock_guard lock(fState->mutex);
    fState->threadName = value;
    // Called from another thread during the run, this changes only the stored text, not the native
    // name.
    if (fState->running && IsOwnThread())
        SetCurrentThreadName(value);
}

TThreadPriority Tov_Thread::Priority() const {
    std::lock_guard lock(fState->mutex);
    return fState->priority;
}

void Tov_Thread::SetPriority(TThreadPriority value) {
    std::lock_guard lock(fState->mutex);
    if (fState->priority == value)
        return;
    fState->priority = value;
    if (fState->running)
        SetNativeThreadPriority(fState->nativeId, value);
}

bool Tov_Thread::FreeOnTerminate() const {
    std::lock_guard lock(fState->mutex);
    return fState->freeOnTerminate;
}

void Tov_Thread::SetFreeOnTerminate(bool value) {
    std::lock_guard lock(fState->mutex);
    fState->freeOnTerminate = value;
}

bool Tov_Thread::Synchronize(const std::function<void()>& work) {
    if (!QCoreApplication::instance())
        throw std::logic_error("Synchronize needs the application object");
    // Queueing to itself and then waiting would block the GUI thread for good, so work runs in
    // place and its exceptions pass straight through.
    if (OnGuiThread()) {
        work();
        return true;
    }
    auto req = std::make_shared<TState::TSyncRequest>();
    req->work = work;
    {
        std::lock_guard lock(fState->mutex);
        if (fState->syncCancelled)
            return false;
        fState->pending = req;
    }
    fState->changed.notify_all(); // a GUI thread waiting for this thread's end serves it
    // The call holds the state and the request, not this, so it may arrive after the object is
    // gone; a request served or cancelled by then is skipped.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [state = fState, req] { TState::Serve(state, req); },
        Qt::QueuedConnection);
    std::unique_lock lock(fState->mutex);
    fState->changed.wait(lock, [&] { return req->finished || fState->syncCancelled; });
    // finished is tested first, so work that completed counts as done even if a cancel arrived as
    // well.
    if (!req->finished) {
        if (fState->pending == req)
            fState->pending.reset();
        return false;
    }
    if (req->error)
        std::rethrow_exception(req->error);
    return true;
}

void Tov_Thread::CancelSynchronize() {
    {
        std::lock_guard lock(fState->mutex);
        fState->syncCancelled = true;
        fState->pending.reset();
    }
    fState->changed.notify_all();
}

} // namespace orma
