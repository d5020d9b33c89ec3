// The expand/collapse animation, driven tick by tick on the GUI thread (never by waiting on the clock).
// The animation thread keeps running meanwhile, but its ticks only run when the event loop does,
// and these tests never spin it.
#include "orma/collapse/CollapsePanel.Styles.Default.h"
#include "orma/collapse/CollapsePanel.h"

#include <QResizeEvent>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace orma {
namespace {

// A style with a header of a chosen height and no other decoration, so that an expanded panel
// without children rests at exactly that height.
class TFlatStyle : public TCollapsStyle {
public:
    // Declared here and defined below the class, since its factory builds a complete TFlatStyle.
    static const TCollapsStyleClass Class;
    explicit TFlatStyle(int header = 16) : header_(header) {}
    [[nodiscard]] const TCollapsStyleClass* ClassType() const override { return &Class; }
    // The panel is ignored, so one header height holds for all panels while this style is set.
    [[nodiscard]] int GetCollapsePanelHeaderHeight(const TCollapsePanel*) const override { return header_; }

private:
    int header_;
};
// The factory builds the style with the default header of 16; a test that needs another height
// constructs the object itself.
const TCollapsStyleClass TFlatStyle::Class{"TFlatStyle",
                                           [] { return std::unique_ptr<TCollapsStyle>(new TFlatStyle); }};

// The animation thread and the style holder are shared between tests, so the fixture checks that
// no animation is left over before a test and sets a known style after it. A tick steps whatever
// is in the shared list, so a leftover animation would move along with the test's own.
class TriggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(TriggerThread(), nullptr);
        ASSERT_TRUE(TriggerThread()->Triggers().empty());
    }
    void TearDown() override {
        // The panels go while the style they were used with is still set; the holder gets another
        // style object after that.
        panels.clear();
        CollapseHolder()->SetCollapsStyleObj(std::make_unique<TCollapsStyleInvert>());
    }

    // The panels have no parent widget, so the vector owns them. A returned pointer stays valid
    // when more panels are added: growth moves the unique_ptrs, not the panels.
    TCollapsePanel* NewPanel() {
        panels.push_back(std::make_unique<TCollapsePanel>());
        return panels.back().get();
    }

    // Heights after each tick until no animation is left (hidden panels: nothing re-expands them).
    static std::vector<int> TickHeights(const TCollapsePanel& panel) {
        std::vector<int> heights;
        // The loop watches the shared list and not the given panel, so with several panels
        // animating it runs until the last one ends. The guard of 100 is twice the limit of 50
        // steps checked below: an animation that fails to end gives wrong heights instead of a
        // hanging test.
        for (int guard = 0; guard < 100 && !TriggerThread()->Triggers().empty(); ++guard) {
            TriggerThread()->DoTriggers();
            heights.push_back(panel.Height());
        }
        return heights;
    }

    std::vector<std::unique_ptr<TCollapsePanel>> panels;
};

TEST(TriggerCurve, StepValuesFollowTheEaseOutCurve) {
    struct TCase {
        int from, to, steps;
        std::vector<int> values;
    };
    // The values fit from + (to - from) * sqrt(sin(90° * i / steps)), rounded. Step 1 of 8 from 20
    // to 120: the sine of 11.25° is 0.195, its root 0.442, so 64.2 becomes 64; from 120 down to 20
    // the same step gives 75.8, so 76. With 15 steps over 10 pixels, neighbouring steps round to
    // the same height and the target is reached at step 11.
    const std::vector<TCase> cases = {
        {20, 120, 8, {64, 82, 95, 104, 111, 116, 119, 120}},
        {120, 20, 8, {76, 58, 45, 36, 29, 24, 21, 20}},
        {0, 10, 15, {3, 5, 6, 6, 7, 8, 8, 9, 9, 9, 10, 10, 10, 10, 10}},
    };
    for (const TCase& c : cases) {
        std::vector<int> values;
        // Steps count from 1, and the last one, i == steps, must give the target exactly.
        for (int i = 1; i <= c.steps; ++i)
            values.push_back(TriggerStepValue(c.from, c.to, i, c.steps));
        EXPECT_EQ(values, c.values) << c.from << " -> " << c.to;
    }
}

