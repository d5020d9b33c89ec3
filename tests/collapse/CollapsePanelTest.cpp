// The collapse panel: state changes, heights, step counts, events, accordion, plain-panel mode,
// registry persistence. Animations are driven tick by tick.
#include "collapse/CollapsePanel.h"

#include "collapse/CollapsePanel.Styles.Default.h"
#include "platform/RegIniFile.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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
    EXPECT_EQ(log.entries, (std::vector<std::string>{"before collapse", "before expand", "after collapse"}));
    RunAnimations();
    EXPECT_EQ(log.entries, (std::vector<std::string>{"before collapse", "before expand", "after collapse",
                                                     "after expand"}));
    EXPECT_EQ(panel->Height(), 200);
}

TEST_F(CollapsePanelTest, ChildrenLieOutOfSightOnlyWhileCollapsedAtRest) {
    UseStyle(30, 5);
    TCollapsePanel* panel = NewPanel();
    auto* edit = new QLineEdit(panel);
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

TEST_F(CollapsePanelTest, DestroyingAnAnimatingPanelEndsItsAnimation) {
    UseStyle(30, 5);
    TCollapsePanel* panel = NewPanel(194);
    bool after = false;
    panel->OnAfterCollapse = [&](QObject*) { after = true; };
    panel->SetCollapse(true);
    ASSERT_NE(Running(panel), nullptr);
    const int before = CollapseHolder()->Count();
    delete panel;
    EXPECT_TRUE(after);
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
