// The collapse panel: state changes, step counts, events, accordion, plain-panel mode, the toolkit
// panel's events, loading, caption and contrast. Animations are driven tick by tick.
#include "orma/collapse/CollapsePanel.Styles.Default.h"
#include "orma/controls/AutoSizeLabel.h"
#include "orma/controls/ov_Band.h"
#include "tests/collapse/CollapsePanelFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orma::test {
namespace {

TEST_F(CollapsePanelTest, AutomaticAndChosenStepCounts) {
    UseStyle(30, 5);
    // With -1 the count follows from d, the way between the expanded height and the collapsed 30:
    // 300 - 30 = 270 gives 14 steps. A chosen count of 3 is taken as it is, while 80 is cut to 50.
    struct TCase {
        int expandedHeight, expandSteps, steps;
    };
    const TCase cases[] = {
        {300, -1, 14}, // d = 270
        {130, -1, 8},  // d = 100
        {400, -1, 15}, // d >= 300
        {130, 3, 3},   {130, 80, 50},
    };
    for (const TCase& c : cases) {
        // The expanded height is the child's bottom edge plus bottom space 5 plus 1, so the 6 is
        // taken off again: 300 needs a child that ends at 294.
        TCollapsePanel* panel = NewPanel(c.expandedHeight - 6);
        ASSERT_EQ(panel->Height(), c.expandedHeight);
        panel->SetExpandSteps(c.expandSteps);
        panel->SetCollapse(true);
        // The trigger has to be looked at before the animation runs, because it leaves the list
        // when the change is done.
        TTriggerObject* trigger = Running(panel);
        ASSERT_NE(trigger, nullptr);
        EXPECT_EQ(trigger->Steps(), c.steps) << c.expandedHeight << " " << c.expandSteps;
        RunAnimations();
        EXPECT_EQ(panel->Height(), 30);
        EXPECT_FALSE(panel->Sizeing());
    }
}

TEST_F(CollapsePanelTest, NoAnimationChangesAtOnceAndFiresTheAfterEventBeforeReturning) {
    UseStyle(30, 5);
    for (const bool immediately : {false, true}) {
        TCollapsePanel* panel = NewPanel(194);
        TEventLog log;
        log.Attach(panel);
        if (immediately) {
            // The argument is the wanted expanded state, so false collapses. The call suspends the
            // animation for this one change and leaves the chosen step count as it was.
            panel->SetExpandImmediately(false);
        } else {
            panel->SetExpandSteps(0);
            panel->SetCollapse(true);
        }
        EXPECT_EQ(panel->Height(), 30);
        EXPECT_FALSE(panel->Sizeing());
        EXPECT_EQ(log.entries, (std::vector<std::string>{"before collapse", "after collapse"}));
        // No trigger may be left behind: a later tick would otherwise go on changing a panel that
        // is already at rest.
        EXPECT_EQ(Running(panel), nullptr);
        EXPECT_EQ(panel->ExpandSteps(), immediately ? -1 : 0); // restored after ExpandImmediately
    }
}

TEST_F(CollapsePanelTest, SwitchesOffAnimation) {
    UseStyle(30, 5);
    // Either switch alone is enough to suppress the animation, so each is turned off while the
    // other stays on. Both are global and are set back right after the call, before an expectation
    // can fail, so that later tests still animate.
    for (bool* sw : {&CollapseAnimationEnabled, &CollapseAnimationAllowed}) {
        TCollapsePanel* panel = NewPanel(194);
        *sw = false;
        panel->SetCollapse(true);
        *sw = true;
        EXPECT_EQ(panel->Height(), 30);
        EXPECT_EQ(Running(panel), nullptr);
    }
}

TEST_F(CollapsePanelTest, CollapsingWithoutChildrenOnlyStoresTheState) {
    UseStyle(40, 5, -10); // expanded without children 40, collapsed 30
    TCollapsePanel* panel = NewPanel();
    ASSERT_EQ(panel->Height(), 40);
    TEventLog log;
    log.Attach(panel);
    // Without a visible child there is nothing to fold. The before-event still fires and the state
    // is stored, but no height change starts, and so no after-event follows.
    panel->SetCollapse(true);
    EXPECT_TRUE(panel->Collapse());
    EXPECT_FALSE(panel->Sizeing());
    EXPECT_EQ(Running(panel), nullptr);
    EXPECT_EQ(panel->Height(), 40);
    EXPECT_EQ(log.entries, std::vector<std::string>{"before collapse"});
    // The width differs from the former 200 so that a resize really takes place; the requested
    // height of 40 does not survive it.
    panel->resize(210, 40); // the next resize re-expands: to the collapsed height
    EXPECT_EQ(panel->Height(), 30);
}

TEST_F(CollapsePanelTest, SideAlignedPanelsAndChildrenBlockCollapsing) {
    UseStyle(30, 5);
    TAlignPanel host(form.get());
    host.setGeometry(0, 0, 300, 300);
    host.show();
    // First the panel's own alignment: a panel that fills its host or stands at its side has its
    // height set by the host and refuses to collapse.
    for (const TAlign align : {TAlign::alClient, TAlign::alLeft, TAlign::alRight}) {
        TCollapsePanel* panel = NewPanel(100, &host);
        panel->SetAlign(align);
        panel->SetCollapse(true);
        EXPECT_FALSE(panel->Collapse()) << static_cast<int>(align);
        // Removed before the next round, so that the panels do not share the host's space.
        delete panel;
    }
    // Then the alignment of a child, in a panel that is itself not aligned. Such a child takes its
    // height from the panel, so the bottom edge of the contents would not be a fixed measure.
    for (const TAlign align : {TAlign::alClient, TAlign::alLeft, TAlign::alRight}) {
        TCollapsePanel* panel = NewPanel(100);
        auto* edit = new QLineEdit(panel);
        SetWidgetAlign(edit, align);
        const int height = panel->Height();
        TEventLog log;
        log.Attach(panel);
        panel->SetCollapse(true);
        EXPECT_FALSE(panel->Collapse());
        EXPECT_EQ(panel->Height(), height);
        // The before-event comes ahead of the refusal, so a handler can see a collapse announced
        // that does not happen and that no after-event ends.
        EXPECT_EQ(log.entries, std::vector<std::string>{"before collapse"});
    }
    // A top-aligned child does not block.
    TCollapsePanel* panel = NewPanel(100);
    SetWidgetAlign(new QLineEdit(panel), TAlign::alTop);
    panel->SetExpandSteps(0);
    panel->SetCollapse(true);
    EXPECT_TRUE(panel->Collapse());
}

TEST_F(CollapsePanelTest, FailingBeforeHandlerStoresTheStateWithoutHeightChange) {
    UseStyle(30, 5);
    TCollapsePanel* panel = NewPanel(194);
    // The exception must not leave SetCollapse. It stops the change of height and the after-event,
    // but not the new state, so state and height differ from here on: collapsed, yet 194 + 5 + 1 =
    // 200 high.
    panel->OnBeforeCollapse = [](QObject*) { throw std::runtime_error("no"); };
    bool after = false;
    panel->OnAfterCollapse = [&](QObject*) { after = true; };
    panel->SetCollapse(true);
    EXPECT_TRUE(panel->Collapse());
    EXPECT_EQ(panel->Height(), 200);
    EXPECT_FALSE(after);
    EXPECT_EQ(Running(panel), nullptr);
}

TEST_F(CollapsePanelTest, AsPanelStaysExpandedWithoutHeader) {
    UseStyle(30, 5);
    TCollapsePanel* panel = NewPanel(100);
    // Starting from collapsed shows that the switch to a plain panel expands it by itself.
    panel->SetCollapse(true);
    RunAnimations();
    panel->SetAsPanel(true);
    RunAnimations();
    EXPECT_FALSE(panel->Collapse());
    panel->SetCollapse(true);
    EXPECT_FALSE(panel->Collapse());
    EXPECT_EQ(Running(panel), nullptr);
    EXPECT_EQ(panel->ClientRect(), panel->rect()); // the plain panel's own client area
    panel->findChild<QWidget*>()->hide();
    // An ordinary panel without visible children would keep its header height of 30.
    EXPECT_EQ(panel->HeightExpanded(), 0); // no header space
}

TEST_F(CollapsePanelTest, ExpandingWithCollapseOtherPanelsCollapsesTheSiblingsOnly) {
    UseStyle(30, 5);
    QWidget group(form.get());
    group.show();
    // Siblings are the panels with the same parent: a, b and c share the group, while elsewhere
    // lies directly on the form.
    TCollapsePanel* a = NewPanel(100, &group);
    TCollapsePanel* b = NewPanel(100, &group);
    TCollapsePanel* c = NewPanel(100, &group);
    TCollapsePanel* elsewhere = NewPanel(100);
    // This concerns a alone; b and c keep their automatic step count, which is why they have
    // triggers of their own further down.
    a->SetExpandSteps(0);
    a->SetCollapse(true);
    a->SetCollapseOtherPanels(true); // switching it on collapses the siblings at once
    EXPECT_TRUE(b->Collapse());
    EXPECT_TRUE(c->Collapse());
    RunAnimations();
    // b and c do not have the option themselves, so opening one leaves the other open.
    b->SetCollapse(false);
    c->SetCollapse(false);
    RunAnimations();
    a->SetCollapse(false); // expanding collapses every sibling, each with its own animation
    EXPECT_TRUE(b->Collapse());
    EXPECT_TRUE(c->Collapse());
    EXPECT_NE(Running(b), nullptr);
    EXPECT_NE(Running(c), nullptr);
    EXPECT_FALSE(elsewhere->Collapse());
    RunAnimations();
    EXPECT_EQ(b->Height(), 30);
    EXPECT_EQ(elsewhere->Height(), 106);
}

TEST_F(CollapsePanelTest, ReversingARunningChangeOrdersTheEvents) {
    UseStyle(30, 5);
    TCollapsePanel* panel = NewPanel(194);
    TEventLog log;
    log.Attach(panel);
    std::vector<int> heights;
    panel->SetCollapse(true);
    // Two ticks bring the panel partway down from 200 towards 30, so the change is reversed while
    // its trigger is still active.
    TriggerThread()->DoTriggers();
    TriggerThread()->DoTriggers();
    const int midway = panel->Height();
    EXPECT_LT(midway, 200);
    panel->SetCollapse(false);
    // The collapse never ended: no after-event reports it.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"before collapse", "before expand"}));
    RunAnimations();
    // The expansion starts from the height reached midway and ends with one after-event of its
    // own.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"before collapse", "before expand", "after expand"}));
    EXPECT_EQ(panel->Height(), 200);
}

TEST_F(CollapsePanelTest, NewScalePercentRemakesTheStyleWithItsSizes) {
    CollapseHolder()->SetCollapsStyle(QStringLiteral("Standard"));
    TCollapsePanel* panel = NewPanel(100);
    const int percent = CollapsePanelScaler()->ScalePercent();
    // The expected sizes hold only if the general panel scale adds nothing: 20 at 100 percent
    // becomes 30 at 150.
    ASSERT_EQ(PanelScaler()->EffectiveScalePercent(), 100);
    EXPECT_EQ(panel->CollapsePanelHeaderHeight(), 20);
    CollapsePanelScaler()->SetScalePercent(150);
    EXPECT_EQ(panel->CollapsePanelHeaderHeight(), 30);
    // The panel does not wait for its next change of state but takes on the new expanded height at
    // once.
    EXPECT_EQ(panel->Height(), panel->HeightExpanded());
    // The scaler is shared by all panels, so the former value has to come back for the tests that
    // follow.
    CollapsePanelScaler()->SetScalePercent(percent);
    EXPECT_EQ(panel->CollapsePanelHeaderHeight(), 20);
}

TEST_F(CollapsePanelTest, DestroyingAnAnimatingPanelEndsItsAnimationQuietly) {
    UseStyle(30, 5);
    TCollapsePanel* panel = NewPanel(194);
    bool after = false;
    panel->OnAfterCollapse = [&](QObject*) { after = true; };
    panel->SetCollapse(true);
    ASSERT_NE(Running(panel), nullptr);
    // Counted while the panel is still registered; its destruction takes out exactly one entry,
    // and the style holder must not go on pointing to it.
    const int before = CollapseHolder()->Count();
    delete panel;
    EXPECT_FALSE(after);
    EXPECT_TRUE(TriggerThread()->Triggers().empty());
    EXPECT_EQ(CollapseHolder()->Count(), before - 1);
}

// The toolkit panel's events, republished: each fires where the toolkit fires it.
TEST_F(CollapsePanelTest, RepublishedEventsFireWhereTheToolkitFiresThem) {
    UseStyle(30, 5);
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    TCollapsePanel* panel = NewPanel(100);
    auto* label = new QLabel(QStringLiteral("child"), panel);
    label->setGeometry(10, 40, 50, 20);
    label->show();
    auto* edit = new QLineEdit(panel);
    edit->setGeometry(10, 65, 50, 20);
    edit->show();
    auto* outside = new QLineEdit(form.get());
    outside->setGeometry(250, 10, 50, 20);
    outside->show();
    outside->setFocus();
    std::vector<std::string> log;
    // The text is copied into the handler, since the argument is gone when the event fires; the
    // log is held by reference, so all handlers write into the same one.
    auto note = [&log](const std::string& entry) {
        return [&log, entry](QObject*) { log.push_back(entry); };
    };
    panel->OnClick = note("click");
    panel->OnDblClick = note("double click");
    panel->OnEnter = note("enter");
    panel->OnExit = note("exit");
    // The button is logged as its number in Qt: 1 for left, 2 for right.
    panel->OnMouseDown = [&](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
        log.push_back("down " + std::to_string(button) + " at " + std::to_string(x) + "," +
                      std::to_string(y));
    };
    panel->OnMouseUp = [&](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
        log.push_back("up " + std::to_string(button));
    };
    panel->OnMouseMove = [&](QObject*, Qt::KeyboardModifiers, int x, int y) {
        log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    panel->OnContextPopup = [&](QObject*, QPoint at, bool& handled) {
        log.push_back("menu " + std::to_string(at.x()) + "," + std::to_string(at.y()));
        handled = true;
    };
    // On a release Qt names the released button, but no longer counts it among the buttons held
    // down, hence the two different button arguments.
    auto mouse = [panel](QEvent::Type type, Qt::MouseButton button, QPoint at) {
        QMouseEvent e(type, at, panel->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(panel, &e);
    };
    // The cases share one panel and run in this order, so each must leave the focus and the
    // expanded state as the next one needs them.
    const struct {
        const char* name;
        std::function<void()> action;
        std::vector<std::string> logged;
    } cases[] = {
        {"right press and release on the surface",
         [&] {
             mouse(QEvent::MouseButtonPress, Qt::RightButton, {150, 50});
             mouse(QEvent::MouseButtonRelease, Qt::RightButton, {150, 50});
         },
         {"down 2 at 150,50", "up 2"}},
        {"left press and release on the header",
         [&] {
             // The press collapses the panel to 30 at once. The release at y 10 still lies inside
             // it, so the click is reported, after the up-event.
             mouse(QEvent::MouseButtonPress, Qt::LeftButton, {150, 10});
             mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {150, 10});
         },
         {"down 1 at 150,10", "up 1", "click"}},
        {"released outside the panel: no click",
         [&] {
             mouse(QEvent::MouseButtonPress, Qt::LeftButton, {150, 10});
             // At y 500 the release is well below the panel; the up-event still arrives because
             // the press began here, but it does not count as a click.
             mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {150, 500});
         },
         {"down 1 at 150,10", "up 1"}},
        {"over a child control: nothing",
         [&] {
             // Sent to the panel, though the point lies on the label: the handlers stay silent and
             // the panel does not toggle.
             mouse(QEvent::MouseButtonPress, Qt::LeftButton, {20, 45});
             mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {20, 45});
             mouse(QEvent::MouseMove, Qt::NoButton, {20, 45});
         },
         {}},
        {"double click",
         [&] {
             // One Qt event yields two entries, the double click first and then the press that
             // belongs to it.
             mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, {150, 10});
         },
         {"double click", "down 1 at 150,10"}},
        {"move without a button",
         [&] {
             mouse(QEvent::MouseMove, Qt::NoButton, {120, 30});
         },
         {"move 120,30"}},
        {"context menu",
         [&] {
             QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(140, 20),
                                 panel->mapToGlobal(QPoint(140, 20)));
             EXPECT_TRUE(QApplication::sendEvent(panel, &e));
         },
         {"menu 140,20"}},
        {"focus enters and leaves",
         [&] {
             // The focus goes to a child, not to the panel itself: entering and leaving are meant
             // for the panel with its contents. It ends outside again, where it began.
             edit->setFocus();
             outside->setFocus();
         },
         {"enter", "exit"}},
        {"resize",
         [&] {
             // Set only in this last case, because the toggling in the earlier ones changes the
             // height and would add resize entries to their logs.
             panel->OnResize = note("resize");
             panel->resize(250, panel->height());
         },
         {"resize"}},
    };
    panel->SetExpandSteps(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        c.action();
        EXPECT_EQ(log, c.logged);
        // Opens the panel again without animation, so that the next case finds it at full height.
        // Whatever this logs is cleared before the next action.
        panel->SetExpandImmediately(true); // a left press toggles the panel
    }
    EXPECT_EQ(panel->Alignment(), taCenter);
}