TEST(TriggerCurve, SleepIsTheRestOfTheIntervalAndSurvivesTheCounterWrap) {
    struct TCase {
        uint32_t now, last;
        uint32_t sleep;
    };
    // The expected sleep is 15 minus the elapsed time, but at least 10, with elapsed as the
    // unsigned difference now - last. Modulo 2^32, 4 - 0xFFFFFFFE is 6, which leaves 9 and is
    // raised to 10. In the last row elapsed is 0xFFFFFFFF; subtracting that from 15 without
    // comparing first would wrap to 16.
    const TCase cases[] = {
        {1000, 1000, 15},     // nothing elapsed: the whole interval
        {1003, 1000, 12},     //
        {1010, 1000, 10},     // at least 10 ms
        {5000, 1000, 10},     // far behind: still 10, never negative
        {4, 0xFFFFFFFEu, 10}, // wrapped: 6 ms elapsed
        {0, 0xFFFFFFFFu, 14}, // wrapped by one
        {0xFFFFFFFFu, 0, 10}, // a reading "before" the last one counts as long ago
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TriggerSleepTime(c.now, c.last, 15), c.sleep) << c.now << " " << c.last;
}

TEST_F(TriggerTest, HeightsOnSuccessiveTicks) {
    struct TCase {
        int from, to, steps;
        std::vector<int> heights;
    };
    const std::vector<TCase> cases = {
        {20, 120, 8, {64, 82, 95, 104, 111, 116, 119, 120}},
        {120, 20, 8, {76, 58, 45, 36, 29, 24, 21, 20}},
        {0, 10, 15, {3, 5, 6, 6, 7, 8, 8, 9, 9, 9, 10}}, // ends early, after 11 ticks
    };
    for (const TCase& c : cases) {
        TCollapsePanel* panel = NewPanel();
        panel->SetHeight(c.from);
        // The last argument is the direction, true for a collapse.
        TTriggerObject::Create(panel, c.from, c.to, c.steps, c.to < c.from);
        // TickHeights also empties the list, so the next case starts with no animation running.
        EXPECT_EQ(TickHeights(*panel), c.heights) << c.from << " -> " << c.to;
        EXPECT_FALSE(panel->Sizeing());
    }
}

TEST_F(TriggerTest, HeightIsSetOnlyOnTicksWhereItChanges) {
    // The header height equals the animation's target, so the panel's resting height is the height
    // at which the animation ends.
    CollapseHolder()->SetCollapsStyleObj(std::unique_ptr<TCollapsStyle>(new TFlatStyle(10)));
    TCollapsePanel* panel = NewPanel();
    panel->show(); // an expanded panel without children rests at its header height, 10
    int resizes = 0;
    struct TCounter : QObject {
        int* count;
        explicit TCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Resize)
                ++*count;
            return false;
        }
    } counter(&resizes);
    // Installed after show(), so resizes from showing the panel are not counted. The panel has to
    // be visible because Qt holds back a hidden widget's resize event until it is shown.
    panel->installEventFilter(&counter);
    // The animation starts from 0 although the panel stands at 10, so the first tick is a change
    // from 10 to 3. Of the 11 ticks, four repeat the height before them (one 6, one 8, two 9s),
    // which leaves 7 resizes.
    TTriggerObject::Create(panel, 0, 10, 15, false);
    EXPECT_EQ(TickHeights(*panel), (std::vector<int>{3, 5, 6, 6, 7, 8, 8, 9, 9, 9, 10}));
    EXPECT_EQ(resizes, 7); // 10 -> 3, 5, 6, 7, 8, 9, 10
    panel->removeEventFilter(&counter);
}

