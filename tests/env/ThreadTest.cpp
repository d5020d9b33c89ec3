/*
 * Exercises the life of a Tov_Thread from naming and registration through start, termination and
 * freeing, plus the hand-over of work to the GUI thread. Objects mostly come from
 * Tov_Thread::Create, whose first argument chooses a suspended start and whose others go to the
 * constructor. The test bodies run on the GUI thread, so blocking there also holds up the work
 * that Synchronize hands over. Locals captured by a thread's function are declared before its
 * TThreadPtr, so the thread is destroyed first and cannot outlive them.
 */
#include "orma/env/ov_Thread.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <random>
#include <semaphore>
#include <stdexcept>

namespace orma {
namespace {

using namespace std::chrono_literals;

bool OnGuiThread() {
    // Needs a living application object, because its thread is the one compared with.
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs until it is terminated.
class TWaitingThread : public Tov_Thread {
protected:
    TWaitingThread() : Tov_Thread(QStringLiteral("TWaitingThread")) {}
    void Execute() override {
        // Polls the flag, so ending this thread takes no wake-up; the sleep keeps the loop from
        // occupying a core.
        while (!Terminated())
            std::this_thread::sleep_for(1ms);
    }
    // Create belongs to Tov_Thread and needs the friendship to reach the protected constructor.
    friend class Tov_Thread;
};

// Runs a given function as its Execute.
class TWorkThread : public Tov_Thread {
public:
    // Receives the thread itself, so a test can call Terminated or Synchronize without the pointer
    // that Create has yet to return.
    std::function<void(TWorkThread&)> work_;

protected:
    explicit TWorkThread(std::function<void(TWorkThread&)> work)
        : Tov_Thread(QStringLiteral("TWorkThread")), work_(std::move(work)) {}
    void Execute() override { work_(*this); }
    friend class Tov_Thread;
};

// Records what is already set up while the constructor body runs, and later what Execute finds on
// the new thread.
class TNamedThread : public Tov_Thread {
public:
    QString nameInConstructor_;
    bool registeredInConstructor_ = false;
    QString nativeName_;
    // Goes from 0 to 42 at the end of construction, then to 1 in Execute. An early Execute would
    // see 0 and store -1, which the constructor could still overwrite with 42; neither value is
    // the expected 1.
    int ready_ = 0;

protected:
    TNamedThread() : Tov_Thread(QStringLiteral("TNamedThread")) {
        nameInConstructor_ = ThreadName();
        registeredInConstructor_ = ThreadRegistry()->Contains(this);
        // The part before the parenthesis has exactly 15 characters, so the shortened native name
        // ends there.
        SetThreadName(QStringLiteral("CollapseTrigger(TTriggerThread)"));
        // Slow construction: the thread must not run before it is done.
        std::this_thread::sleep_for(20ms);
        ready_ = 42;
    }
    void Execute() override {
        ready_ = ready_ == 42 ? 1 : -1;
#ifdef Q_OS_LINUX
        // The path resolves to whichever thread opens it, so this has to be read inside Execute.
        // The kernel ends the name with a newline, hence the trimming.
        QFile comm(QStringLiteral("/proc/thread-self/comm"));
        if (comm.open(QIODevice::ReadOnly))
            nativeName_ = QString::fromUtf8(comm.readAll()).trimmed();
#endif
    }
    friend class Tov_Thread;
};

// Ends the registry for one test and starts a fresh one afterwards.
struct TRegistryEnded {
    TRegistryEnded() { FinalizeThreadRegistry(); }
    ~TRegistryEnded() { InitializeThreadRegistry(); }
};

TEST(ThreadTest, DefaultNameIsTheClassNameWithoutItsFirstLetter) {
    TThreadPtr<TWaitingThread> t(Tov_Thread::Create<TWaitingThread>(true));
    EXPECT_EQ(t->ThreadName(), "WaitingThread");
    t->SetThreadName(QStringLiteral("Other"));
    EXPECT_EQ(t->ThreadName(), "Other");

    // Dropping the first letter of these 2501 characters leaves 2500, which are then cut to 2000.
    // Cutting first would leave 1999.
    const QString longName = QStringLiteral("T") + QString(2500, u'x');
    struct TLong : Tov_Thread {
        explicit TLong(const QString& name) : Tov_Thread(name) {}
        void Execute() override {}
    } named(longName);
    EXPECT_EQ(named.ThreadName(), QString(2000, u'x'));
}

TEST(ThreadTest, RegisteredAndNamedBeforeTheDescendantAndRunningOnlyAfterIt) {
    TThreadPtr<TNamedThread> t(Tov_Thread::Create<TNamedThread>(false));
    EXPECT_EQ(t->nameInConstructor_, "NamedThread");
    EXPECT_TRUE(t->registeredInConstructor_);
    EXPECT_EQ(t->ThreadName(), "CollapseTrigger(TTriggerThread)");
    // Execute writes ready_ and nativeName_, so they may be read only after this wait; the fields
    // checked above were filled by the constructor.
    t->WaitFor();
    EXPECT_EQ(t->ready_, 1) << "Execute ran before the construction had finished";
#ifdef Q_OS_LINUX
    EXPECT_EQ(t->nativeName_, "CollapseTrigger"); // the system keeps 15 bytes
#endif
}

TEST(ThreadTest, TheRegistryHoldsExactlyTheLiveThreads) {
    ASSERT_NE(ThreadRegistry(), nullptr);
    // Compared with the count at the end instead of zero, so threads listed before this test do
    // not matter.
    const int before = ThreadRegistry()->Count();
    auto churn = [](unsigned seed) {
        std::mt19937 random(seed);
        std::vector<TThreadPtr<Tov_Thread>> threads;
        // Indices 0, 3, 6 and 9 are created suspended, so each creator destroys 4 threads that
        // were never started along with 8 started ones.
        for (int i = 0; i < 12; ++i)
            threads.emplace_back(Tov_Thread::Create<TWaitingThread>(i % 3 == 0));
        for (const auto& t : threads)
            if (!ThreadRegistry()->Contains(t.get()))
                ADD_FAILURE() << "a live thread is missing";
        // The seeds differ between creators, so removals hit the registry in mixed orders and not
        // simply newest first.
        std::shuffle(threads.begin(), threads.end(), random);
        while (!threads.empty()) {
            const Tov_Thread* gone = threads.back().get();
            threads.pop_back();
            if (ThreadRegistry()->Contains(gone))
                ADD_FAILURE() << "a destroyed thread is still listed";
        }
    };
    std::vector<std::thread> creators;
    for (unsigned seed = 1; seed <= 4; ++seed)
        creators.emplace_back(churn, seed);
    for (auto& c : creators)
        c.join();
    EXPECT_EQ(ThreadRegistry()->Count(), before);
}

TEST(ThreadTest, DestroyingARunningThreadTerminatesItAndWaits) {
    std::atomic<bool> sawTerminated = false;
    auto* t = Tov_Thread::Create<TWorkThread>(false, [&](TWorkThread& self) {
        while (!self.Terminated())
            std::this_thread::sleep_for(1ms);
        sawTerminated = true;
    });
    // No Terminate or WaitFor comes before this, so the flag checked next can only be set if Free
    // itself ends the loop and waits for Execute.
    t->Free();
    EXPECT_TRUE(sawTerminated);
}

TEST(ThreadTest, TerminateWakesAThreadSleepingOnItsOwnCondition) {
    // Sleeps until it is terminated, with no time-out: only the hook can wake it.
    struct TSleeper : Tov_Thread {
        TSleeper() : Tov_Thread(QStringLiteral("TSleeper")) {}
        void Execute() override {
            std::unique_lock lock(lock_);
            wake_.wait(lock, [this] { return Terminated(); });
        }
        // Passing through the mutex closes the gap between the sleeper's check and its wait: it
        // either checks later and sees the flag, or already waits and gets the notification. This
        // relies on Terminated() being true before the hook runs.
        void TerminatedSet() override {
            { std::lock_guard lock(lock_); }
            wake_.notify_all();
        }
        std::mutex lock_;
        std::condition_variable wake_;
    };
    auto* t = Tov_Thread::Create<TSleeper>(false);
    std::this_thread::sleep_for(5ms); // mostly asleep by now; either way it must end
    t->Terminate();
    // Polls with a limit, because a plain WaitFor would hang the test if the wake-up were lost.
    EXPECT_TRUE(test::WaitFor([&] { return t->EndHandle().Ended(); }, 10s))
        << "Terminate did not wake the thread";
    t->wake_.notify_all(); // lets a failed test end
    t->Free();
}

TEST(ThreadTest, AFreeOnTerminateThreadDeletesItselfOnItsOwnThread) {
    struct TSelfFreeing : Tov_Thread {
        TSelfFreeing(std::thread::id& ranOn, std::thread::id& freedOn)
            : Tov_Thread(QStringLiteral("TSelfFreeing")), ranOn_(ranOn), freedOn_(freedOn) {
            SetFreeOnTerminate(true);
        }
        ~TSelfFreeing() override { freedOn_ = std::this_thread::get_id(); }
        void Execute() override { ranOn_ = std::this_thread::get_id(); }
        // References to the test's locals, since members would be gone with the object when the
        // test looks at them.
        std::thread::id& ranOn_;
        std::thread::id& freedOn_;
    };
    std::thread::id ranOn, freedOn;
    // Created suspended so that the end handle is taken before the object may go.
    auto* t = Tov_Thread::Create<TSelfFreeing>(true, ranOn, freedOn);
    // The handle is held by value and stays usable after the thread object has been deleted.
    const Tov_Thread::TEndHandle end = t->EndHandle();
    // Serves purely as a key for the registry lookup; it must not be dereferenced after Start.
    const Tov_Thread* address = t;
    t->Start();
    // The checks below read the ids without a lock, so Wait must not return before the destructor
    // has stored freedOn.
    end.Wait();
    EXPECT_TRUE(end.Ended());
    EXPECT_EQ(freedOn, ranOn);
    EXPECT_NE(freedOn, std::this_thread::get_id());
    EXPECT_FALSE(ThreadRegistry()->Contains(address));
}

TEST(ThreadTest, AThreadFreedAfterTheRegistryEndedSkipsIt) {
    TThreadPtr<Tov_Thread> owned(Tov_Thread::Create<TWaitingThread>(false));
    std::binary_semaphore release(0);
    // Blocks on the semaphore so that its self-deletion cannot happen before the registry has
    // ended.
    auto* selfFreeing = Tov_Thread::Create<TWorkThread>(true, [&](TWorkThread&) { release.acquire(); });
    selfFreeing->SetFreeOnTerminate(true);
    const Tov_Thread::TEndHandle end = selfFreeing->EndHandle();
    selfFreeing->Start();
    {
        TRegistryEnded ended;
        EXPECT_EQ(ThreadRegistry(), nullptr);
        owned.reset();
        release.release();
        // Waiting inside the scope keeps the self-deletion from running into the restarted
        // registry.
        end.Wait();
    }
    ASSERT_NE(ThreadRegistry(), nullptr);
    EXPECT_EQ(ThreadRegistry()->Count(), 0);
    // Made while there is no registry: not listed, and its end finds nothing to remove.
    {
        TRegistryEnded ended;
        // Declared after the guard and so destroyed before it, while there is still no registry.
        TThreadPtr<Tov_Thread> late(Tov_Thread::Create<TWaitingThread>(false));
    }
}

TEST(ThreadTest, SynchronizeRunsTheWorkOnTheGuiThread) {
    std::atomic<bool> ranOnGui = false;
    std::atomic<bool> result = false;
    // Synchronize reports through its result whether the work was run: true here, false for the
    // cancelled calls further down.
    TThreadPtr<TWorkThread> t(Tov_Thread::Create<TWorkThread>(
        false, [&](TWorkThread& self) { result = self.Synchronize([&] { ranOnGui = OnGuiThread(); }); }));
    // The GUI thread's event loop serves the hand-over.
    EXPECT_TRUE(test::WaitFor([&] { return t->EndHandle().Ended(); }, 10s));
    t->WaitFor();
    EXPECT_TRUE(result);
    EXPECT_TRUE(ranOnGui);
}

// The worker blocks until the GUI thread has run its work, while the GUI thread blocks in WaitFor.
// This can only end if WaitFor runs the queued work itself, three times in a row here.
TEST(ThreadTest, WaitingOnTheGuiThreadServesTheHandOversInsteadOfDeadlocking) {
    std::atomic<int> ticks = 0;
    TThreadPtr<TWorkThread> t(Tov_Thread::Create<TWorkThread>(false, [&](TWorkThread& self) {
        for (int i = 0; i < 3; ++i)
            self.Synchronize([&] {
                if (OnGuiThread())
                    ++ticks;
            });
    }));
    t->WaitFor(); // no event loop runs meanwhile
    EXPECT_EQ(ticks, 3);
}

TEST(ThreadTest, SynchronizeOnTheGuiThreadRunsDirectly) {
    // Suspended and never started: the calling thread decides that the work runs directly, so a
    // plain bool is enough.
    TThreadPtr<TWaitingThread> t(Tov_Thread::Create<TWaitingThread>(true));
    bool ran = false;
    EXPECT_TRUE(t->Synchronize([&] { ran = OnGuiThread(); }));
    EXPECT_TRUE(ran);
}

TEST(ThreadTest, AnErrorInTheHandedOverWorkReachesTheThread) {
    QString message;
    TThreadPtr<TWorkThread> t(Tov_Thread::Create<TWorkThread>(false, [&](TWorkThread& self) {
        try {
            // Thrown on the GUI thread but caught on the worker, so Synchronize has to carry the
            // exception across.
            self.Synchronize([] { throw std::runtime_error("im GUI-Thread"); });
        } catch (const std::runtime_error& e) {
            message = QString::fromUtf8(e.what());
        }
    }));
    t->WaitFor();
    EXPECT_EQ(message, "im GUI-Thread");
}

TEST(ThreadTest, ACancelledHandOverReturnsAtOnceAndNeverRuns) {
    std::binary_semaphore handingOver(0);
    std::atomic<bool> ran = false;
    std::atomic<int> results = 0; // bit 0: first result, bit 1: second result
    TThreadPtr<TWorkThread> t(Tov_Thread::Create<TWorkThread>(false, [&](TWorkThread& self) {
        handingOver.release();
        // The cancellation may arrive before or during this call, yet the work cannot run first,
        // because the GUI thread serves nothing until it has cancelled. The second call shows that
        // the cancellation lasts.
        const bool first = self.Synchronize([&] { ran = true; });
        const bool second = self.Synchronize([&] { ran = true; });
        results = (first ? 1 : 0) | (second ? 2 : 0);
    }));
    handingOver.acquire();
    t->CancelSynchronize();
    t->WaitFor();
    QCoreApplication::processEvents(); // a hand-over still queued is dropped
    EXPECT_EQ(results, 0);
    EXPECT_FALSE(ran);
}

TEST(ThreadTest, AnErrorEndingExecuteIsKept) {
    TThreadPtr<TWorkThread> t(
        Tov_Thread::Create<TWorkThread>(false, [](TWorkThread&) { throw std::runtime_error("kaputt"); }));
    t->WaitFor();
    // Must hold before the next line, as rethrowing a null exception pointer is undefined.
    ASSERT_TRUE(t->FatalException());
    EXPECT_THROW(std::rethrow_exception(t->FatalException()), std::runtime_error);
}

TEST(ThreadTest, StartingTwiceIsRefusedAndPriorityIsKept) {
    TThreadPtr<TWaitingThread> t(Tov_Thread::Create<TWaitingThread>(true));
    t->SetPriority(TThreadPriority::tpHigher);
    t->Start();
    EXPECT_THROW(t->Start(), std::logic_error);
    t->SetPriority(TThreadPriority::tpLower);
    EXPECT_EQ(t->Priority(), TThreadPriority::tpLower);
    // Execute returns only once terminated, so this has to come before the wait.
    t->Terminate();
    t->WaitFor();
    EXPECT_TRUE(t->EndHandle().Ended());
}

#ifdef Q_OS_LINUX
// The calling thread's nice value, the 19th field of its stat line.
int CurrentNice() {
    // The failure value 1000 lies outside the nice range of -20 to 19 and cannot pass for a real
    // level.
    QFile stat(QStringLiteral("/proc/thread-self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 1000;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold blanks: count fields after its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Skipping the parenthesis and one blank makes the third field index 0, so the 19th is index
    // 16.
    return fields.size() > 16 ? fields[16].toInt() : 1000;
}

TEST(ThreadTest, PriorityReachesTheNativeThreadAtStartAndWhileRunning) {
    std::binary_semaphore changed(0);
    std::atomic<int> atStart = 1000, afterChange = 1000;
    auto* raw = Tov_Thread::Create<TWorkThread>(true, [&](TWorkThread&) {
        atStart = CurrentNice();
        changed.acquire();
        afterChange = CurrentNice();
    });
    TThreadPtr<TWorkThread> t(raw);
    t->SetPriority(TThreadPriority::tpLower);
    t->Start();
    // Set before the semaphore is released, so the second reading is sure to come after this
    // change. Both levels raise the nice value, which Linux permits without extra rights.
    t->SetPriority(TThreadPriority::tpLowest);
    changed.release();
    t->WaitFor();
    // The second level may arrive before the thread first looks; the last one holds in any case.
    EXPECT_TRUE(atStart == 5 || atStart == 10) << atStart;
    EXPECT_EQ(afterChange, 10);
}
#endif

} // namespace
} // namespace orma
