// The in-place file rewrite through its own interface, over real files: the new content under the
// name, the temporary file beside it and gone afterwards, the permissions kept, one rewrite of a file at
// a time, and a failure that leaves the file as it was. It runs against the system's half of the
// rewrite (AtomicFileRewrite.Posix.cpp here); the Windows syntax check compiles it for Windows too.
#include "orma/platform/AtomicFileRewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orma {
namespace {

QByteArray ContentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void Write(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

// The temporary file's path: the file's name with ".new" beside it.
QString BesideAsNew(const QString& path) {
    return path + QStringLiteral(".new");
}

// A rule that puts the temporary file beside as ".new" and keeps the path it was given in `given`.
TTemporaryPathRule Recording(QString& given) {
    return [&given](const QString& path) {
        given = path;
        return BesideAsNew(path);
    };
}

// Reads the former content and writes it in upper case.
void UpperCase(QIODevice& in, QIODevice& out) {
    const QByteArray former = in.readAll();
    if (out.write(former.toUpper()) != former.size())
        throw std::runtime_error(out.errorString().toStdString());
}

class AtomicFileRewrite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Write(file_, "former content");
    }
    [[nodiscard]] QStringList Entries() const {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir_;
    QString file_ = dir_.filePath(QStringLiteral("data.txt"));
};

TEST_F(AtomicFileRewrite, WritesTheNewContentBesideAndThenPutsItUnderTheName) {
    QString givenPath;
    QByteArray underTheNameMeanwhile;
    bool temporaryMeanwhile = false;
    RewriteFileAtomically(file_, Recording(givenPath), [&](QIODevice& in, QIODevice& out) {
        UpperCase(in, out);
        underTheNameMeanwhile = ContentOf(file_);
        temporaryMeanwhile = QFileInfo::exists(BesideAsNew(file_));
    });
    EXPECT_EQ(QFileInfo(givenPath).canonicalFilePath(), QFileInfo(file_).canonicalFilePath());
    EXPECT_EQ(underTheNameMeanwhile, "former content") << "the name held the former content until the end";
    EXPECT_TRUE(temporaryMeanwhile);
    EXPECT_EQ(ContentOf(file_), "FORMER CONTENT");
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("data.txt")}) << "nothing left beside the file";
}

TEST_F(AtomicFileRewrite, KeepsTheFilesPermissions) {
    const QFileDevice::Permissions permissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(file_, permissions));
    RewriteFileAtomically(file_, BesideAsNew, UpperCase);
    const QFileDevice::Permissions userFlags =
        QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    EXPECT_EQ(QFile::permissions(file_) & ~userFlags, permissions);
    EXPECT_EQ(ContentOf(file_), "FORMER CONTENT");
}

// A second rewrite of the file, asked for while the first one writes, fails at once and changes
// nothing; the first one ends as it would have.
TEST_F(AtomicFileRewrite, ASecondRewriteOfTheFileWhileOneRunsFailsAtOnce) {
    std::string secondError;
    RewriteFileAtomically(file_, BesideAsNew, [&](QIODevice& in, QIODevice& out) {
        try {
            RewriteFileAtomically(
                file_, [](const QString& path) { return path + QStringLiteral(".second"); },
                [](QIODevice&, QIODevice&) { FAIL() << "the second rewrite ran"; });
        } catch (const std::runtime_error& e) {
            secondError = e.what();
        }
        UpperCase(in, out);
    });
    EXPECT_NE(secondError.find("is locked by another rewrite"), std::string::npos) << secondError;
    EXPECT_EQ(ContentOf(file_), "FORMER CONTENT");
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("data.txt")});
}

// Whatever fails, the file keeps its former content under its name and nothing stays beside it; the
// content's own exception comes out unchanged, a step that fails is named with the system's reason.
TEST_F(AtomicFileRewrite, AFailureLeavesTheFileAsItWasAndNothingBesideIt) {
    const QString missingFolder = dir_.filePath(QStringLiteral("missing/data.new"));
    try {
        RewriteFileAtomically(file_, BesideAsNew, [](QIODevice&, QIODevice& out) {
            out.write("half of it");
            throw std::logic_error("the content's own reason");
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "the content's own reason");
    }
    EXPECT_EQ(ContentOf(file_), "former content");
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("data.txt")});

    try {
        RewriteFileAtomically(
            file_, [&](const QString&) { return missingFolder; }, UpperCase);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create the temporary file"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(ContentOf(file_), "former content");
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("data.txt")});
}