// Loading adapts the contents to the style's background: every control built on the toolkit's panel
// (the auto-size label and the band as well) stops drawing a background of its own, and one in the
// button-face colour of its own takes its parent's colour; inside those the same goes on.
TEST_F(CollapsePanelTest, LoadingPreparesEveryPanelBasedChild) {
    // Made without NewPanel, which would show the panel while it is still empty; the children have
    // to exist before the first polish prepares them.
    auto* panel = new TCollapsePanel(form.get());
    auto* buttonFaceLabel = new TAutoSizeLabel(panel);
    buttonFaceLabel->SetColor(clBtnFace);
    auto* redLabel = new TAutoSizeLabel(panel);
    redLabel->SetColor(clRed);
    Tov_Band* band = Tov_Band::Create<Tov_Band>(panel);
    band->SetUseDefaultColorHandling(true);
    band->SetColor(clBtnFace);
    // Switched on by hand, so that the check below sees it being switched off.
    band->SetParentBackground(true);
    auto* nestedLabel = new TAutoSizeLabel(band);
    // The comparison has to work on the resolved colour, as the symbolic clBtnFace and its RGB
    // value are different numbers. Lying in the band, the label also shows that the step goes
    // deeper than the direct children.
    nestedLabel->SetColor(ColorToRGB(clBtnFace)); // the same colour given as RGB
    const struct {
        const char* name;
        QWidget* control;
        bool parentColor;
    } cases[] = {
        {"label in button face", buttonFaceLabel, true},
        {"label in red", redLabel, false},
        {"band in button face", band, true},
        {"label in the band", nestedLabel, true},
    };
    // Rules out that the property was already set, so that a true found afterwards comes from the
    // loading.
    for (const auto& c : cases)
        ASSERT_FALSE(c.control->property("ParentColor").toBool()) << c.name;
    panel->show(); // the after-loading step runs when the panel is first polished
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->property("ParentColor").toBool(), c.parentColor);
        EXPECT_FALSE(c.control->property("ParentBackground").toBool());
    }
}