TEST_F(TriggerTest, ExpandProgressAfterEachStep) {
    // These are sin(90° * step / 8) for steps 1 to 7, without the root that the heights fit: 0.195
    // at step 1, 0.707 at step 4. A collapse runs through them backwards, 0.981 first.
    const std::vector<double> expanding = {0.195, 0.383, 0.556, 0.707, 0.831, 0.924, 0.981};
    for (const bool collapsing : {false, true}) {
        TCollapsePanel* panel = NewPanel();
        const int from = collapsing ? 120 : 20, to = collapsing ? 20 : 120;
        panel->SetHeight(from);
        TTriggerObject::Create(panel, from, to, 8, collapsing);
        // Before the first tick: the curve at step 0.
        EXPECT_TRUE(panel->Sizeing());
        EXPECT_FLOAT_EQ(panel->ExpandSingle(), collapsing ? 1.0f : 0.0f);
        for (size_t i = 0; i < expanding.size(); ++i) {
            TriggerThread()->DoTriggers();
            const double wanted = collapsing ? expanding[expanding.size() - 1 - i] : expanding[i];
            EXPECT_NEAR(panel->ExpandSingle(), wanted, 0.0005) << "step " << i + 1;
        }
        // The eighth tick reaches the target and takes the animation off the list.
        TriggerThread()->DoTriggers();
        EXPECT_FALSE(panel->Sizeing());
        EXPECT_TRUE(TriggerThread()->Triggers().empty());
    }
}

TEST_F(TriggerTest, StepCountsAreLimited) {
    struct TCase {
        int requested, used;
        std::vector<int> heights;
    };
    const std::vector<TCase> cases = {
        {0, 0, {120}},  // jumps at the first tick
        {-3, 0, {120}}, // a negative count is 0
        {80, 50, {}},   // more than 50: 50
        {50, 50, {}},
    };
    for (const TCase& c : cases) {
        TCollapsePanel* panel = NewPanel();
        panel->SetHeight(20);
        TTriggerObject* trigger = TTriggerObject::Create(panel, 20, 120, c.requested, false);
        EXPECT_EQ(trigger->Steps(), c.used);
        const std::vector<int> heights = TickHeights(*panel);
        // An empty list means that the heights are not compared. The tick count is then an upper
        // bound, because an animation ends early once rounding has brought it to the target.
        if (!c.heights.empty())
            EXPECT_EQ(heights, c.heights);
        else
            EXPECT_LE(heights.size(), 50u);
        EXPECT_EQ(panel->Height(), 120);
    }
}

TEST_F(TriggerTest, StartEqualToTargetEndsAtFirstTickWithoutHeightChange) {
    TCollapsePanel* panel = NewPanel();
    panel->SetHeight(40);
    int ready = 0;
    TTriggerObject* trigger = TTriggerObject::Create(panel, 40, 40, 8, false);
    trigger->SetReadyProc([&](TTriggerObject*, bool) { ++ready; });
    EXPECT_EQ(ready, 0);
    TriggerThread()->DoTriggers();
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(panel->Height(), 40);
    EXPECT_TRUE(TriggerThread()->Triggers().empty());
}

TEST_F(TriggerTest, NewAnimationEndsTheRunningOneFirst) {
    TCollapsePanel* panel = NewPanel();
    panel->SetHeight(20);
    std::vector<std::string> log;
    TTriggerObject* first = TTriggerObject::Create(panel, 20, 120, 8, false);
    // The handler gets the direction of the animation that ends, and Finished() tells a run that
    // reached its target from one that was cut short.
    first->SetReadyProc([&](TTriggerObject* sender, bool direction) {
        log.push_back(direction ? "first:collapse" : "first:expand");
        log.push_back(sender->Finished() ? "first finished" : "first superseded");
    });
    TriggerThread()->DoTriggers();
    EXPECT_EQ(panel->Height(), 64);
    log.push_back("creating second");
    // Create ends the first animation before it returns, so the first handler's two entries must
    // stand between "creating second" and "created second".
    TTriggerObject* second = TTriggerObject::Create(panel, 64, 20, 8, true);
    second->SetReadyProc([&](TTriggerObject* sender, bool direction) {
        log.push_back(direction ? "second:collapse" : "second:expand");
        log.push_back(sender->Finished() ? "second finished" : "second superseded");
    });
    log.push_back("created second");
    EXPECT_EQ(TriggerThread()->Triggers(), std::vector<TTriggerObject*>{second});
    const std::vector<int> heights = TickHeights(*panel);
    EXPECT_EQ(heights.back(), 20);
    EXPECT_EQ(log, (std::vector<std::string>{"creating second", "first:expand", "first superseded",
                                             "created second", "second:collapse", "second finished"}));
}

