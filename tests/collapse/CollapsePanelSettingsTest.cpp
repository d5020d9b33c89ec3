// The collapse panel's state in the registry: the key path, loading and writing.
#include "orma/platform/RegIniFile.h"
#include "tests/collapse/CollapsePanelFixture.h"

#include <QGuiApplication>

namespace orma::test {
namespace {

// The application's display name is part of the key path, so it is fixed to Demo for the test and
// put back afterwards; otherwise the expected paths would depend on the test program.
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
    // A name set here replaces the form class and object name together, and the spaces around it
    // are dropped, so this and the next name lead to the same key.
    panel->SetAutoSaveByName(QStringLiteral("  Filter "));
    EXPECT_EQ(panel->IniPfad(), QStringLiteral("Software\\ORMA Software\\Demo\\CollapsePanels\\Filter"));
    panel->SetAutoSaveByName(QStringLiteral("Filter"));
    EXPECT_EQ(panel->IniPfad(), QStringLiteral("Software\\ORMA Software\\Demo\\CollapsePanels\\Filter"));
    panel->SetAutoSaveByName(QStringLiteral("Andere"));
    EXPECT_EQ(panel->IniPfad(), QStringLiteral("Software\\ORMA Software\\Demo\\CollapsePanels\\Andere"));
    // Without a form the panel's own class name stands in front of the object name.
    TCollapsePanel alone;
    alone.setObjectName(QStringLiteral("Solo"));
    EXPECT_EQ(alone.IniPfad(),
              QStringLiteral("Software\\ORMA Software\\Demo\\CollapsePanels\\TCollapsePanelSolo"));
}

TEST_F(CollapsePanelRegistryTest, StoredValuesLoadAsCollapsedExpandedOrKeepTheState) {
    UseStyle(30, 5);
    struct TCase {
        const char* stored; // null: no value
        bool before, after;
    };
    // A number other than 0 means collapsed and 0 expanded. Text that is no number, an empty text
    // and a missing value leave the state alone, which is why Wort is tried from both states.
    const TCase cases[] = {
        {"5", false, true},     {"0", true, false},    {"1", false, true}, {"Wort", true, true},
        {"Wort", false, false}, {nullptr, true, true}, {"", false, false},
    };
    int n = 0;
    for (const TCase& c : cases) {
        TCollapsePanel* panel = NewPanel(100);
        // A key for each case keeps a value written by an earlier one from being read, above all
        // in the case that expects none.
        panel->SetAutoSaveByName(QStringLiteral("TCase%1").arg(++n));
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
    // The panel is still expanded, so 0 is stored; this explicit write works without AutoSave.
    panel->WriteEinstellungen();
    EXPECT_EQ(TRegIniFile(panel->IniPfad()).ReadString(QString(), QString(), QString()), QStringLiteral("0"));
    panel->SetCollapse(true);
    panel->SetAutoSave(true);
    // The path is asked for while the panel still exists; its destruction is what writes the 1.
    const QString key = panel->IniPfad();
    delete panel;
    EXPECT_EQ(TRegIniFile(key).ReadString(QString(), QString(), QString()), QStringLiteral("1"));
    // AutoLoad reads it back when a new panel is first polished.
    auto* again = new TCollapsePanel(form.get());
    // The same name leads to the key written above. NewPanel cannot be used here: it shows the
    // panel at once, and the settings must be in place before that first polish triggers the
    // loading.
    again->SetAutoSaveByName(QStringLiteral("Saved"));
    again->SetAutoLoad(true);
    again->SetExpandSteps(0);
    // Gives the panel something to fold; its bottom edge is at 80.
    auto* child = new QWidget(again);
    child->setGeometry(10, 60, 50, 20);
    again->show();
    EXPECT_TRUE(again->Collapse());
}

} // namespace
} // namespace orma::test
