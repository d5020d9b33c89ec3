// The collapse panel: state changes, heights, step counts, events, accordion, plain-panel mode,
// registry persistence. Animations are driven tick by tick.
#include "orma/collapse/CollapsePanel.h"

#include "orma/collapse/CollapsePanel.Styles.Default.h"
#include "orma/controls/AutoSizeLabel.h"
#include "orma/controls/ov_Band.h"
#include "orma/platform/RegIniFile.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A form class of its own, whose name the registry key of a panel on it carries.
class TForm1 : public QWidget {
    Q_OBJECT
};

namespace orma {
namespace {

// Header height and bottom space as chosen; collapsed height = header height.
class TMeasureStyle : public TCollapsStyle {
public:
    static const TCollapsStyleClass Class;
    // collapsedExtra: added to the header height for the collapsed height
    TMeasureStyle(int header, int bottom, int collapsedExtra = 0) : fHeader(header), fBottom(bottom) {
        fShadowWidth = collapsedExtra;
    }
    [[nodiscard]] const TCollapsStyleClass* ClassType() const override { return &Class; }
    [[nodiscard]] int GetCollapsePanelHeaderHeight(const TCollapsePanel*) const override { return fHeader; }
    [[nodiscard]] int GetCollapsePanelBottomSpace(const TCollapsePanel*) const override { return fBottom; }

private:
    int fHeader, fBottom;
};
const TCollapsStyleClass TMeasureStyle::Class{
    "TMeasureStyle", [] { return std::unique_ptr<TCollapsStyle>(new TMeasureStyle(16, 5)); }};

class CollapsePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>();
        form->resize(400, 800);
        form->show();
    }
    void TearDown() override {
        form.reset();
        CollapseHolder()->SetCollapsStyleObj(std::make_unique<TCollapsStyleInvert>());
        ASSERT_TRUE(TriggerThread()->Triggers().empty());
    }

    static void UseStyle(int header, int bottom, int collapsedExtra = 0) {
        CollapseHolder()->SetCollapsStyleObj(std::make_unique<TMeasureStyle>(header, bottom, collapsedExtra));
    }

    // A shown panel on the form; with a child whose bottom edge is at childBottom unless 0.
    TCollapsePanel* NewPanel(int childBottom = 0, QWidget* parent = nullptr) {
        auto* panel = new TCollapsePanel(parent ? parent : form.get());
        panel->resize(200, panel->height());
        if (childBottom > 0) {
            auto* child = new QWidget(panel);
            child->setGeometry(10, childBottom - 20, 50, 20);
        }
        panel->show();
        return panel;
    }

    static void RunAnimations() {
        for (int guard = 0; guard < 200 && !TriggerThread()->Triggers().empty(); ++guard)
            TriggerThread()->DoTriggers();
    }

    static TTriggerObject* Running(const TCollapsePanel* panel) {
        for (TTriggerObject* trigger : TriggerThread()->Triggers())
            if (trigger->Control() == panel)
                return trigger;
        return nullptr;
    }

    std::unique_ptr<TForm1> form;
};

// Records the panel's events in order.
struct TEventLog {
    std::vector<std::string> entries;
    void Attach(TCollapsePanel* panel) {
        panel->OnBeforeCollapse = [this](QObject*) { entries.push_back("before collapse"); };
        panel->OnAfterCollapse = [this](QObject*) { entries.push_back("after collapse"); };
        panel->OnBeforeExpand = [this](QObject*) { entries.push_back("before expand"); };
        panel->OnAfterExpand = [this](QObject*) { entries.push_back("after expand"); };
    }
};

TEST_F(CollapsePanelTest, HeightExpandedFollowsTheLowestVisibleChild) {
    UseStyle(40, 9);
    TCollapsePanel* panel = NewPanel(100);
    EXPECT_EQ(panel->HeightExpanded(), 110); // bottom edge 100 + bottom space 9 + 1
    EXPECT_EQ(panel->Height(), 110);         // and the panel rests there
    panel->findChild<QWidget*>()->hide();
    EXPECT_EQ(panel->HeightExpanded(), 40); // no visible child: the header height
    EXPECT_EQ(NewPanel()->HeightExpanded(), 40);
}

