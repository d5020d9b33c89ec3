/*
 * Checks TRegIniFile, which keeps registry-like sections and values in an INI file below the
 * user's configuration folder. The fixture points that folder at a temporary one, so that each
 * test starts without a store. Results are checked through the class itself and, for the stored
 * form, by a plain QSettings on the same file. The last tests put a file or a folder in the
 * store's way to bring about failures of writing and reading.
 */
#include "orma/platform/RegIniFile.h"

#include "tests/support/ConfigHome.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orma {
namespace {

const QString kKey = QString::fromUtf16(kOrmaSoftwareKey);

class RegIniFileTest : public ::testing::Test {
protected:
    [[nodiscard]] QString StoreFile() const { return folder_.path() + "/ORMA Software/registry.ini"; }
    // The stored text as another reader of the file sees it.
    [[nodiscard]] QVariant RawValue(const QString& key) const {
        return QSettings(StoreFile(), QSettings::IniFormat).value(key);
    }

    QTemporaryDir folder_;
    // Declared after folder_, whose path it takes; it is also destroyed first, while the folder
    // still exists.
    test::TConfigHome home_{folder_.path()};
};

TEST_F(RegIniFileTest, KeepsTextsAndIntegersUnderTheKeyPathInTheUsersConfigFolder) {
    {
        // This object is gone before another one reads the values below, so they must come from
        // the store and not from its memory.
        TRegIniFile reg(kKey);
        EXPECT_EQ(reg.StoreLocation(), StoreFile());
        reg.WriteString("Scaling", "Name", "Wert mit Ümlaut");
        reg.WriteInteger("Scaling", "Percent", -125);
    }
    EXPECT_EQ(RawValue("Software/ORMA Software/Scaling/Name"), "Wert mit Ümlaut");
    // Integers are kept as their decimal text.
    EXPECT_EQ(RawValue("Software/ORMA Software/Scaling/Percent").typeId(), QMetaType::QString);
    EXPECT_EQ(RawValue("Software/ORMA Software/Scaling/Percent"), "-125");

    const TRegIniFile again(kKey);
    EXPECT_EQ(again.ReadString("Scaling", "Name", "x"), "Wert mit Ümlaut");
    EXPECT_EQ(again.ReadInteger("Scaling", "Percent", 0), -125);
}

TEST_F(RegIniFileTest, NestedSectionsAndTheUnnamedValue) {
    TRegIniFile reg(kKey);
    // A backslash in a section name starts a deeper level, and the value with an empty name is
    // stored as "Default".
    reg.WriteString("CollapsePanels\\Panel1", QString(), "1");
    // The writer still exists here, so a write has to be visible to other readers when it returns,
    // not only after destruction.
    EXPECT_EQ(RawValue("Software/ORMA Software/CollapsePanels/Panel1/Default"), "1");
    EXPECT_EQ(reg.ReadString("CollapsePanels\\Panel1", QString(), "0"), "1");
    EXPECT_TRUE(reg.ValueExists("CollapsePanels\\Panel1", QString()));
    // The key itself is the empty section.
    reg.WriteString(QString(), "Title", "ORMA");
    EXPECT_EQ(RawValue("Software/ORMA Software/Title"), "ORMA");
}

TEST_F(RegIniFileTest, ReadsGiveTheDefaultForMissingOrNonNumericValues) {
    TRegIniFile reg(kKey);
    reg.WriteString("S", "word", "abc");
    reg.WriteString("S", "empty", "");
    reg.WriteString("S", "mixed", "12abc");
    struct TCase {
        const char* ident;
        int expected;
    };
    // A text that only begins with digits counts as no number: "12abc" gives the default, not 12.
    // An empty text gives the default as an integer too, but ReadString below returns it as the
    // value it is.
    for (const TCase& c : {TCase{"missing", -1}, TCase{"word", -1}, TCase{"empty", -1}, TCase{"mixed", -1}})
        EXPECT_EQ(reg.ReadInteger("S", c.ident, -1), c.expected) << c.ident;
    EXPECT_EQ(reg.ReadInteger("Missing section", "x", 7), 7);
    EXPECT_EQ(reg.ReadString("S", "missing", "dflt"), "dflt");
    EXPECT_EQ(reg.ReadString("S", "empty", "dflt"), "");
}

TEST_F(RegIniFileTest, DeleteKeyAndEraseSection) {
    TRegIniFile reg(kKey);
    reg.WriteString("A", "one", "1");
    reg.WriteString("A", "two", "2");
    reg.WriteString("A\\Inner", "three", "3");
    reg.DeleteKey("A", "one");
    EXPECT_FALSE(reg.ValueExists("A", "one"));
    EXPECT_TRUE(reg.ValueExists("A", "two"));
    // Erasing takes the nested section along with the values directly in "A".
    reg.EraseSection("A");
    EXPECT_FALSE(reg.ValueExists("A", "two"));
    EXPECT_FALSE(reg.ValueExists("A\\Inner", "three"));
}

// Separators are allowed in section names, where they make levels, but not in value names. The
// refusal comes before anything is stored, so not even an empty file appears.
TEST_F(RegIniFileTest, AValueNameWithASeparatorIsRefusedAndNothingIsWritten) {
    TRegIniFile reg(kKey);
    EXPECT_THROW(reg.WriteString("S", "a/b", "x"), ERegistryError);
    EXPECT_THROW(reg.WriteString("S", "a\\b", "x"), ERegistryError);
    EXPECT_FALSE(QFile::exists(StoreFile()));
}

TEST_F(RegIniFileTest, AStoreThatCannotBeWrittenRaisesAndLeavesNoStore) {
    // A file where the store's folder belongs keeps the folder from being made.
    QFile blocker(folder_.path() + "/ORMA Software");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TRegIniFile reg(kKey);
    // Reading from a store that does not exist is no error, even where it could not be created;
    // only the write raises.
    EXPECT_EQ(reg.ReadInteger("Scaling", "x", -1), -1);
    try {
        reg.WriteInteger("Scaling", "x", 100);
        FAIL() << "no error";
    } catch (const ERegistryError& e) {
        // The error is caught by hand because its message must name the store's file, which
        // EXPECT_THROW could not check.
        EXPECT_TRUE(e.Message().contains(StoreFile())) << e.Message().toStdString();
    }
}

TEST_F(RegIniFileTest, AStoreThatCannotBeReadRaisesOnReadAndWrite) {
    // A folder where the store's file belongs cannot be read as one.
    ASSERT_TRUE(QDir().mkpath(StoreFile()));
    TRegIniFile reg(kKey);
    // Unlike a missing store, one that exists but cannot be read must not pass for an empty one,
    // so even a read with a default raises.
    EXPECT_THROW((void)reg.ReadInteger("Scaling", "x", -1), ERegistryError);
    EXPECT_THROW(reg.WriteInteger("Scaling", "x", 100), ERegistryError);
    // The failed write must not have replaced or removed what was in its place.
    EXPECT_TRUE(QFileInfo(StoreFile()).isDir());
}

} // namespace
} // namespace orma
