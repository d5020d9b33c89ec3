/*
 * Gives each test a fresh, shown form and clears up after it, and builds on that form panels whose
 * heights can be worked out in advance. A test picks a style with UseStyle, makes panels with
 * NewPanel, starts a change and then drives the shared trigger thread by hand through
 * RunAnimations. The style holder and the trigger thread outlive a test, so TearDown puts the
 * style back and checks that no animation is left.
 */
#include "tests/collapse/CollapsePanelFixture.h"

#include "orma/collapse/CollapsePanel.Styles.Default.h"

namespace orma::test {

TMeasureStyle::TMeasureStyle(int header, int bottom, int collapsedExtra) : header_(header), bottom_(bottom) {
    // The base class adds this to the header height: header 40 and extra -10 collapse to 30.
    fShadowWidth = collapsedExtra;
}

const TCollapsStyleClass TMeasureStyle::Class{
    "TMeasureStyle", [] { return std::unique_ptr<TCollapsStyle>(new TMeasureStyle(16, 5)); }};

void CollapsePanelTest::SetUp() {
    form = std::make_unique<TForm1>();
    form->resize(400, 800);
    form->show();
}

void CollapsePanelTest::TearDown() {
    // The panels go with the form, which ends their animations before the check below.
    form.reset();
    CollapseHolder()->SetCollapsStyleObj(std::make_unique<TCollapsStyleInvert>());
    ASSERT_TRUE(TriggerThread()->Triggers().empty());
}

void CollapsePanelTest::UseStyle(int header, int bottom, int collapsedExtra) {
    CollapseHolder()->SetCollapsStyleObj(std::make_unique<TMeasureStyle>(header, bottom, collapsedExtra));
}

TCollapsePanel* CollapsePanelTest::NewPanel(int childBottom, QWidget* parent) {
    auto* panel = new TCollapsePanel(parent ? parent : form.get());
    panel->resize(200, panel->height());
    if (childBottom > 0) {
        auto* child = new QWidget(panel);
        // The child is 20 high: childBottom 194 puts its top at 174, and bottom space 5 plus 1
        // makes the panel 200 high.
        child->setGeometry(10, childBottom - 20, 50, 20);
    }
    panel->show();
    return panel;
}

void CollapsePanelTest::RunAnimations() {
    // The limit of 200 rounds keeps an animation that never ends from hanging the test.
    for (int guard = 0; guard < 200 && !TriggerThread()->Triggers().empty(); ++guard)
        TriggerThread()->DoTriggers();
}

TTriggerObject* CollapsePanelTest::Running(const TCollapsePanel* panel) {
    for (TTriggerObject* trigger : TriggerThread()->Triggers())
        if (trigger->Control() == panel)
            return trigger;
    return nullptr;
}

void TEventLog::Attach(TCollapsePanel* panel) {
    // The handlers keep this log's address, so it must not move while the panel can fire.
    panel->OnBeforeCollapse = [this](QObject*) { entries.push_back("before collapse"); };
    panel->OnAfterCollapse = [this](QObject*) { entries.push_back("after collapse"); };
    panel->OnBeforeExpand = [this](QObject*) { entries.push_back("before expand"); };
    panel->OnAfterExpand = [this](QObject*) { entries.push_back("after expand"); };
}

} // namespace orma::test