TEST_F(CollapsePanelTest, AutomaticAndChosenStepCounts) {
    UseStyle(30, 5);
    struct Case {
        int expandedHeight, expandSteps, steps;
    };
    const Case cases[] = {
        {300, -1, 14}, // d = 270
        {130, -1, 8},  // d = 100
        {400, -1, 15}, // d >= 300
        {130, 3, 3},   {130, 80, 50},
    };
    for (const Case& c : cases) {
        TCollapsePanel* panel = NewPanel(c.expandedHeight - 6);
        ASSERT_EQ(panel->Height(), c.expandedHeight);
        panel->SetExpandSteps(c.expandSteps);
        panel->SetCollapse(true);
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
            panel->SetExpandImmediately(false);
        } else {
            panel->SetExpandSteps(0);
            panel->SetCollapse(true);
        }
        EXPECT_EQ(panel->Height(), 30);
        EXPECT_FALSE(panel->Sizeing());
        EXPECT_EQ(log.entries, (std::vector<std::string>{"before collapse", "after collapse"}));
        EXPECT_EQ(Running(panel), nullptr);
        EXPECT_EQ(panel->ExpandSteps(), immediately ? -1 : 0); // restored after ExpandImmediately
    }
}

TEST_F(CollapsePanelTest, SwitchesOffAnimation) {
    UseStyle(30, 5);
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
    panel->SetCollapse(true);
    EXPECT_TRUE(panel->Collapse());
    EXPECT_FALSE(panel->Sizeing());
    EXPECT_EQ(Running(panel), nullptr);
    EXPECT_EQ(panel->Height(), 40);
    EXPECT_EQ(log.entries, std::vector<std::string>{"before collapse"});
    panel->resize(210, 40); // the next resize re-expands: to the collapsed height
    EXPECT_EQ(panel->Height(), 30);
}

TEST_F(CollapsePanelTest, SideAlignedPanelsAndChildrenBlockCollapsing) {
    UseStyle(30, 5);
    TAlignPanel host(form.get());
    host.setGeometry(0, 0, 300, 300);
    host.show();
    for (const TAlign align : {TAlign::alClient, TAlign::alLeft, TAlign::alRight}) {
        TCollapsePanel* panel = NewPanel(100, &host);
        panel->SetAlign(align);
        panel->SetCollapse(true);
        EXPECT_FALSE(panel->Collapse()) << static_cast<int>(align);
        delete panel;
    }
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
    EXPECT_EQ(panel->HeightExpanded(), 0); // no header space
}

TEST_F(CollapsePanelTest, ExpandingWithCollapseOtherPanelsCollapsesTheSiblingsOnly) {
    UseStyle(30, 5);
    QWidget group(form.get());
    group.show();
    TCollapsePanel* a = NewPanel(100, &group);
    TCollapsePanel* b = NewPanel(100, &group);
    TCollapsePanel* c = NewPanel(100, &group);
    TCollapsePanel* elsewhere = NewPanel(100);
    a->SetExpandSteps(0);
    a->SetCollapse(true);
    a->SetCollapseOtherPanels(true); // switching it on collapses the siblings at once
    EXPECT_TRUE(b->Collapse());
    EXPECT_TRUE(c->Collapse());
    RunAnimations();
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
    TriggerThread()->DoTriggers();
    TriggerThread()->DoTriggers();
    const int midway = panel->Height();
    EXPECT_LT(midway, 200);
    panel->SetCollapse(false);
    // The collapse never ended: no after-event reports it.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"before collapse", "before expand"}));
    RunAnimations();
    EXPECT_EQ(log.entries, (std::vector<std::string>{"before collapse", "before expand", "after expand"}));
    EXPECT_EQ(panel->Height(), 200);
}

