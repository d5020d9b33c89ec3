#pragma once
// What the collapse panel's tests share: a form class whose name the registry key carries, a style
// of chosen heights, the fixture with a shown form, and a log of the panel's events.
#include "orma/collapse/CollapsePanel.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// A form class of its own, whose name the registry key of a panel on it carries.
class TForm1 : public QWidget {
    Q_OBJECT
};

namespace orma::test {

// Header height and bottom space as chosen; collapsed height = header height.
class TMeasureStyle : public TCollapsStyle {
public:
    static const TCollapsStyleClass Class;
    // collapsedExtra: added to the header height for the collapsed height
    TMeasureStyle(int header, int bottom, int collapsedExtra = 0);
    [[nodiscard]] const TCollapsStyleClass* ClassType() const override { return &Class; }
    [[nodiscard]] int GetCollapsePanelHeaderHeight(const TCollapsePanel*) const override { return header_; }
    [[nodiscard]] int GetCollapsePanelBottomSpace(const TCollapsePanel*) const override { return bottom_; }

private:
    int header_, bottom_;
};

class CollapsePanelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void UseStyle(int header, int bottom, int collapsedExtra = 0);
    // A shown panel on the form; with a child whose bottom edge is at childBottom unless 0.
    TCollapsePanel* NewPanel(int childBottom = 0, QWidget* parent = nullptr);
    static void RunAnimations();
    static TTriggerObject* Running(const TCollapsePanel* panel);

    std::unique_ptr<TForm1> form;
};

// Records the panel's events in order.
struct TEventLog {
    std::vector<std::string> entries;
    void Attach(TCollapsePanel* panel);
};

} // namespace orma::test
