// Settings on request: without a settings place a class scaler reads and writes nothing (the percent
// stays 100 whatever is stored), with the program's place it keeps its percent where the toolkit's
// program did, and with a place of the application's own choosing it uses that key in that file.
#include "orma/platform/SettingsPlace.h"

#include "orma/env/ov_Scale.h"
#include "orma/platform/RegIniFile.h"
#include "tests/support/ConfigHome.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace orma {
namespace {

class TPlaceScaler : public Tov_ScalerWork {
public:
    QString GetRegistryValueName() const override { return QStringLiteral("{place-test}"); }

protected:
    TPlaceScaler() = default;
    friend class Tov_ScalerWork;
};

class SettingsPlaceTest : public ::testing::Test {
protected:
    void TearDown() override { SetSettingsPlace(OrmaSoftwareSettingsPlace()); } // the program's, as it was

    [[nodiscard]] QString ProgramStore() const { return folder_.path() + "/ORMA Software/registry.ini"; }
    QTemporaryDir folder_;
    test::TConfigHome home_{folder_.path()};
};

TEST_F(SettingsPlaceTest, WithoutAPlaceNothingIsReadOrWritten) {
    QSettings(ProgramStore(), QSettings::IniFormat)
        .setValue("Software/ORMA Software/Scaling/{place-test}", "150");
    const QDateTime before = QFileInfo(ProgramStore()).lastModified();
    SetSettingsPlace(std::nullopt);
    const auto scaler = Tov_ScalerWork::Create<TPlaceScaler>(false);
    EXPECT_EQ(scaler->ScalePercent(), 100) << "the stored 150 is not read";
    try {
        scaler->SaveToRegistry();
        FAIL() << "saved without a place";
    } catch (const ERegistryError& e) {
        EXPECT_EQ(e.Message(), NoSettingsPlaceMessage());
    }
    EXPECT_EQ(QFileInfo(ProgramStore()).lastModified(), before);
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"ORMA Software"});
}

TEST_F(SettingsPlaceTest, TheProgramsPlaceKeepsThePercentWhereTheToolkitsProgramDid) {
    SetSettingsPlace(OrmaSoftwareSettingsPlace());
    const auto scaler = Tov_ScalerWork::Create<TPlaceScaler>(false);
    EXPECT_EQ(
        QSettings(ProgramStore(), QSettings::IniFormat).value("Software/ORMA Software/Scaling/{place-test}"),
        "100");
}

TEST_F(SettingsPlaceTest, APlaceOfTheApplicationsChoosingIsTheOneUsed) {
    const QString own = folder_.path() + "/Meine Firma/steuerelemente.ini";
    QSettings(own, QSettings::IniFormat)
        .setValue("Software/Meine Firma/Programm/Scaling/{place-test}", "125");
    SetSettingsPlace(TSettingsPlace{QStringLiteral("Software\\Meine Firma\\Programm\\"), own});
    const auto scaler = Tov_ScalerWork::Create<TPlaceScaler>(false);
    EXPECT_EQ(scaler->ScalePercent(), 125);
    scaler->SetWorkScalePercent(140);
    scaler->SaveToRegistry();
    EXPECT_EQ(
        QSettings(own, QSettings::IniFormat).value("Software/Meine Firma/Programm/Scaling/{place-test}"),
        "140");
    EXPECT_FALSE(QFile::exists(ProgramStore())) << "nothing in the program's store";
}

} // namespace
} // namespace orma