// Names that hold no file to rewrite are refused before anything is created.
TEST_F(AtomicFileRewrite, WhatIsNoFileIsRefusedAndKeepsItsName) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
    struct TCase {
        const char* name;
        const char* message; // part of the message here; Windows cannot even open a folder as a file
    };
    const TCase cases[] = {{"missing.txt", "Cannot open"}, {"folder", "is not a regular file"}};
    for (const TCase& c : cases) {
        const QString path = dir_.filePath(QString::fromLatin1(c.name));
        QString askedFor;
        try {
            RewriteFileAtomically(path, Recording(askedFor), UpperCase);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const std::runtime_error& e) {
#ifndef Q_OS_WIN
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
#endif
        }
        EXPECT_TRUE(askedFor.isEmpty()) << c.name << ": a temporary file was asked for";
    }
    EXPECT_TRUE(QFileInfo(dir_.filePath(QStringLiteral("folder"))).isDir());
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("data.txt"), QStringLiteral("folder")}));
}

// The stem gives way, by whole characters, until the name fits the file system; the suffix stays whole.
TEST(FileNameThatFits, ShortensTheStemByWholeCharacters) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString suffix = QStringLiteral(".{0123456789abcdef}");
    EXPECT_EQ(FileNameThatFits(dir.path(), QStringLiteral("data"), suffix), QStringLiteral("data") + suffix);

    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    for (const QString& stem : {QString(300, QLatin1Char('a')), face.repeated(100)}) {
        const QString name = FileNameThatFits(dir.path(), stem, suffix);
        ASSERT_TRUE(name.endsWith(suffix));
        const QString kept = name.chopped(suffix.size());
        EXPECT_TRUE(stem.startsWith(kept));
        EXPECT_FALSE(kept.isEmpty());
        EXPECT_FALSE(kept.back().isHighSurrogate()) << "half a character";
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << "the name does not fit: " << name.size();
        QFile longer(dir.filePath(stem.left(kept.size() + 2) + suffix));
        EXPECT_FALSE(longer.open(QIODevice::WriteOnly)) << "the stem was shortened more than needed";
    }
}

#ifndef Q_OS_WIN
// A symbolic link is followed: its target is rewritten beside itself, and the link stays a link.
TEST_F(AtomicFileRewrite, FollowsASymbolicLinkAndKeepsIt) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("elsewhere")));
    const QString target = dir_.filePath(QStringLiteral("elsewhere/target.txt"));
    Write(target, "linked content");
    const QString link = dir_.filePath(QStringLiteral("link.txt"));
    ASSERT_EQ(::symlink("elsewhere/target.txt", QFile::encodeName(link).constData()), 0);
    QString givenPath;
    RewriteFileAtomically(link, Recording(givenPath), UpperCase);
    EXPECT_EQ(givenPath, QFileInfo(target).canonicalFilePath())
        << "the temporary file goes beside the target";
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ContentOf(target), "LINKED CONTENT");
    EXPECT_EQ(QDir(dir_.filePath(QStringLiteral("elsewhere"))).entryList(QDir::Files),
              QStringList{QStringLiteral("target.txt")});

    // A link that points nowhere is an error; nothing is created.
    const QString dangling = dir_.filePath(QStringLiteral("dangling.txt"));
    ASSERT_EQ(::symlink("nowhere.txt", QFile::encodeName(dangling).constData()), 0);
    EXPECT_THROW(RewriteFileAtomically(dangling, BesideAsNew, UpperCase), std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("nowhere.txt"))));
}

// A FIFO under the name is refused at once instead of waiting for a writer.
TEST_F(AtomicFileRewrite, AFifoIsRefusedWithoutWaiting) {
    const QString fifo = dir_.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    try {
        RewriteFileAtomically(fifo, BesideAsNew, UpperCase);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("is not a regular file"), std::string::npos) << e.what();
    }
}

// Run by the super-user for another user's file: the file stays that user's.
TEST_F(AtomicFileRewrite, KeepsTheFilesOwnerWhereTheProcessMayGiveItAway) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown(QFile::encodeName(file_).constData(), kNobody, kNobody), 0);
    RewriteFileAtomically(file_, BesideAsNew, UpperCase);
    struct stat facts {};
    ASSERT_EQ(::stat(QFile::encodeName(file_).constData(), &facts), 0);
    EXPECT_EQ(facts.st_uid, kNobody);
    EXPECT_EQ(facts.st_gid, kNobody);
}
#endif

} // namespace
} // namespace orma
