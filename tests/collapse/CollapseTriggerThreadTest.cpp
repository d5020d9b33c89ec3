// The animation thread itself: it sleeps while nothing animates, and an animation started after a
// long idle takes its first step with the first tick and runs to its end. The thread's waits between
// ticks go through the test's pacer, which notes each wait asked for and lets a tick pass only when
// the test releases it: the ticks come one by one however loaded the machine is, and "within one
// interval" is the wait the thread asks for, not a time the test measures.
#include "orma/collapse/CollapsePanel.h"
#include "tests/support/WaitFor.h"

#include <QTest>
#include <gtest/gtest.h>
#include <mutex>
#include <semaphore>
#include <vector>

namespace orma {
namespace {

constexpr int kDeadlineMs = 10000;
constexpr uint32_t kInterval = 15;

struct TPacer {
    std::mutex lock;
    std::vector<uint32_t> waits;
    std::counting_semaphore<> released{0};

    static TPacer& Instance() {
        static TPacer pacer;
        return pacer;
    }
    // On the animation thread, in place of its sleep.
    static void Sleep(uint32_t milliseconds) {
        TPacer& pacer = Instance();
        {
            std::lock_guard guard(pacer.lock);
            pacer.waits.push_back(milliseconds);
        }
        pacer.released.acquire();
    }
    std::vector<uint32_t> Waits() {
        std::lock_guard guard(lock);
        return waits;
    }
};

class TriggerThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(TriggerThread(), nullptr);
        ASSERT_TRUE(TriggerThread()->Triggers().empty());
        TPacer::Instance().waits.clear();
        TriggerThread()->SetTickSleep(&TPacer::Sleep);
    }
    void TearDown() override {
        panel.reset(); // ends an animation a failed test left running
        TriggerThread()->SetTickSleep(nullptr);
        TPacer::Instance().released.release(kMaxWaits); // a thread still held by the pacer goes on
        (void)test::WaitFor([] { return TriggerThread()->Idle(); }, kDeadlineMs);
        while (TPacer::Instance().released.try_acquire()) {
        }
    }

    static constexpr int kMaxWaits = 100;
    std::unique_ptr<TCollapsePanel> panel = std::make_unique<TCollapsePanel>();
};

TEST_F(TriggerThreadTest, AnAnimationAfterALongIdleStepsWithTheFirstTickAndRunsToItsEnd) {
    TTriggerThread* thread = TriggerThread();
    // A tick handed over before this test runs now; then the thread settles into its idle sleep.
    ASSERT_TRUE(test::WaitFor([&] { return thread->Idle(); }, kDeadlineMs));
    QTest::qWait(200); // the long idle: more than ten intervals
    EXPECT_TRUE(thread->Idle());
    EXPECT_TRUE(TPacer::Instance().Waits().empty()) << "the idle thread asked to wait for a tick";

    panel->SetHeight(20);
    bool ready = false;
    TTriggerObject::Create(panel.get(), 20, 120, 8, false)->SetReadyProc([&](TTriggerObject*, bool) {
        ready = true;
    });
    std::vector<int> heights;
    for (size_t tick = 0; tick < 8; ++tick) {
        // The thread was woken by the append, or comes back from the last tick, and asks for its wait.
        ASSERT_TRUE(test::WaitFor([&] { return TPacer::Instance().Waits().size() == tick + 1; }, kDeadlineMs))
            << "no wait asked for before tick " << tick + 1;
        EXPECT_LE(TPacer::Instance().Waits()[tick], kInterval) << "tick " << tick + 1;
        TPacer::Instance().released.release();
        // Done when the thread asks for the next wait or, after the last step, goes idle.
        ASSERT_TRUE(test::WaitFor(
            [&] { return TPacer::Instance().Waits().size() == tick + 2 || thread->Triggers().empty(); },
            kDeadlineMs));
        heights.push_back(panel->Height());
    }
    EXPECT_EQ(heights, (std::vector<int>{64, 82, 95, 104, 111, 116, 119, 120}));
    EXPECT_TRUE(ready);
    ASSERT_TRUE(test::WaitFor([&] { return thread->Idle(); }, kDeadlineMs));
    EXPECT_EQ(TPacer::Instance().Waits().size(), 8u) << "a tick after the animation's end";
}

} // namespace
} // namespace orma
