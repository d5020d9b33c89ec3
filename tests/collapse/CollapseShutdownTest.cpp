// The subsystem's start-up and end blocks, run again and again in one process while panels animate.
#include "orma/collapse/CollapsePanel.h"
#include "orma/env/ov_Thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace orma {
namespace {

void StartSubsystem() {
    InitializeCollapsePanelClass();
    InitializeCollapsePanelUnit();
}

void EndSubsystem() {
    FinalizeCollapsePanelUnit();
    FinalizeCollapsePanelClass();
}

// Panels with children on a shown form, all collapsing with animations.
std::unique_ptr<QWidget> AnimatingForm() {
    auto form = std::make_unique<QWidget>();
    for (int i = 0; i < 3; ++i) {
        auto* panel = new TCollapsePanel(form.get());
        panel->move(0, i * 120);
        panel->resize(200, 100);
        auto* child = new QWidget(panel);
        child->setGeometry(10, 40, 50, 60);
    }
    form->show();
    for (TCollapsePanel* panel : form->findChildren<TCollapsePanel*>())
        panel->SetCollapse(true);
    return form;
}

// Lets the animation thread hand over a few ticks, without depending on how many.
void RunTicksBriefly() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(CollapseShutdown, StartAndEndAHundredTimesWhilePanelsAnimate) {
    ASSERT_NE(ThreadRegistry(), nullptr);
    const int threadsBefore = ThreadRegistry()->Count();
    ASSERT_EQ(threadsBefore, 1); // the animation thread of the program's start-up
    for (int round = 0; round < 100; ++round) {
        std::unique_ptr<QWidget> form = AnimatingForm();
        ASSERT_FALSE(TriggerThread()->Triggers().empty());
        if (round % 2 == 0)
            RunTicksBriefly(); // odd rounds end with a tick handed over and waiting
        if (round % 3 == 0)
            form.reset(); // panels gone before the end blocks
        EndSubsystem();
        EXPECT_EQ(TriggerThread(), nullptr);
        EXPECT_EQ(CollapseHolder(), nullptr);
        EXPECT_EQ(ThreadRegistry()->Count(), threadsBefore - 1); // the thread has left and is gone
        form.reset(); // panels destroyed after the end skip the holder and the thread
        StartSubsystem();
        ASSERT_NE(TriggerThread(), nullptr);
        ASSERT_EQ(ThreadRegistry()->Count(), threadsBefore);
    }
}

TEST(CollapseShutdown, NoPanelWithoutHolder) {
    EndSubsystem();
    try {
        TCollapsePanel panel;
        ADD_FAILURE() << "a panel was made without holder";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Keine gültige Layoutkomponente für TCollapsePanel");
    }
    StartSubsystem();
}

} // namespace
} // namespace orma
