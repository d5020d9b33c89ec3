// The orma-cipher tool, run as its own process the way a builder runs it.
#include "crypto/ov_Password_Tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orma {
namespace {

const QString kKeyText = QStringLiteral("C0FFEE00112233445566778899ABCDEF");

struct TToolRun {
    int exitCode = -1;
    QString output;
    QString errors;
};

class CipherTool : public ::testing::Test {
protected:
    TToolRun Run(const QStringList& arguments, const QByteArray& input = {},
                 const QString& keyEnv = kKeyText) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("ORMA_TEST_KEY"));
        if (!keyEnv.isNull())
            environment.insert(QStringLiteral("ORMA_TEST_KEY"), keyEnv);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(ORMA_CIPHER_TOOL), arguments);
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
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
    };
    for (const auto& c : cases) {
        const TToolRun run = Run(c.arguments, "text", c.keyEnv);
        EXPECT_EQ(run.exitCode, 2) << c.what;
        EXPECT_FALSE(run.errors.isEmpty()) << c.what;
        EXPECT_TRUE(run.output.isEmpty()) << c.what;
        EXPECT_EQ(Read(QStringLiteral("data.bin")), "unchanged") << c.what;
    }
}

} // namespace
} // namespace orma