TEST_F(CollapsePanelTest, ChildrenLieOutOfSightOnlyWhileCollapsedAtRest) {
    UseStyle(30, 5);
    TCollapsePanel* panel = NewPanel();
    auto* edit = new QLineEdit(panel);
    edit->setFixedHeight(40); // taller than the header, so that the panel has something to fold
    SetWidgetAlign(edit, TAlign::alTop);
    edit->show();
    panel->RealignNow();
    panel->ReExpand();
    const int restingTop = edit->y();
    EXPECT_LT(restingTop, panel->Height());
    panel->SetCollapse(true);
    TriggerThread()->DoTriggers();
    EXPECT_EQ(edit->y(), restingTop); // during the animation: placed normally, clipped by the height
    RunAnimations();
    EXPECT_EQ(edit->y(), restingTop + 5000);
    panel->SetCollapse(false);
    TriggerThread()->DoTriggers();
    EXPECT_EQ(edit->y(), restingTop);
    RunAnimations();
}

TEST_F(CollapsePanelTest, ClickOnThePanelsOwnSurfaceToggles) {
    UseStyle(30, 5);
    TCollapsePanel* panel = NewPanel(100);
    auto* label = new QLabel(QStringLiteral("child"), panel);
    label->setGeometry(10, 40, 50, 20);
    label->show();
    panel->SetExpandSteps(0);
    auto click = [](QWidget* target, QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    };
    click(panel, {100, 10});
    EXPECT_TRUE(panel->Collapse());
    click(panel, {100, 10});
    EXPECT_FALSE(panel->Collapse());
    click(panel, {20, 45}); // on the label: the panel stays as it is
    EXPECT_FALSE(panel->Collapse());
    click(panel, {150, 60}); // anywhere on its own surface, not only the header
    EXPECT_TRUE(panel->Collapse());
}

