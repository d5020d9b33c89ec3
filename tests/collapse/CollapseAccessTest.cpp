// A collapse panel for keyboard and screen-reader users: the focus never rests on a child hidden in a
// collapsed panel, a panel that takes the focus toggles with Space and Enter and shows a focus frame,
// and Qt's accessibility interface reports the caption as shown, the state and the toggle action.
#include "orma/collapse/CollapsePanel.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orma {
namespace {

// A window with a field above and below a panel that holds two fields; changes without animation.
class CollapseAccess : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 400);
        above = new QLineEdit(&window);
        above->setGeometry(0, 0, 300, 24);
        panel = new TCollapsePanel(&window);
        panel->setGeometry(0, 30, 300, 200);
        panel->SetCaption(QStringLiteral("Filter && Suche"));
        panel->SetExpandSteps(0);
        inside1 = new QLineEdit(panel);
        inside1->setGeometry(10, 40, 100, 24);
        inside2 = new QLineEdit(panel);
        inside2->setGeometry(10, 70, 100, 24);
        below = new QLineEdit(&window);
        below->setGeometry(0, 300, 300, 24);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    QWidget window;
    QLineEdit* above;
    TCollapsePanel* panel;
    QLineEdit* inside1;
    QLineEdit* inside2;
    QLineEdit* below;
};

TEST_F(CollapseAccess, TabAndShiftTabPassACollapsedPanelWhoseChildrenDoNotExpandIt) {
    panel->SetAutoExpandOnFocus(false);
    panel->SetCollapse(true);
    above->setFocus();
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), below);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), above);
    inside2->setFocus(); // from code, too
    EXPECT_FALSE(panel->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(panel->Collapse());
    // Expanded, the panel's fields are in the chain again.
    panel->SetCollapse(false);
    above->setFocus();
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), inside1);
}

TEST_F(CollapseAccess, WithAutoExpandOnFocusTheFocusArrivingInsideExpandsThePanel) {
    panel->SetCollapse(true);
    above->setFocus();
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), inside1);
    EXPECT_FALSE(panel->Collapse()) << "a child has the focus in a collapsed panel";
    EXPECT_TRUE(panel->rect().contains(inside1->geometry()));
}

TEST_F(CollapseAccess, APanelThatTakesTheFocusTogglesWithSpaceAndEnter) {
    panel->setFocusPolicy(Qt::StrongFocus);
    panel->setFocus();
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        const bool before = panel->Collapse();
        Press(key);
        EXPECT_NE(panel->Collapse(), before) << key;
    }
    EXPECT_TRUE(panel->hasFocus());
}

TEST_F(CollapseAccess, APanelWithTheFocusShowsAFocusFrameInItsHeader) {
    panel->setFocusPolicy(Qt::StrongFocus);
    above->setFocus();
    const QImage without = panel->grab().toImage();
    Press(Qt::Key_Tab); // a keyboard user's way in: a click shows no frame, as with native controls
    ASSERT_TRUE(panel->hasFocus());
    const QImage with = panel->grab().toImage();
    ASSERT_EQ(with.size(), without.size());
    const int ratio = qRound(with.devicePixelRatio());
    const int contentTop = inside1->y() * ratio;
    int changedInHeader = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                ASSERT_LT(y, contentTop) << "the frame stays off the panel's content";
                ++changedInHeader;
            }
    EXPECT_GT(changedInHeader, 0);
}

TEST_F(CollapseAccess, APanelWithoutTabStopLeavesTheKeysAlone) {
    inside1->setFocus();
    Press(Qt::Key_Space);
    EXPECT_FALSE(panel->Collapse());
    EXPECT_EQ(inside1->text(), QStringLiteral(" "));
}

TEST_F(CollapseAccess, ReportsItsCaptionStateAndToggleAction) {
    panel->setFocusPolicy(Qt::StrongFocus);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(panel);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Grouping);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Filter & Suche"))
        << "as the header shows it";
    EXPECT_TRUE(accessible->state().expandable);
    EXPECT_TRUE(accessible->state().expanded);
    EXPECT_FALSE(accessible->state().collapsed);
    EXPECT_TRUE(accessible->state().focusable);
    EXPECT_GE(accessible->indexOfChild(QAccessible::queryAccessibleInterface(inside1)), 0);

    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::toggleAction()});
    EXPECT_EQ(actions->keyBindingsForAction(QAccessibleActionInterface::toggleAction()).size(), 2);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(panel->Collapse());
    EXPECT_TRUE(accessible->state().collapsed);
    EXPECT_FALSE(accessible->state().expanded);

    // As a plain panel it neither collapses nor claims to.
    panel->SetAsPanel(true);
    EXPECT_FALSE(accessible->state().expandable);
    EXPECT_TRUE(accessible->actionInterface()->actionNames().isEmpty());
}

} // namespace
} // namespace orma
