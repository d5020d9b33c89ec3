// The orma-cipher tool, run as its own process the way a builder runs it.
#include "orma/crypto/ov_Password_Tools.h"
#include "tests/support/SystemFaults.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <random>

namespace orma {
namespace {

const QString kKeyText = QStringLiteral("C0FFEE00112233445566778899ABCDEF");

struct TToolRun {
    int exitCode = -1;
    QString output;
    QString errors;
};

constexpr qint64 kMiB = 1024 * 1024;

TToolRun Finished(QProcess& process) {
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

class CipherTool : public ::testing::Test {
protected:
    void Start(QProcess& process, const QStringList& arguments, const QString& keyEnv = kKeyText) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("ORMA_TEST_KEY"));
        if (!keyEnv.isNull())
            environment.insert(QStringLiteral("ORMA_TEST_KEY"), keyEnv);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(ORMA_CIPHER_TOOL), arguments);
    }
    TToolRun Run(const QStringList& arguments, const QByteArray& input = {},
                 const QString& keyEnv = kKeyText) {
        QProcess process;
        Start(process, arguments, keyEnv);
        process.write(input);
        process.closeWriteChannel();
        return Finished(process);
    }
    // A file of `size` bytes: a random MiB over and over.
    QString WriteBig(const QString& name, qint64 size) {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (qint64 done = 0; done < size; done += kMiB)
            file.write(bigBlock_);
        return file.fileName();
    }
    // True when the file holds what WriteBig wrote.
    bool IsBig(const QString& path, qint64 size) const {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() != size)
            return false;
        for (qint64 done = 0; done < size; done += kMiB)
            if (file.read(kMiB) != bigBlock_)
                return false;
        return true;
    }
    QStringList Entries() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    void Write(const QString& name, const QByteArray& content) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray Read(const QString& name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    const QStringList keyEnv_{QStringLiteral("--key-env"), QStringLiteral("ORMA_TEST_KEY")};
    QTemporaryDir dir_;
    const QByteArray bigBlock_ = [] {
        std::mt19937 random(3);
        QByteArray block(kMiB, Qt::Uninitialized);
        for (auto& b : block)
            b = static_cast<char>(random());
        return block;
    }();
};

TEST_F(CipherTool, TextRoundTripsAndWhatItPrintsDecodesWithTheLibrary) {
    const QString clientId = QStringLiteral("4f6a2b1c-0d3e-4a5b-8c7d-9e0f1a2b3c4d");
    const TToolRun encoded =
        Run(QStringList{QStringLiteral("encode-text")} + keyEnv_, clientId.toUtf8() + "\n");
    ASSERT_EQ(encoded.exitCode, 0) << encoded.errors.toStdString();
    const QString cipherText = encoded.output.trimmed();
    EXPECT_EQ(cipherText.size(), 48);
    EXPECT_EQ(TRijndaelEncoder(kKeyText).Decode(cipherText), clientId);

    const TToolRun decoded = Run(QStringList{QStringLiteral("decode-text")} + keyEnv_, cipherText.toUtf8());
    ASSERT_EQ(decoded.exitCode, 0) << decoded.errors.toStdString();
    EXPECT_EQ(decoded.output, clientId + u'\n');

    const QString umlauts = QString::fromUtf8("Grüße €");
    const TToolRun text = Run(QStringList{QStringLiteral("encode-text")} + keyEnv_, umlauts.toUtf8());
    EXPECT_EQ(TRijndaelEncoder(kKeyText).Decode(text.output.trimmed()), umlauts);
}