TEST_F(CollapsePanelTest, ClickedPanelInAScrollAreaIsKeptInView) {
    UseStyle(30, 5);
    auto* area = new QScrollArea(form.get());
    area->setGeometry(0, 0, 300, 400);
    auto* column = new QWidget;
    column->resize(280, 1200);
    TCollapsePanel* panel = NewPanel(300, column);
    panel->move(0, 700);
    area->setWidget(column);
    area->show();
    panel->SetExpandSteps(0);
    panel->SetCollapse(true);
    panel->SetExpandSteps(-1);
    area->verticalScrollBar()->setValue(0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 10), panel->mapToGlobal(QPointF(100, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &press);
    ASSERT_NE(Running(panel), nullptr);
    auto inView = [&] {
        const int top = panel->mapTo(area->viewport(), QPoint(0, 0)).y();
        return top >= 0 && top + panel->height() <= area->viewport()->height();
    };
    while (!TriggerThread()->Triggers().empty()) {
        TriggerThread()->DoTriggers();
        EXPECT_TRUE(inView()) << panel->height();
    }
    EXPECT_EQ(panel->Height(), 306);
    EXPECT_TRUE(inView());
}

TEST_F(CollapsePanelTest, NewScalePercentRemakesTheStyleWithItsSizes) {
    CollapseHolder()->SetCollapsStyle(QStringLiteral("Standard"));
    TCollapsePanel* panel = NewPanel(100);
    const int percent = CollapsePanelScaler()->ScalePercent();
    ASSERT_EQ(PanelScaler()->EffectiveScalePercent(), 100);
    EXPECT_EQ(panel->CollapsePanelHeaderHeight(), 20);
    CollapsePanelScaler()->SetScalePercent(150);
    EXPECT_EQ(panel->CollapsePanelHeaderHeight(), 30);
    EXPECT_EQ(panel->Height(), panel->HeightExpanded());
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
    const int before = CollapseHolder()->Count();
    delete panel;
    EXPECT_FALSE(after);
    EXPECT_TRUE(TriggerThread()->Triggers().empty());
    EXPECT_EQ(CollapseHolder()->Count(), before - 1);
}

TEST_F(CollapsePanelTest, FocusCollapsesAndExpandsOnlyWithAutoCollapseOnLostFocus) {
    UseStyle(30, 5);
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    TCollapsePanel* panel = NewPanel(100);
    auto* inside = new QLineEdit(panel);
    inside->setGeometry(10, 40, 50, 20);
    inside->show();
    auto* outside = new QLineEdit(form.get());
    outside->setGeometry(250, 10, 50, 20);
    outside->show();
    panel->SetExpandSteps(0);
    outside->setFocus();
    inside->setFocus();
    outside->setFocus();
    EXPECT_FALSE(panel->Collapse()); // not switched on
    panel->SetAutoCollapseOnLostFocus(true);
    inside->setFocus();
    outside->setFocus();
    EXPECT_TRUE(panel->Collapse());
    inside->setFocus();
    EXPECT_FALSE(panel->Collapse());
    delete panel; // the focus leaves while the panel is being destroyed
    EXPECT_EQ(CollapseHolder()->IndexOf(panel), -1);
}

TEST_F(CollapsePanelTest, SizeLimitsApplyOnlyWhileExpandedAtRest) {
    UseStyle(30, 5);
    TCollapsePanel* panel = NewPanel(100); // expanded height 106
    panel->SetConstraints({0, 150, 0, 0});
    EXPECT_EQ(panel->Height(), 150);
    panel->SetCollapse(true);
    RunAnimations();
    EXPECT_EQ(panel->Height(), 30); // smaller than its minimum while collapsed
    panel->SetCollapse(false);
    RunAnimations();
    EXPECT_EQ(panel->Height(), 150);
    // A client-aligned panel keeps room for 80 pixels below its collapsed height.
    TAlignPanel host(form.get());
    host.setGeometry(0, 0, 300, 60);
    TCollapsePanel* client = NewPanel(20, &host);
    client->SetAlign(TAlign::alClient);
    EXPECT_EQ(client->minimumHeight(), 30 + 80);
    client->SetAutoConstraint(false);
    EXPECT_EQ(client->minimumHeight(), 0);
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
    auto note = [&log](const std::string& entry) {
        return [&log, entry](QObject*) { log.push_back(entry); };
    };
    panel->OnClick = note("click");
    panel->OnDblClick = note("double click");
    panel->OnEnter = note("enter");
    panel->OnExit = note("exit");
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
    auto mouse = [panel](QEvent::Type type, Qt::MouseButton button, QPoint at) {
        QMouseEvent e(type, at, panel->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(panel, &e);
    };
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
             mouse(QEvent::MouseButtonPress, Qt::LeftButton, {150, 10});
             mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {150, 10});
         },
         {"down 1 at 150,10", "up 1", "click"}},
        {"released outside the panel: no click",
         [&] {
             mouse(QEvent::MouseButtonPress, Qt::LeftButton, {150, 10});
             mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {150, 500});
         },
         {"down 1 at 150,10", "up 1"}},
        {"over a child control: nothing",
         [&] {
             mouse(QEvent::MouseButtonPress, Qt::LeftButton, {20, 45});
             mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {20, 45});
             mouse(QEvent::MouseMove, Qt::NoButton, {20, 45});
         },
         {}},
        {"double click",
         [&] {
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
             edit->setFocus();
             outside->setFocus();
         },
         {"enter", "exit"}},
        {"resize",
         [&] {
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
        panel->SetExpandImmediately(true); // a left press toggles the panel
    }
    EXPECT_EQ(panel->Alignment(), taCenter);
}

// OnCanResize may refuse a height and OnConstrainedResize narrow the limits, as the toolkit asks
// them before every size change.
TEST_F(CollapsePanelTest, ResizeHandlersDecideTheHeight) {
    UseStyle(30, 5);
    TCollapsePanel* panel = NewPanel(100); // expanded height 106
    panel->SetExpandSteps(0);
    panel->OnCanResize = [](QObject*, int&, int& newHeight, bool& resize) { resize = newHeight != 30; };
    panel->SetCollapse(true); // down to 30: refused
    EXPECT_EQ(panel->Height(), 106);
    panel->OnCanResize = nullptr;
    panel->SetCollapse(false);
    panel->OnConstrainedResize = [](QObject*, int&, int&, int&, int& maxHeight) { maxHeight = 80; };
    panel->SetHeight(300);
    EXPECT_EQ(panel->Height(), 80);
}

