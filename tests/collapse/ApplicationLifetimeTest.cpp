// Application objects one after another in one process, as a test runner that makes a QApplication per
// test has them: no start-up call, and each application meets the modules as the first one did.
#include "orma/collapse/CollapsePanel.h"
#include "orma/controls/AutoSizeLabel.h"
#include "orma/controls/ov_Band.h"
#include "orma/env/ov_Thread.h"
#include "orma/platform/RegIniFile.h"
#include "orma/platform/SettingsPlace.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>

namespace orma {
namespace {

struct TRound {
    bool panelMade = false;
    bool animated = false;
    int labelHeight = 0;
    bool labelListed = false;
};

// One application object's life: a window with a band, a panel and a label in it; the panel folds
// with the animation thread's ticks.
TRound OneApplication() {
    int argc = 1;
    char name[] = "application_lifetime";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    TRound round;
    QWidget window;
    window.resize(300, 200);
    auto* band = Tov_CustomBand::Create<Tov_Band>(&window);
    band->SetAlign(TAlign::alTop);
    band->SetAutoSize(true);
    auto* panel = new TCollapsePanel(band);
    round.panelMade = true;
    panel->SetCaption(QStringLiteral("Konto"));
    panel->SetAutoSave(true); // asks to be kept, but the application named no place for settings
    panel->SetAutoLoad(true);
    SetWidgetAlign(panel, TAlign::alTop);
    auto* label = new TAutoSizeLabel(panel);
    label->SetCaption(QStringLiteral("Mandanten-ID"));
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    bool collapsed = false;
    QObject::connect(panel, &TCollapsePanel::AfterCollapse, [&] { collapsed = true; });
    panel->SetCollapse(true);
    round.animated =
        TriggerThread() != nullptr && test::WaitFor([&] { return collapsed; }, std::chrono::seconds(5));
    round.labelHeight = label->height();
    round.labelListed = AutoSizeLabels() && AutoSizeLabels()->Items().contains(label);
    return round;
}

TEST(ApplicationLifetimes, ThreeApplicationsOneAfterAnotherEachMeetTheModulesAsTheFirst) {
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        TRound round;
        ASSERT_NO_THROW(round = OneApplication());
        EXPECT_TRUE(round.panelMade);
        EXPECT_TRUE(round.animated) << "the animation thread ran the panel's fold";
        EXPECT_GT(round.labelHeight, 0);
        EXPECT_TRUE(round.labelListed);
        // The modules went with the application object: nothing of them is left between two lives.
        EXPECT_EQ(CollapseHolder(), nullptr);
        EXPECT_EQ(TriggerThread(), nullptr);
        EXPECT_EQ(AutoSizeLabels(), nullptr);
        EXPECT_EQ(ThreadRegistry(), nullptr);
    }
    // No settings written in the consumer's name: the user's config folder (the test's) is empty.
    EXPECT_TRUE(QDir(test::TempFolder()).isEmpty(QDir::NoDotAndDotDot | QDir::AllEntries))
        << QDir(test::TempFolder())
               .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
               .join(' ')
               .toStdString();
}

TEST(ApplicationLifetimes, APanelWritesItsStateOnlyWhereTheApplicationSays) {
    int argc = 1;
    char name[] = "application_lifetime";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QWidget window;
    auto* panel = new TCollapsePanel(&window);
    EXPECT_THROW(panel->WriteEinstellungen(), ERegistryError);
    EXPECT_THROW(panel->LoadEinstellungen(), ERegistryError);
    const QString file = test::TempFolder() + QStringLiteral("/eigen/panels.ini");
    SetSettingsPlace(TSettingsPlace{QStringLiteral("Software\\Meine Firma\\"), file});
    panel->SetAutoSaveByName(QStringLiteral("Konto"));
    panel->WriteEinstellungen();
    SetSettingsPlace(std::nullopt);
    EXPECT_EQ(QSettings(file, QSettings::IniFormat)
                  .value(QStringLiteral("Software/Meine Firma/%1/CollapsePanels/Konto/Default")
                             .arg(QGuiApplication::applicationDisplayName())),
              QStringLiteral("0"));
    QDir(test::TempFolder() + QStringLiteral("/eigen")).removeRecursively();
}

} // namespace
} // namespace orma
