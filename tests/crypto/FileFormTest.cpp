// EncodeFile and DecodeFile over real files: the bytes and the temporary file, and what stays when
// a rewrite fails, meets another one, a symbolic link, another owner or a restrictive mode.
#include "orma/crypto/ov_Password_Tools.h"
#include "tests/crypto/CipherReference.h"
#include "tests/crypto/EncoderTestData.h"
#include "tests/support/SystemFaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace orma {
namespace {

// The system's reason as Qt words it, in the language of the translation the application loaded.
QString SystemReason(const char* english) {
    return QCoreApplication::translate("QIODevice", english);
}

using test::Encoder;
using test::kKeyText;
using test::RandomBytes;
using test::TProgress;

constexpr qint64 kKiB = 1024;
// The encoder moves files in blocks of 256 KiB through a ring of 8 buffers.
constexpr qint64 kBlock = 256 * kKiB;

// Encodes or decodes; the error's message, or an empty text when there was none.
QString Rewrite(bool encode, const QString& path, const TStreamEncoderProgressProc& progress = {}) {
    try {
        const auto encoder = Encoder();
        encode ? encoder->EncodeFile(path, progress) : encoder->DecodeFile(path, progress);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

class FileForm : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString Write(const QByteArray& content, const QString& name = QStringLiteral("data.bin")) {
        QFile file(Path(name));
        EXPECT_TRUE(QDir().mkpath(QFileInfo(file.fileName()).path()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    // A folder's entries in name order, separated by spaces.
    std::string Entries(const QString& folder = {}) const {
        return QDir(Path(folder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
            .join(u' ')
            .toStdString();
    }

    QTemporaryDir dir_;
};

// Sizes around the ends of blocks and of the buffer ring, where reading, ciphering and writing overlap.
TEST_F(FileForm, RoundTripLeavesNoTemporaryFile) {
    for (const qint64 length : {qint64(0), qint64(20), qint64(3 * 8192 + 5), kBlock - 1, kBlock, kBlock + 20,
                                8 * kBlock, 8 * kBlock + 5, 9 * kBlock + 17}) {
        const QByteArray plain = RandomBytes(length, 7);
        const QString path = Write(plain);
        Encoder()->EncodeFile(path);
        EXPECT_EQ(Read(path), reference::StreamForm(kKeyText, plain)) << length;
        EXPECT_EQ(Entries(), "data.bin");
        Encoder()->DecodeFile(path);
        EXPECT_EQ(Read(path), plain) << length;
        EXPECT_EQ(Entries(), "data.bin");
    }
}

TEST_F(FileForm, WorksUnderATemporaryNameWithTheGuidAsExtension) {
    const QString path = Write(RandomBytes(20000), QStringLiteral("client.secret.txt"));
    TProgress progress;
    QStringList seen;
    Encoder()->EncodeFile(path, [&](qint64 aMax, qint64 aPosition) {
        progress.emplace_back(aMax, aPosition);
        seen = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    });
    EXPECT_EQ(progress, (TProgress{{20000, 8192}, {20000, 16384}, {20000, 20000}}));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.contains(QStringLiteral("client.secret.txt")));
    const QRegularExpression tempName(QStringLiteral(
        R"(^client\.secret\.\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$)"));
    seen.removeOne(QStringLiteral("client.secret.txt"));
    EXPECT_TRUE(tempName.match(seen.front()).hasMatch()) << seen.front().toStdString();
}

// Whatever happens to the process meanwhile, the name never holds a partial file.
TEST_F(FileForm, NameHoldsTheFormerContentUntilTheNewReplacesIt) {
    const QByteArray original = RandomBytes(5 * 8192 + 100, 5);
    const QString path = Write(original);
    int reports = 0;
    Encoder()->EncodeFile(path, [&](qint64, qint64) {
        ++reports;
        EXPECT_TRUE(Read(path) == original) << "at report " << reports;
    });
    EXPECT_EQ(reports, 6);
    EXPECT_EQ(Read(path), reference::StreamForm(kKeyText, original));
}

// Each case over a file of its own folder, longer than the buffer ring: the rewrite fails with the
// cause in its message, the file keeps its former bytes under its name and nothing is left beside it.
// Writes fail on the I/O thread; the stops come while it reads ahead and writes behind.
TEST_F(FileForm, FailuresLeaveTheFileAsItWasAndNothingBesideIt) {
    constexpr qint64 kSize = 12 * kBlock + 100;
    enum class TFault { SizeLimit, CallbackThrows, ReadOnlyFolder, MissingFile };
    const struct {
        const char* what;
        TFault fault;
        qint64 at; // the size limit, or the progress position that throws
        const char* cause;
    } cases[] = {
        {"a write fails at the first byte", TFault::SizeLimit, 0, "File too large"},
        {"a write fails within the first block", TFault::SizeLimit, 150000, "File too large"},
        {"a write fails at a middle block", TFault::SizeLimit, 9 * kBlock + 4096, "File too large"},
        {"a write fails at the last block", TFault::SizeLimit, kSize - 1000, "File too large"},
        {"the progress callback throws", TFault::CallbackThrows, 2 * 8192, "stopped by the caller"},
        {"the progress callback throws mid-file", TFault::CallbackThrows, 10 * kBlock,
         "stopped by the caller"},
        {"read-only folder", TFault::ReadOnlyFolder, 0, "Permission denied"},
        {"missing file", TFault::MissingFile, 0, "No such file or directory"},
    };
    int folderNumber = 0;
    for (const bool encode : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(encode ? "encode: " : "decode: ") + c.what);
            const QString folder = QStringLiteral("case%1").arg(++folderNumber);
            const QByteArray original = RandomBytes(kSize, folderNumber);
            QString path = Path(folder + QStringLiteral("/data.bin"));
            if (c.fault != TFault::MissingFile)
                path = Write(original, folder + QStringLiteral("/data.bin"));
            else
                ASSERT_TRUE(QDir().mkpath(Path(folder)));
            const auto throwAt = [&c](qint64, qint64 aPosition) {
                if (aPosition >= c.at)
                    throw std::runtime_error("stopped by the caller");
            };
            QString message;
            switch (c.fault) {
            case TFault::SizeLimit: {
                const test::TFileSizeLimit limit(c.at);
                message = Rewrite(encode, path);
                break;
            }
            case TFault::CallbackThrows:
                message = Rewrite(encode, path, throwAt);
                break;
            case TFault::ReadOnlyFolder: {
                const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
                ASSERT_TRUE(QFile::setPermissions(Path(folder), readOnly));
                test::RunWithoutFilePrivileges([&] { message = Rewrite(encode, path); });
                ASSERT_TRUE(QFile::setPermissions(Path(folder), readOnly | QFile::WriteOwner));
                break;
            }
            case TFault::MissingFile:
                message = Rewrite(encode, path);
                break;
            }
            EXPECT_TRUE(message.contains(SystemReason(c.cause))) << message.toStdString();
            if (c.fault == TFault::MissingFile) {
                EXPECT_EQ(Entries(folder), "");
                continue;
            }
            EXPECT_TRUE(Read(path) == original) << "byte for byte";
            EXPECT_EQ(Entries(folder), "data.bin");
        }
    }
}

// A file system that is full, or has less room than the new content needs.
TEST_F(FileForm, FullFileSystemLeavesTheFileAsItWasAndNothingBesideIt) {
    constexpr qint64 kSize = 300 * kKiB;
    for (const qint64 freeBytes : {qint64(0), 100 * kKiB}) {
        for (const bool encode : {true, false}) {
            SCOPED_TRACE(std::string(encode ? "encode, " : "decode, ") + std::to_string(freeBytes) +
                         " bytes free");
            const QString folder = QStringLiteral("small%1%2").arg(freeBytes).arg(encode);
            ASSERT_TRUE(QDir().mkpath(Path(folder)));
            const test::TSmallFileSystem fileSystem(Path(folder), kSize + freeBytes);
            if (!fileSystem.IsMounted())
                GTEST_SKIP() << fileSystem.WhyNot().toStdString();
            const QByteArray original = RandomBytes(kSize, 11);
            const QString path = Write(original, folder + QStringLiteral("/data.bin"));
            const QString message = Rewrite(encode, path);
            EXPECT_TRUE(message.contains(SystemReason("No space left on device"))) << message.toStdString();
            EXPECT_TRUE(Read(path) == original) << "byte for byte";
            EXPECT_EQ(Entries(folder), "data.bin");
        }
    }
}

TEST_F(FileForm, FolderIsAnErrorAndKeepsItsName) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.d")));
    Write("inside", QStringLiteral("folder.d/file"));
    EXPECT_TRUE(
        Rewrite(true, Path(QStringLiteral("folder.d"))).contains(QLatin1String("not a regular file")));
    EXPECT_EQ(Entries(), "folder.d");
    EXPECT_EQ(Read(Path(QStringLiteral("folder.d/file"))), "inside");
}

// A rewrite that starts while another runs on the same file fails at once and touches nothing.
TEST_F(FileForm, SecondRewriteOfAFileBeingRewrittenFailsAtOnce) {
    const QByteArray original = RandomBytes(3 * 8192, 13);
    const QString path = Write(original);
    QString second;
    bool started = false;
    Encoder()->EncodeFile(path, [&](qint64, qint64) {
        if (!std::exchange(started, true))
            second = Rewrite(true, path);
    });
    EXPECT_TRUE(second.contains(QLatin1String("locked by another rewrite"))) << second.toStdString();
    EXPECT_EQ(Read(path), reference::StreamForm(kKeyText, original)) << "enciphered once";
    EXPECT_EQ(Entries(), "data.bin");
}

// Another program writes to the file while it is being rewritten, without taking the lock: the
// rewrite notices, replaces nothing and names the file; the file keeps what the writer put in.
TEST_F(FileForm, WriterThatTakesNoLockKeepsWhatItWrote) {
    enum class TWriter { Appender, KeptOpen, OverwritesInPlace, SavesUnderTheName };
    const QByteArray original = RandomBytes(3 * kBlock + 100, 21);
    const QByteArray record = "record 0001\n";
    const struct {
        const char* what;
        TWriter writer;
        QByteArray expected; // the file afterwards (and a record for each report from the appender)
    } cases[] = {
        {"appends a record at each report", TWriter::Appender, original},
        {"keeps the file open from before and appends once", TWriter::KeptOpen, original + record},
        {"overwrites its first bytes", TWriter::OverwritesInPlace, record + original.mid(record.size())},
        {"saves a new file under the name", TWriter::SavesUnderTheName, record},
    };
    for (const bool encode : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(encode ? "encode: " : "decode: ") + c.what);
            const QString path = Write(original);
            // An hour back, so that a write within the same clock tick as the file's making still shows.
            QFile dated(path);
            ASSERT_TRUE(dated.open(QIODevice::ReadWrite));
            ASSERT_TRUE(dated.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                          QFileDevice::FileModificationTime));
            dated.close();
            QFile keptOpen(path);
            ASSERT_TRUE(keptOpen.open(QIODevice::WriteOnly | QIODevice::Append));
            int reports = 0;
            const QString message = Rewrite(encode, path, [&](qint64, qint64) {
                ++reports;
                if (c.writer == TWriter::Appender) {
                    QFile appender(path);
                    ASSERT_TRUE(appender.open(QIODevice::WriteOnly | QIODevice::Append));
                    appender.write(record);
                } else if (c.writer == TWriter::KeptOpen && reports == 1) {
                    keptOpen.write(record);
                    keptOpen.flush();
                } else if (c.writer == TWriter::OverwritesInPlace && reports == 1) {
                    QFile writer(path);
                    ASSERT_TRUE(writer.open(QIODevice::ReadWrite));
                    writer.write(record);
                } else if (c.writer == TWriter::SavesUnderTheName && reports == 1) {
                    const QString saved = Write(record, QStringLiteral("saved.tmp"));
                    ASSERT_TRUE(std::rename(QFile::encodeName(saved).constData(),
                                            QFile::encodeName(path).constData()) == 0);
                }
            });
            keptOpen.close();
            EXPECT_EQ(message.toStdString(),
                      "\"" + QDir::toNativeSeparators(path).toStdString() +
                          "\" changed while it was being rewritten; nothing was replaced");
            EXPECT_GT(reports, 1);
            EXPECT_TRUE(Read(path) == c.expected + (c.writer == TWriter::Appender ? record.repeated(reports)
                                                                                  : QByteArray()));
            EXPECT_EQ(Entries(), "data.bin");
        }
    }
}

