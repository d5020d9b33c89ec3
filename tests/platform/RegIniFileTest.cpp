#include "orma/platform/RegIniFile.h"

#include "tests/support/ConfigHome.h"
#include "tests/support/SystemFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orma {
namespace {

const QString kKey = QString::fromUtf16(kOrmaSoftwareKey);

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

class RegIniFileTest : public ::testing::Test {
protected:
    [[nodiscard]] QString StoreFile() const { return folder_.path() + "/ORMA Software/registry.ini"; }
    // The stored text as another reader of the file sees it.
    [[nodiscard]] QVariant RawValue(const QString& key) const {
        return QSettings(StoreFile(), QSettings::IniFormat).value(key);
    }

    void WriteStoreFile(const QByteArray& content) const {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(StoreFile()).path()));
        QFile file(StoreFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir folder_;
    test::TConfigHome home_{folder_.path()};
};

// What the process writes to its standard error while the object lives.
class TCapturedStandardError {
public:
    TCapturedStandardError() : saved_(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        file_.open();
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~TCapturedStandardError() { Stop(); }
    QByteArray Stop() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
        return Contents(file_.fileName());
    }

private:
    int saved_;
    QTemporaryFile file_;
};

TEST_F(RegIniFileTest, KeepsTextsAndIntegersUnderTheKeyPathInTheUsersConfigFolder) {
    {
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
    reg.WriteString("CollapsePanels\\Panel1", QString(), "1");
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
    reg.EraseSection("A");
    EXPECT_FALSE(reg.ValueExists("A", "two"));
    EXPECT_FALSE(reg.ValueExists("A\\Inner", "three"));
}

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
    EXPECT_EQ(reg.ReadInteger("Scaling", "x", -1), -1);
    try {
        reg.WriteInteger("Scaling", "x", 100);
        FAIL() << "no error";
    } catch (const ERegistryError& e) {
        EXPECT_TRUE(e.Message().contains(StoreFile())) << e.Message().toStdString();
    }
}

TEST_F(RegIniFileTest, AStoreThatCannotBeReadRaisesOnReadAndWrite) {
    // A folder where the store's file belongs cannot be read as one.
    ASSERT_TRUE(QDir().mkpath(StoreFile()));
    TRegIniFile reg(kKey);
    EXPECT_THROW((void)reg.ReadInteger("Scaling", "x", -1), ERegistryError);
    EXPECT_THROW(reg.WriteInteger("Scaling", "x", 100), ERegistryError);
    EXPECT_TRUE(QFileInfo(StoreFile()).isDir());
}

// A file with what the store cannot keep is kept once as registry.ini.bak before the first rewrite, and
// the store's other values survive that rewrite.
TEST_F(RegIniFileTest, ContentTheStoreCannotKeepIsKeptOnceBesideIt) {
    const QByteArray kept = "[Software]\nORMA%20Software\\Keep\\Wert=bleibt\n";
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"a value in Latin-1", kept + "ORMA%20Software\\Keep\\Name=M\xfcller\n"},
        {"a key given twice", kept + "ORMA%20Software\\Keep\\Twice=1\nORMA%20Software\\Keep\\Twice=2\n"},
        {"a comment", "; von Hand eingetragen\n" + kept},
        {"a comment with #", kept + "# von Hand\n"},
        {"a line without =", kept + "nur Text\n"},
        {"a key with a broken escape", kept + "Bad%ZZKey=v\n"},
        {"a value the store reads as a list", kept + "ORMA%20Software\\Keep\\List=a,b\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteStoreFile(c.content);
        QFile::remove(StoreFile() + ".bak");
        {
            TRegIniFile reg(kKey);
            EXPECT_EQ(reg.ReadString("Keep", "Wert", "fehlt"), "bleibt");
            reg.WriteInteger("Scaling", "Percent", 120);
        }
        EXPECT_TRUE(Contents(StoreFile() + ".bak") == c.content);
        {
            TRegIniFile reg(kKey);
            EXPECT_EQ(reg.ReadString("Keep", "Wert", "fehlt"), "bleibt");
            EXPECT_EQ(reg.ReadInteger("Scaling", "Percent", 0), 120);
            // What the store wrote it keeps as it is: the copy stays the former file.
            reg.WriteInteger("Scaling", "Percent", 130);
        }
        EXPECT_TRUE(Contents(StoreFile() + ".bak") == c.content);
        EXPECT_EQ(QFile::permissions(StoreFile() + ".bak"), QFile::permissions(StoreFile()));
    }
}

TEST_F(RegIniFileTest, TheStoresOwnFileNeedsNoCopy) {
    TRegIniFile reg(kKey);
    reg.WriteString("Scaling", "Name", "Wert, mit; \"allem\" \\ und Ümlaut\nzwei Zeilen");
    reg.WriteString("CollapsePanels\\Panel 1", QString(), "1");
    reg.WriteInteger("Scaling", "{DD5602F9-0055-4247-8C0A-E92D0EB1A487}", 100);
    reg.DeleteKey("Scaling", "Name");
    reg.EraseSection("CollapsePanels");
    EXPECT_FALSE(QFile::exists(StoreFile() + ".bak"));
}

// The store never replaces another user's file through a link; as root nothing else would stop it. The
// refusal is reported once on standard error.
TEST_F(RegIniFileTest, LinkToAnotherUsersFileIsNeverWrittenThrough) {
    const QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("registry.ini");
    const QByteArray content = "[Software]\nORMA%20Software\\Scaling\\Percent=150\n";
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    constexpr uint kNobody = 65534;
    QString whyNot;
    if (!test::GiveFileTo(target, kNobody, kNobody, &whyNot))
        GTEST_SKIP() << whyNot.toStdString();
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &before), 0);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(StoreFile()).path()));
    ASSERT_TRUE(QFile::link(target, StoreFile()));

    TCapturedStandardError errors;
    TRegIniFile reg(kKey);
    EXPECT_EQ(reg.ReadInteger("Scaling", "Percent", 0), 150);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            reg.WriteInteger("Scaling", "Percent", 100);
            ADD_FAILURE() << "written";
        } catch (const ERegistryError& e) {
            EXPECT_TRUE(e.Message().contains("nicht dem Benutzer gehört")) << e.Message().toStdString();
        }
    }
    EXPECT_THROW(reg.EraseSection("Scaling"), ERegistryError);
    const QByteArray reported = errors.Stop();
    EXPECT_EQ(reported.count("Die Einstellungen werden nicht gespeichert"), 1) << reported.toStdString();

    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_TRUE(Contents(target) == content);
    EXPECT_TRUE(QFileInfo(StoreFile()).isSymLink());
    EXPECT_FALSE(QFile::exists(StoreFile() + ".bak"));
}

TEST_F(RegIniFileTest, LinkToTheUsersOwnFileIsWrittenThrough) {
    const QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("registry.ini");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(StoreFile()).path()));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(target, StoreFile()));
    TRegIniFile(kKey).WriteInteger("Scaling", "Percent", 125);
    EXPECT_TRUE(QFileInfo(StoreFile()).isSymLink());
    EXPECT_EQ(QSettings(target, QSettings::IniFormat).value("Software/ORMA Software/Scaling/Percent"), "125");
}

} // namespace
} // namespace orma
