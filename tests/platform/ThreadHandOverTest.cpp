#include "orma/platform/ThreadHandOver.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace orma {
namespace {

bool OnGuiThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Steps posted from several threads at once all run on the receiving thread, each thread's in the
// order it posted them; a step's data built on the posting thread is read there (the checker build
// sees that hand-over).
TEST(ThreadHandOver, StepsFromManyThreadsRunOnTheReceivingThreadInTheirOrder) {
    constexpr int kThreads = 4;
    constexpr int kSteps = 200;
    TThreadHandOver handOver;
    std::vector<std::vector<int>> seen(kThreads);
    int offThread = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kSteps; ++i) {
                handOver.Post([&, t, payload = std::make_shared<int>(i)] {
                    offThread += OnGuiThread() ? 0 : 1;
                    seen[t].push_back(*payload);
                });
            }
        });
    for (auto& poster : posters)
        poster.join();
    QCoreApplication::processEvents();

    EXPECT_EQ(offThread, 0);
    for (const auto& steps : seen) {
        ASSERT_EQ(steps.size(), std::size_t{kSteps});
        for (int i = 0; i < kSteps; ++i)
            EXPECT_EQ(steps[i], i);
    }
}

// Each step has its own turn: an event posted between two steps runs between them, and a step that
// posts another does not run it within its own turn.
TEST(ThreadHandOver, EachStepRunsInItsOwnTurn) {
    TThreadHandOver handOver;
    QStringList order;
    handOver.Post([&] {
        order << QStringLiteral("first");
        handOver.Post([&] { order << QStringLiteral("posted by first"); });
        order << QStringLiteral("first done");
    });
    QMetaObject::invokeMethod(
        &handOver, [&] { order << QStringLiteral("between"); }, Qt::QueuedConnection);
    handOver.Post([&] { order << QStringLiteral("second"); });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(order,
              (QStringList{QStringLiteral("first"), QStringLiteral("first done"), QStringLiteral("between"),
                           QStringLiteral("second"), QStringLiteral("posted by first")}));
}

// Steps still queued when the hand-over is destroyed are dropped, not run on a destroyed owner.
TEST(ThreadHandOver, QueuedStepsAreDroppedWithIt) {
    bool ran = false;
    auto handOver = std::make_unique<TThreadHandOver>();
    std::thread([&] { handOver->Post([&] { ran = true; }); }).join();
    handOver.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace orma