// The alignment request re-expands only a panel that owns no components: child controls do not
// count, a timer made with the panel as its owner does.
TEST_F(CollapsePanelTest, AlignmentRequestReExpandsOnlyAPanelThatOwnsNoComponents) {
    UseStyle(30, 5);
    for (const bool ownsATimer : {false, true}) {
        SCOPED_TRACE(ownsATimer);
        TCollapsePanel* panel = NewPanel(60); // a child from 40 to 60: height 66
        ASSERT_EQ(panel->Height(), 66);
        if (ownsATimer)
            new QTimer(panel);
        panel->findChild<QWidget*>()->setFixedHeight(60); // its bottom edge now at 100
        QApplication::sendPostedEvents(panel, QEvent::LayoutRequest);
        EXPECT_EQ(panel->Height(), ownsATimer ? 66 : 106);
    }
}

// Loading adapts the contents to the style's background: every control built on the toolkit's panel
// (the auto-size label and the band as well) stops drawing a background of its own, and one in the
// button-face colour of its own takes its parent's colour; inside those the same goes on.
TEST_F(CollapsePanelTest, LoadingPreparesEveryPanelBasedChild) {
    auto* panel = new TCollapsePanel(form.get());
    auto* buttonFaceLabel = new TAutoSizeLabel(panel);
    buttonFaceLabel->SetColor(clBtnFace);
    auto* redLabel = new TAutoSizeLabel(panel);
    redLabel->SetColor(clRed);
    Tov_Band* band = Tov_Band::Create<Tov_Band>(panel);
    band->SetUseDefaultColorHandling(true);
    band->SetColor(clBtnFace);
    band->SetParentBackground(true);
    auto* nestedLabel = new TAutoSizeLabel(band);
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
    for (const auto& c : cases)
        ASSERT_FALSE(c.control->property("ParentColor").toBool()) << c.name;
    panel->show(); // the after-loading step runs when the panel is first polished
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->property("ParentColor").toBool(), c.parentColor);
        EXPECT_FALSE(c.control->property("ParentBackground").toBool());
    }
}

TEST_F(CollapsePanelTest, IsVisibleLooksAtTheVerticalExtentOnTheScreen) {
    form->move(0, 0);
    TCollapsePanel* panel = NewPanel(100);
    panel->move(0, 10);
    EXPECT_TRUE(panel->IsVisible(true));
    const QRect screen = panel->screen()->geometry();
    panel->move(5000, 10); // the horizontal position plays no part
    EXPECT_TRUE(panel->IsVisible(false));
    panel->move(0, screen.height() - panel->height() / 2);
    EXPECT_FALSE(panel->IsVisible(false));
}