TEST(CaptionDoubleAmpersand, DoublesSingleAmpersandsUnlessAlreadyDoubled) {
    struct TCase {
        QString caption, drawn;
    };
    // In text drawn by Qt a single ampersand marks a shortcut letter and a doubled one shows as a
    // character. A caption that already holds a pair counts as prepared and stays whole: in A && B
    // & C the last, single one is not doubled either.
    const TCase cases[] = {
        {QStringLiteral("Suchen & Ersetzen"), QStringLiteral("Suchen && Ersetzen")},
        {QStringLiteral("A && B & C"), QStringLiteral("A && B & C")},
        {QStringLiteral("&Datei"), QStringLiteral("&&Datei")},
        {QString(), QString()},
    };
    for (const TCase& c : cases) {
        // A panel without parent that is never shown is enough, since the text is derived from the
        // caption alone.
        TCollapsePanel panel;
        panel.SetCaption(c.caption);
        EXPECT_EQ(panel.CaptionDoubleAmpersand(), c.drawn) << c.caption.toStdString();
    }
}

TEST(MakeFontKontrast, MovesTheFontColourUntilItStandsOut) {
    struct TCase {
        TColor font, base;
        float minKontrast;
        TColor result;
    };
    // Both cases ask for 0.5. Black on white already has it and is left alone, while white on
    // white has no contrast at all and ends at the middle grey 0x808080, not at full black.
    const TCase cases[] = {
        {clBlack, clWhite, 0.5f, clBlack},  // already enough
        {clWhite, clWhite, 0.5f, 0x808080}, // towards black is not enough: against the complement
    };
    for (const TCase& c : cases) {
        TCollapsePanel panel;
        panel.SetFontColor(c.font);
        panel.MakeFontKontrast(c.base, c.minKontrast);
        EXPECT_EQ(panel.FontColor(), c.result) << std::hex << c.font << " on " << c.base;
    }
}

} // namespace
} // namespace orma::test
