// The collapse panel's heights: expanded height from the children, children out of sight while
// collapsed, size limits, resize handlers, the alignment request.
#include "tests/collapse/CollapsePanelFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

namespace orma::test {
namespace {

TEST_F(CollapsePanelTest, HeightExpandedFollowsTheLowestVisibleChild) {
    UseStyle(40, 9);
    TCollapsePanel* panel = NewPanel(100);
    EXPECT_EQ(panel->HeightExpanded(), 110); // bottom edge 100 + bottom space 9 + 1
    EXPECT_EQ(panel->Height(), 110);         // and the panel rests there
    panel->findChild<QWidget*>()->hide();
    EXPECT_EQ(panel->HeightExpanded(), 40); // no visible child: the header height
    EXPECT_EQ(NewPanel()->HeightExpanded(), 40);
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

} // namespace
} // namespace orma::test