TEST_F(CipherTool, FileRoundTripsWithTheKeyFromAFile) {
    Write(QStringLiteral("key.txt"), kKeyText.toLatin1() + "\n");
    QByteArray content;
    for (int i = 0; i < 3000; ++i)
        content.append(static_cast<char>(i * 7));
    Write(QStringLiteral("data.bin"), content);
    const QStringList keyFile{QStringLiteral("--key-file"), Path(QStringLiteral("key.txt"))};

    ASSERT_EQ(
        Run(QStringList{QStringLiteral("encode-file"), Path(QStringLiteral("data.bin"))} + keyFile).exitCode,
        0);
    const QByteArray encoded = Read(QStringLiteral("data.bin"));
    EXPECT_EQ(encoded.size(), content.size());
    EXPECT_NE(encoded, content);
    QFile copy(Path(QStringLiteral("copy.bin")));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(encoded);
    copy.close();
    TRijndaelEncoder(kKeyText).DecodeFile(copy.fileName());
    EXPECT_EQ(Read(QStringLiteral("copy.bin")), content) << "the library reads what the tool wrote";

    ASSERT_EQ(
        Run(QStringList{QStringLiteral("decode-file"), Path(QStringLiteral("data.bin"))} + keyFile).exitCode,
        0);
    EXPECT_EQ(Read(QStringLiteral("data.bin")), content);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 3) << "no temporary file left";
}

TEST_F(CipherTool, BadUsageUnreadableKeysAndMissingFilesExitWithTwo) {
    Write(QStringLiteral("data.bin"), "unchanged");
    Write(QStringLiteral("empty.key"), "");
    const QString data = Path(QStringLiteral("data.bin"));
    const QString keyOption = QStringLiteral("--key-file");
    const struct {
        const char* what;
        QStringList arguments;
        QString keyEnv;
    } cases[] = {
        {"no command", keyEnv_, kKeyText},
        {"unknown command", QStringList{QStringLiteral("scramble")} + keyEnv_, kKeyText},
        {"unknown option", QStringList{QStringLiteral("encode-text"), QStringLiteral("--key=x")}, kKeyText},
        {"key on the command line is no option", {QStringLiteral("encode-file"), data, kKeyText}, kKeyText},
        {"no key source", {QStringLiteral("encode-file"), data}, kKeyText},
        {"two key sources",
         QStringList{QStringLiteral("encode-file"), data, keyOption, Path(QStringLiteral("empty.key"))} +
             keyEnv_,
         kKeyText},
        {"file command without a file", QStringList{QStringLiteral("encode-file")} + keyEnv_, kKeyText},
        {"text command with a file", QStringList{QStringLiteral("encode-text"), data} + keyEnv_, kKeyText},
        {"variable not set", QStringList{QStringLiteral("encode-file"), data} + keyEnv_, QString()},
        {"variable empty", QStringList{QStringLiteral("encode-file"), data} + keyEnv_, QStringLiteral("")},
        {"key file missing",
         {QStringLiteral("encode-file"), data, keyOption, Path(QStringLiteral("no.key"))},
         kKeyText},
        {"key file empty",
         {QStringLiteral("encode-file"), data, keyOption, Path(QStringLiteral("empty.key"))},
         kKeyText},
        {"missing file",
         QStringList{QStringLiteral("encode-file"), Path(QStringLiteral("missing.bin"))} + keyEnv_, kKeyText},
        {"folder", QStringList{QStringLiteral("decode-file"), dir_.path()} + keyEnv_, kKeyText},
        {"the key given for the variable's name",
         {QStringLiteral("encode-file"), data, QStringLiteral("--key-env"), kKeyText},
         kKeyText},
        {"the key given as the command", QStringList{kKeyText} + keyEnv_, kKeyText},
    };
    for (const auto& c : cases) {
        const TToolRun run = Run(c.arguments, "text", c.keyEnv);
        EXPECT_EQ(run.exitCode, 2) << c.what;
        EXPECT_FALSE(run.errors.isEmpty()) << c.what;
        EXPECT_FALSE(run.errors.contains(kKeyText)) << c.what << ": " << run.errors.toStdString();
        EXPECT_TRUE(run.output.isEmpty()) << c.what;
        EXPECT_EQ(Read(QStringLiteral("data.bin")), "unchanged") << c.what;
    }
}