TEST_F(TriggerTest, OneFailingAnimationDoesNotStopTheOthers) {
    TCollapsePanel* failing = NewPanel();
    TCollapsePanel* other = NewPanel();
    TCollapsePanel* third = NewPanel();
    failing->SetHeight(20);
    other->SetHeight(20);
    third->SetHeight(20);
    TTriggerObject::Create(other, 20, 120, 8, false);
    // With no steps, this animation and the next end in the first tick, so both handlers throw
    // during the same DoTriggers call.
    TTriggerObject* bad = TTriggerObject::Create(failing, 20, 120, 0, false);
    bad->SetReadyProc([](TTriggerObject*, bool) { throw std::runtime_error("handler failed"); });
    TTriggerObject* worse = TTriggerObject::Create(third, 20, 30, 0, false);
    // An int, which a catch for std::exception alone would let through.
    worse->SetReadyProc([](TTriggerObject*, bool) { throw 42; });
    TriggerThread()->DoTriggers();
    // The final height is set before the handler runs, so a throwing handler does not cost its
    // panel the last step.
    EXPECT_EQ(failing->Height(), 120);
    EXPECT_EQ(third->Height(), 30);
    EXPECT_EQ(other->Height(), 64);
    EXPECT_EQ(TriggerThread()->Triggers().size(), 1u);
    TickHeights(*other);
    EXPECT_EQ(other->Height(), 120);
}

TEST_F(TriggerTest, RemoveOngoingProcessEndsOnlyThatPanelsAnimation) {
    TCollapsePanel* a = NewPanel();
    TCollapsePanel* b = NewPanel();
    a->SetHeight(20);
    b->SetHeight(20);
    bool aReady = false, bReady = false;
    TTriggerObject::Create(a, 20, 120, 8, false)->SetReadyProc([&](TTriggerObject*, bool) { aReady = true; });
    TTriggerObject* tb = TTriggerObject::Create(b, 20, 120, 8, false);
    tb->SetReadyProc([&](TTriggerObject*, bool) { bReady = true; });
    TTriggerObject::RemoveOngoingProcess(a);
    EXPECT_TRUE(aReady);
    EXPECT_FALSE(bReady);
    EXPECT_EQ(TriggerThread()->Triggers(), std::vector<TTriggerObject*>{tb});
    // The ended animation leaves the panel where it stood instead of jumping to 120.
    EXPECT_EQ(a->Height(), 20);
    // Runs b to its end while bReady, which its handler holds by reference, still exists.
    TickHeights(*b);
}

TEST_F(TriggerTest, ReadyHandlerStartingAnotherAnimationTakesTheLockAgain) {
    TCollapsePanel* panel = NewPanel();
    panel->SetHeight(20);
    TTriggerObject* first = TTriggerObject::Create(panel, 20, 40, 0, false);
    // This Create runs inside DoTriggers, which therefore must not hold a lock that Create waits
    // for while it calls the handler.
    first->SetReadyProc([panel](TTriggerObject*, bool) { TTriggerObject::Create(panel, 40, 20, 0, true); });
    TriggerThread()->DoTriggers();
    // Still 40: the new animation is in the list but takes its first step with the next tick.
    EXPECT_EQ(panel->Height(), 40);
    EXPECT_EQ(TriggerThread()->Triggers().size(), 1u);
    TriggerThread()->DoTriggers();
    EXPECT_EQ(panel->Height(), 20);
    EXPECT_TRUE(TriggerThread()->Triggers().empty());
}

} // namespace
} // namespace orma