// Two threads rewrite one file at the same moment, again and again: each successful run enciphers
// it once, a run that finds the file busy fails and leaves it alone.
TEST_F(FileForm, RacingRewritesEncipherOncePerSuccessfulRun) {
    const QByteArray original = RandomBytes(64 * kKiB, 17);
    const QString path = Write(original);
    int successes = 0;
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> ready{0};
        QString messages[2];
        const auto run = [&](int index) {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            messages[index] = Rewrite(true, path);
        };
        std::thread first(run, 0);
        std::thread second(run, 1);
        first.join();
        second.join();
        for (const QString& message : messages) {
            if (message.isEmpty())
                ++successes;
            else
                EXPECT_TRUE(message.contains(QLatin1String("locked by another rewrite")) ||
                            message.contains(QLatin1String("was replaced while it was being opened")))
                    << message.toStdString();
        }
    }
    EXPECT_GE(successes, 20) << "at least one run of each round";
    for (int i = 0; i < successes; ++i)
        Encoder()->DecodeFile(path);
    EXPECT_TRUE(Read(path) == original) << successes << " successful runs";
    EXPECT_EQ(Entries(), "data.bin");
}

TEST_F(FileForm, KeepsTheFilesPermissions) {
    using P = QFileDevice;
    const struct {
        const char* what;
        QFileDevice::Permissions permissions;
    } cases[] = {
        {"owner-only", P::ReadOwner | P::WriteOwner},
        {"read-only", P::ReadOwner | P::ReadGroup | P::ReadOther},
        {"group-readable", P::ReadOwner | P::WriteOwner | P::ReadGroup},
        {"executable", P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadGroup | P::ExeGroup |
                           P::ReadOther | P::ExeOther},
    };
    // The user flags follow the owner's, as the tests' user owns the file.
    const auto permissions = [](const QString& path) {
        return QFile::permissions(path) & ~(P::ReadUser | P::WriteUser | P::ExeUser);
    };
    for (const auto& c : cases) {
        const QString path = Write(RandomBytes(100));
        ASSERT_TRUE(QFile::setPermissions(path, c.permissions));
        Encoder()->EncodeFile(path);
        EXPECT_EQ(permissions(path), c.permissions) << c.what;
        Encoder()->DecodeFile(path);
        EXPECT_EQ(permissions(path), c.permissions) << c.what;
        ASSERT_TRUE(QFile::setPermissions(path, P::ReadOwner | P::WriteOwner));
    }
}

