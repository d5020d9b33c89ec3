// The collapse panel and the user: a click toggles, a clicked panel is kept in view in a scroll area,
// focus collapses and expands, visibility on the screen.
#include "tests/collapse/CollapsePanelFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace orma::test {
namespace {

TEST_F(CollapsePanelTest, ClickOnThePanelsOwnSurfaceToggles) {
    UseStyle(30, 5);
    TCollapsePanel* panel = NewPanel(100);
    auto* label = new QLabel(QStringLiteral("child"), panel);
    label->setGeometry(10, 40, 50, 20);
    label->show();
    panel->SetExpandSteps(0);
    auto click = [](QWidget* target, QPoint at) {
        // The press alone is sent, because the panel toggles on the press and does not wait for
        // the release.
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    };
    click(panel, {100, 10});
    EXPECT_TRUE(panel->Collapse());
    click(panel, {100, 10});
    EXPECT_FALSE(panel->Collapse());
    // The event goes straight to the panel, past Qt's own search for the widget under the mouse,
    // so the panel itself has to notice that the label covers x 10 to 59 and y 40 to 59.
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
    // Expanded, the panel is 300 + 5 + 1 = 306 high and would reach from 700 to 1006, far below a
    // view of at most 400, yet it is low enough to fit into the view as a whole.
    panel->move(0, 700);
    area->setWidget(column);
    area->show();
    panel->SetExpandSteps(0);
    panel->SetCollapse(true);
    // The collapse above was only preparation and ran at once; the click's expansion has to be
    // animated so that the steps in between can be checked.
    panel->SetExpandSteps(-1);
    area->verticalScrollBar()->setValue(0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 10), panel->mapToGlobal(QPointF(100, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &press);
    ASSERT_NE(Running(panel), nullptr);
    auto inView = [&] {
        // Measured against the viewport, the position changes with the scroll bar although the
        // panel stays at 700 in the column.
        const int top = panel->mapTo(area->viewport(), QPoint(0, 0)).y();
        return top >= 0 && top + panel->height() <= area->viewport()->height();
    };
    while (!TriggerThread()->Triggers().empty()) {
        TriggerThread()->DoTriggers();
        // Checked after each tick, since the scrolling has to keep up with the growing height and
        // not just be right at the end.
        EXPECT_TRUE(inView()) << panel->height();
    }
    EXPECT_EQ(panel->Height(), 306);
    EXPECT_TRUE(inView());
}

TEST_F(CollapsePanelTest, FocusCollapsesAndExpandsOnlyWithAutoCollapseOnLostFocus) {
    UseStyle(30, 5);
    form->activateWindow();
    // Qt gives widgets the keyboard focus only in the active window; without this the setFocus
    // calls below would change nothing.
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
    // The line edit inside still has the focus here, so its loss reaches a panel with the
    // automatic collapse switched on.
    delete panel; // the focus leaves while the panel is being destroyed
    EXPECT_EQ(CollapseHolder()->IndexOf(panel), -1);
}

TEST_F(CollapsePanelTest, IsVisibleLooksAtTheVerticalExtentOnTheScreen) {
    // With the form in the screen's corner, positions on the form are close to positions on the
    // screen.
    form->move(0, 0);
    TCollapsePanel* panel = NewPanel(100);
    panel->move(0, 10);
    EXPECT_TRUE(panel->IsVisible(true));
    const QRect screen = panel->screen()->geometry();
    panel->move(5000, 10); // the horizontal position plays no part
    EXPECT_TRUE(panel->IsVisible(false));
    // The lower half of the panel now hangs below the screen's edge, and with false such a partly
    // visible panel counts as not visible.
    panel->move(0, screen.height() - panel->height() / 2);
    EXPECT_FALSE(panel->IsVisible(false));
}

} // namespace
} // namespace orma::test