// A name that leaves no room for the temporary name's GUID: one line with the system's reason (no
// stray warning before it), and the file as it was.
TEST_F(CipherTool, FailedRewriteSaysWhyInOneLine) {
    const QString name = QString(240, u'a') + QStringLiteral(".txt");
    Write(name, "unchanged");
    const TToolRun run = Run(QStringList{QStringLiteral("encode-file"), Path(name)} + keyEnv_);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.startsWith(QLatin1String("orma-cipher: Cannot create the temporary file")))
        << run.errors.toStdString();
    EXPECT_TRUE(run.errors.endsWith(QLatin1String(": File name too long\n"))) << run.errors.toStdString();
    EXPECT_EQ(run.errors.count(u'\n'), 1) << run.errors.toStdString();
    EXPECT_EQ(Read(name), "unchanged");
    EXPECT_EQ(Entries(), QStringList{name});
}

// Stopped while it rewrites a file, the tool leaves the file as it was: after SIGINT and SIGTERM with
// nothing beside it, after SIGKILL (which no program can catch) with its temporary file beside it.
TEST_F(CipherTool, SignalsDuringARewriteLeaveTheFileAsItWas) {
    const struct {
        const char* what;
        int signal;
        int exitCode; // -1: killed
        bool temporaryLeft;
    } cases[] = {
        {"SIGINT", SIGINT, 128 + SIGINT, false},
        {"SIGTERM", SIGTERM, 128 + SIGTERM, false},
        {"SIGKILL", SIGKILL, -1, true},
    };
    // Big enough that the rewrite is still running when the signal comes.
    constexpr qint64 kSize = 256 * kMiB;
    const QString path = WriteBig(QStringLiteral("data.bin"), kSize);
    const QRegularExpression temporaryName(
        QStringLiteral(R"(^data\.\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$)"));
    for (const auto& c : cases) {
        QProcess process;
        Start(process, QStringList{QStringLiteral("encode-file"), path} + keyEnv_);
        // The temporary file shows that the rewrite has begun.
        const QDeadlineTimer deadline(30000);
        while (Entries().size() < 2 && !deadline.hasExpired() && process.state() != QProcess::NotRunning)
            QThread::usleep(200);
        ASSERT_EQ(Entries().size(), 2) << c.what << ": the rewrite did not begin";
        test::SendSignal(process.processId(), c.signal);
        const TToolRun run = Finished(process);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.errors.toStdString();
        EXPECT_TRUE(IsBig(path, kSize)) << c.what << ": the file changed";
        QStringList left = Entries();
        left.removeOne(QStringLiteral("data.bin"));
        if (c.temporaryLeft) {
            ASSERT_EQ(left.size(), 1) << c.what;
            EXPECT_TRUE(temporaryName.match(left.front()).hasMatch()) << left.front().toStdString();
            QFile::remove(Path(left.front()));
        } else {
            EXPECT_TRUE(left.isEmpty()) << c.what << ": " << left.join(u' ').toStdString();
            EXPECT_EQ(run.errors, QStringLiteral("orma-cipher: stopped; %1 is unchanged.\n").arg(path));
        }
    }
}

// Two runs on one file at the same moment: the file ends up enciphered once per run that succeeded;
// a run that finds the file busy says so and leaves it alone.
TEST_F(CipherTool, TwoRunsAtOnceEncipherOncePerSuccessfulRun) {
    constexpr qint64 kSize = 64 * kMiB;
    const QString path = WriteBig(QStringLiteral("data.bin"), kSize);
    QProcess first;
    QProcess second;
    Start(first, QStringList{QStringLiteral("encode-file"), path} + keyEnv_);
    Start(second, QStringList{QStringLiteral("encode-file"), path} + keyEnv_);
    int successes = 0;
    for (const TToolRun& run : {Finished(first), Finished(second)}) {
        if (run.exitCode == 0) {
            ++successes;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains(QLatin1String("locked by another rewrite")) ||
                    run.errors.contains(QLatin1String("was replaced while it was being opened")))
            << run.errors.toStdString();
    }
    EXPECT_GE(successes, 1);
    for (int i = 0; i < successes; ++i)
        TRijndaelEncoder(kKeyText).DecodeFile(path);
    EXPECT_TRUE(IsBig(path, kSize)) << successes << " successful runs";
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("data.bin")});
}

} // namespace
} // namespace orma