// Run by the super-user for a file of another user: the file stays that user's.
TEST_F(FileForm, KeepsTheFilesOwnerWhereTheProcessMayGiveItAway) {
    const QString path = Write(RandomBytes(100));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    constexpr uint kOtherUser = 4321;
    constexpr uint kOtherGroup = 4322;
    QString whyNot;
    if (!test::GiveFileTo(path, kOtherUser, kOtherGroup, &whyNot))
        GTEST_SKIP() << whyNot.toStdString();
    Encoder()->EncodeFile(path);
    const QFileInfo info(path);
    EXPECT_EQ(info.ownerId(), kOtherUser);
    EXPECT_EQ(info.groupId(), kOtherGroup);
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

// A link's target is rewritten beside itself; the link stays a link to it.
TEST_F(FileForm, SymbolicLinksAreFollowed) {
    const QByteArray original = RandomBytes(20000, 19);
    const struct {
        const char* what;
        QString link;
        QString linkText; // the target as the link holds it
        QString target;
        const char* linkFolder; // what each folder holds afterwards
        const char* targetFolder;
    } cases[] = {
        {"same folder", QStringLiteral("same/link.txt"), QStringLiteral("data.bin"),
         QStringLiteral("same/data.bin"), "data.bin link.txt", "data.bin link.txt"},
        {"other folder", QStringLiteral("from/link.txt"), QStringLiteral("../to/data.bin"),
         QStringLiteral("to/data.bin"), "link.txt", "data.bin"},
    };
    for (const auto& c : cases) {
        const QString target = Write(original, c.target);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(Path(c.link)).path()));
        ASSERT_TRUE(QFile::link(c.linkText, Path(c.link)));
        Encoder()->EncodeFile(Path(c.link));
        const QFileInfo link(Path(c.link));
        EXPECT_TRUE(link.isSymLink()) << c.what;
        EXPECT_EQ(link.symLinkTarget(), QFileInfo(target).canonicalFilePath()) << c.what;
        EXPECT_EQ(Read(target), reference::StreamForm(kKeyText, original)) << c.what;
        EXPECT_EQ(Entries(QFileInfo(c.link).path()), c.linkFolder) << c.what;
        EXPECT_EQ(Entries(QFileInfo(c.target).path()), c.targetFolder) << c.what;
    }
    ASSERT_TRUE(QFile::link(QStringLiteral("nowhere.bin"), Path(QStringLiteral("dangling.txt"))));
    EXPECT_TRUE(Rewrite(true, Path(QStringLiteral("dangling.txt")))
                    .contains(SystemReason("No such file or directory")));
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("dangling.txt"))).isSymLink());
}

} // namespace
} // namespace orma
