// Windows torn down while their panels animate, and changes that a reverse change supersedes: a panel
// being destroyed tells nobody, whatever the order its window destroys the panels in, and a change that
// never reached its end reports no end. CI runs this under AddressSanitizer, which reports a handler that
// reads a sibling already freed.
#include "orma/collapse/CollapsePanel.h"
#include "tests/support/WaitFor.h"

#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace orma {
namespace {

constexpr std::chrono::milliseconds kWait{5000};

// A panel of 160 pixels with a child, so that it animates when it collapses.
TCollapsePanel* NewPanel(QWidget* parent, const QString& caption) {
    auto* panel = new TCollapsePanel(parent);
    panel->SetCaption(caption);
    panel->resize(200, 160);
    SetWidgetAlign(panel, TAlign::alTop);
    auto* child = new QWidget(panel);
    child->setGeometry(10, 30, 100, 110);
    return panel;
}

// Every event and signal of every panel reads every other panel, as a form's handlers might.
struct TSiblingReaders {
    int calls = 0;
    long read = 0; // what the handlers read, so that the reads are not left out
    void Attach(const std::vector<TCollapsePanel*>& panels) {
        for (TCollapsePanel* panel : panels) {
            auto readOthers = [this, panel, panels](QObject*) {
                ++calls;
                for (TCollapsePanel* other : panels)
                    if (other != panel)
                        read += other->Height() + other->Caption().size();
            };
            panel->OnAfterCollapse = readOthers;
            panel->OnAfterExpand = readOthers;
            panel->OnBeforeCollapse = readOthers;
            panel->OnBeforeExpand = readOthers;
            panel->OnResize = readOthers;
            QObject::connect(panel, &TCollapsePanel::AfterCollapse, [readOthers] { readOthers(nullptr); });
            QObject::connect(panel, &TCollapsePanel::CollapseChanged, [readOthers] { readOthers(nullptr); });
        }
    }
};

// Whether the window holds the animating panels first or last among its children.
class CollapseTeardown : public ::testing::TestWithParam<bool> {};

TEST_P(CollapseTeardown, DeletingAWindowMidAnimationFiresNothingFromItsPanels) {
    auto* window = new QWidget;
    window->resize(300, 600);
    std::vector<TCollapsePanel*> panels;
    for (const char* caption : {"Eingang", "Ausgang", "Archiv"})
        panels.push_back(NewPanel(window, QString::fromLatin1(caption)));
    // A panel inside a panel: its parent goes before it.
    panels.push_back(NewPanel(panels[1], QStringLiteral("Innen")));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    std::vector<TCollapsePanel*> animating =
        GetParam() ? std::vector{panels[0], panels[3]} : std::vector{panels[2], panels[3]};
    TSiblingReaders readers;
    readers.Attach(panels);
    const int start = animating.front()->Height();
    for (TCollapsePanel* panel : animating)
        panel->SetCollapse(true);
    ASSERT_TRUE(test::WaitFor([&] { return animating.front()->Height() < start; }, kWait));
    ASSERT_FALSE(TriggerThread()->Triggers().empty()) << "still animating";
    readers.calls = 0;
    delete window;
    EXPECT_EQ(readers.calls, 0);
    EXPECT_TRUE(TriggerThread()->Triggers().empty());
    // A tick that was on its way finds nothing, and the thread goes back to sleep.
    EXPECT_TRUE(test::WaitFor([] { return TriggerThread()->Idle(); }, kWait));
}

INSTANTIATE_TEST_SUITE_P(Orders, CollapseTeardown, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AnimatingFirst" : "AnimatingLast"; });

TEST(CollapseSuperseded, ACollapseThatAnExpandSupersedesReportsNoEnd) {
    QWidget window;
    window.resize(300, 300);
    TCollapsePanel* panel = NewPanel(&window, QStringLiteral("Konto"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy afterCollapse(panel, &TCollapsePanel::AfterCollapse);
    QSignalSpy afterExpand(panel, &TCollapsePanel::AfterExpand);
    int onAfterCollapse = 0;
    panel->OnAfterCollapse = [&](QObject*) { ++onAfterCollapse; };
    const int expanded = panel->Height();

    // Reversed by an animated expand, mid-way.
    panel->SetCollapse(true);
    ASSERT_TRUE(test::WaitFor([&] { return panel->Height() < expanded; }, kWait));
    panel->SetCollapse(false);
    ASSERT_TRUE(test::WaitFor([&] { return afterExpand.count() == 1; }, kWait));
    EXPECT_EQ(panel->Height(), expanded);

    // Reversed by an expand without animation, before the first tick.
    panel->SetCollapse(true);
    panel->SetExpandImmediately(true);
    EXPECT_EQ(afterExpand.count(), 2);

    EXPECT_EQ(afterCollapse.count(), 0);
    EXPECT_EQ(onAfterCollapse, 0);
    EXPECT_TRUE(TriggerThread()->Triggers().empty());
}

} // namespace
} // namespace orma
