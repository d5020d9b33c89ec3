/*
 * Keeps evilwm running as a child process for the object's lifetime and proves it works by showing
 * throwaway widgets until one is framed. A failed start or missing frame is reported through
 * ADD_FAILURE and the constructor still returns, so callers must ask Framing().
 */
#include "tests/e2e/WindowManager.h"

#include "tests/support/WaitFor.h"

#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace orma::test {
namespace {

constexpr int kWaitMs = 30000;

} // namespace

TWindowManager::TWindowManager() : process_(std::make_unique<QProcess>()) {
    process_->start(QStringLiteral("evilwm"), {QStringLiteral("-bw"), QStringLiteral("3"),
                                               QStringLiteral("-fn"), QStringLiteral("fixed")});
    if (!process_->waitForStarted(kWaitMs)) {
        ADD_FAILURE() << "evilwm (package evilwm) is needed";
        return;
    }
    framing_ = test::WaitFor(
        [] {
            // Each round shows a new widget, which has 500 ms for its frame to differ from its
            // contents.
            QWidget probe;
            probe.show();
            return test::WaitFor([&] { return probe.frameGeometry() != probe.geometry(); }, 500);
        },
        kWaitMs);
    if (!framing_)
        ADD_FAILURE() << "the window manager framed no window";
}

TWindowManager::~TWindowManager() {
    process_->terminate();
    process_->waitForFinished(kWaitMs);
}

} // namespace orma::test