TEST(CaptionDoubleAmpersand, DoublesSingleAmpersandsUnlessAlreadyDoubled) {
    struct Case {
        QString caption, drawn;
    };
    const Case cases[] = {
        {QStringLiteral("Suchen & Ersetzen"), QStringLiteral("Suchen && Ersetzen")},
        {QStringLiteral("A && B & C"), QStringLiteral("A && B & C")},
        {QStringLiteral("&Datei"), QStringLiteral("&&Datei")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        TCollapsePanel panel;
        panel.SetCaption(c.caption);
        EXPECT_EQ(panel.CaptionDoubleAmpersand(), c.drawn) << c.caption.toStdString();
    }
}

TEST(MakeFontKontrast, MovesTheFontColourUntilItStandsOut) {
    struct Case {
        TColor font, base;
        float minKontrast;
        TColor result;
    };
    const Case cases[] = {
        {clBlack, clWhite, 0.5f, clBlack},  // already enough
        {clWhite, clWhite, 0.5f, 0x808080}, // towards black is not enough: against the complement
    };
    for (const Case& c : cases) {
        TCollapsePanel panel;
        panel.SetFontColor(c.font);
        panel.MakeFontKontrast(c.base, c.minKontrast);
        EXPECT_EQ(panel.FontColor(), c.result) << std::hex << c.font << " on " << c.base;
    }
}

class CollapsePanelRegistryTest : public CollapsePanelTest {
protected:
    void SetUp() override {
        CollapsePanelTest::SetUp();
        title = QGuiApplication::applicationDisplayName();
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Demo"));
    }
    void TearDown() override {
        QGuiApplication::setApplicationDisplayName(title);
        CollapsePanelTest::TearDown();
    }
    QString title;
};

TEST_F(CollapsePanelRegistryTest, KeyPathFromFormAndNameOrFromAutoSaveByName) {
    TCollapsePanel* panel = NewPanel(100);
    panel->setObjectName(QStringLiteral("Panel1"));
    EXPECT_EQ(panel->IniPfad(),
              QStringLiteral("Software\\ORMA Software\\Demo\\CollapsePanels\\TForm1Panel1"));
    panel->SetAutoSaveByName(QStringLiteral("  Filter "));
    EXPECT_EQ(panel->IniPfad(), QStringLiteral("Software\\ORMA Software\\Demo\\CollapsePanels\\Filter"));
    panel->SetAutoSaveByName(QStringLiteral("Filter"));
    EXPECT_EQ(panel->IniPfad(), QStringLiteral("Software\\ORMA Software\\Demo\\CollapsePanels\\Filter"));
    panel->SetAutoSaveByName(QStringLiteral("Andere"));
    EXPECT_EQ(panel->IniPfad(), QStringLiteral("Software\\ORMA Software\\Demo\\CollapsePanels\\Andere"));
    TCollapsePanel alone;
    alone.setObjectName(QStringLiteral("Solo"));
    EXPECT_EQ(alone.IniPfad(),
              QStringLiteral("Software\\ORMA Software\\Demo\\CollapsePanels\\TCollapsePanelSolo"));
}

TEST_F(CollapsePanelRegistryTest, StoredValuesLoadAsCollapsedExpandedOrKeepTheState) {
    UseStyle(30, 5);
    struct Case {
        const char* stored; // null: no value
        bool before, after;
    };
    const Case cases[] = {
        {"5", false, true},     {"0", true, false},    {"1", false, true}, {"Wort", true, true},
        {"Wort", false, false}, {nullptr, true, true}, {"", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        TCollapsePanel* panel = NewPanel(100);
        panel->SetAutoSaveByName(QStringLiteral("Case%1").arg(++n));
        panel->SetExpandSteps(0);
        panel->SetCollapse(c.before);
        if (c.stored) {
            TRegIniFile reg(panel->IniPfad());
            reg.WriteString(QString(), QString(), QString::fromLatin1(c.stored));
        }
        panel->LoadEinstellungen();
        EXPECT_EQ(panel->Collapse(), c.after) << (c.stored ? c.stored : "(missing)");
    }
}

TEST_F(CollapsePanelRegistryTest, WriteAndAutoSaveStoreOneOrZero) {
    TCollapsePanel* panel = NewPanel(100);
    panel->SetAutoSaveByName(QStringLiteral("Saved"));
    panel->SetExpandSteps(0);
    panel->WriteEinstellungen();
    EXPECT_EQ(TRegIniFile(panel->IniPfad()).ReadString(QString(), QString(), QString()), QStringLiteral("0"));
    panel->SetCollapse(true);
    panel->SetAutoSave(true);
    const QString key = panel->IniPfad();
    delete panel;
    EXPECT_EQ(TRegIniFile(key).ReadString(QString(), QString(), QString()), QStringLiteral("1"));
    // AutoLoad reads it back when a new panel is first polished.
    auto* again = new TCollapsePanel(form.get());
    again->SetAutoSaveByName(QStringLiteral("Saved"));
    again->SetAutoLoad(true);
    again->SetExpandSteps(0);
    auto* child = new QWidget(again);
    child->setGeometry(10, 60, 50, 20);
    again->show();
    EXPECT_TRUE(again->Collapse());
}

} // namespace
} // namespace orma

#include "CollapsePanelTest.moc"
