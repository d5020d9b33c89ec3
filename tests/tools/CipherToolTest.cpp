// The orma-cipher tool, run as its own process the way a builder runs it.
#include "orma/crypto/ov_Password_Tools.h"
#include "tests/support/SystemFaults.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace orma {
namespace {

// The tool gets this text through the variable or a key file and TRijndaelEncoder gets it
// directly, so the library can decipher what the tool wrote.
const QString kKeyText = QStringLiteral("C0FFEE00112233445566778899ABCDEF");

struct TToolRun {
    int exitCode = -1; // -1: ended by a signal
    int signal = 0;    // the signal that ended it
    QString output;
    QString errors;
};

// The block in which big files are written and compared. Sizes given to WriteBig must be whole
// multiples: 1.5 MiB would write two blocks, and IsBig would then refuse the file for its size.
constexpr qint64 kMiB = 1024 * 1024;

// Waits for the end before it reads anything, so the exit status and both streams are complete. An
// ordinary exit with code 2 gives {2, 0}; an end by SIGTERM gives {-1, 15}.
TToolRun Finished(QProcess& process) {
    EXPECT_TRUE(process.waitForFinished(60000));
    const bool signalled = process.exitStatus() == QProcess::CrashExit;
    // After a crash QProcess gives the signal's number as the exit code.
    return {signalled ? -1 : process.exitCode(), signalled ? process.exitCode() : 0,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Prepares the process before it starts: its standard streams, its child-side set-up.
using TPrepare = std::function<void(QProcess&)>;

// Gives each test a fresh temporary folder and the means to run the tool in it. Run() covers a
// whole run, from preparation and input to the result; tests that must act while the tool works
// call Start() and Finished() themselves.
class CipherTool : public ::testing::Test {
protected:
    // Starts `program` (the tool unless named) with the key text in ORMA_TEST_KEY.
    void Start(QProcess& process, const QStringList& arguments, const QString& keyEnv = kKeyText,
               const QString& program = QStringLiteral(ORMA_CIPHER_TOOL)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A value inherited from the caller's environment would otherwise stand in for the missing
        // key in the tests that pass none.
        environment.remove(QStringLiteral("ORMA_TEST_KEY"));
        // Null and empty differ here: QString() leaves the variable unset, while an empty but
        // non-null text sets it to nothing. The usage test needs both.
        if (!keyEnv.isNull())
            environment.insert(QStringLiteral("ORMA_TEST_KEY"), keyEnv);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
    }
    TToolRun Run(const QStringList& arguments, const QByteArray& input = {}, const QString& keyEnv = kKeyText,
                 const TPrepare& prepare = {}) {
        QProcess process;
        // Redirections and the child's set-up take effect only when the process starts, so they
        // must come before Start().
        if (prepare)
            prepare(process);
        Start(process, arguments, keyEnv);
        process.write(input);
        // Closing the channel gives the tool its end of input; without it, a tool that reads to
        // the end would wait until Finished() gives up.
        process.closeWriteChannel();
        return Finished(process);
    }
    // A file of `size` bytes: a random MiB over and over.
    QString WriteBig(const QString& name, qint64 size) {
        QFile file(Path(name));
        // This is EXPECT because gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (qint64 done = 0; done < size; done += kMiB)
            file.write(bigBlock_);
        return file.fileName();
    }
    // True when the file holds what WriteBig wrote.
    bool IsBig(const QString& path, qint64 size) const {
        QFile file(path);
        // Comparing the size first catches a file that is cut short or has something appended,
        // which the loop over whole blocks could miss.
        if (!file.open(QIODevice::ReadOnly) || file.size() != size)
            return false;
        for (qint64 done = 0; done < size; done += kMiB)
            if (file.read(kMiB) != bigBlock_)
                return false;
        return true;
    }
    QStringList Entries() const {
        // Hidden files count too, so a leftover whose name starts with a dot would show. Sorting
        // by name lets tests compare the list with a fixed one.
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    void Write(const QString& name, const QByteArray& content) {
        QFile file(Path(name));
        // A failure here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray Read(const QString& name) const {
        QFile file(Path(name));
        // The marker keeps a missing or unreadable file from passing for an empty one in a
        // comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    const QStringList keyEnv_{QStringLiteral("--key-env"), QStringLiteral("ORMA_TEST_KEY")};
    QTemporaryDir dir_;
    // The fixed seed gives the same bytes in every run, so WriteBig and IsBig agree without
    // keeping a second copy of the file.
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
    // The input ends with a line break, yet the library must get back the bare id below: the tool
    // drops that line break before it enciphers.
    const TToolRun encoded =
        Run(QStringList{QStringLiteral("encode-text")} + keyEnv_, clientId.toUtf8() + "\n");
    ASSERT_EQ(encoded.exitCode, 0) << encoded.errors.toStdString();
    const QString cipherText = encoded.output.trimmed();
    // The id has 36 characters, and 36 / 3 * 4 = 48.
    EXPECT_EQ(cipherText.size(), 48);
    EXPECT_EQ(TRijndaelEncoder(kKeyText).Decode(cipherText), clientId);

    const TToolRun decoded = Run(QStringList{QStringLiteral("decode-text")} + keyEnv_, cipherText.toUtf8());
    ASSERT_EQ(decoded.exitCode, 0) << decoded.errors.toStdString();
    // The cipher text went in without a line break; the one expected here is added by the tool's
    // output.
    EXPECT_EQ(decoded.output, clientId + u'\n');

    // The input is UTF-8, and the euro sign lies outside Latin-1 but inside Windows-1252, so a
    // tool that took the bytes as they are or converted through Latin-1 would fail here.
    const QString umlauts = QString::fromUtf8("Grüße €");
    const TToolRun text = Run(QStringList{QStringLiteral("encode-text")} + keyEnv_, umlauts.toUtf8());
    EXPECT_EQ(TRijndaelEncoder(kKeyText).Decode(text.output.trimmed()), umlauts);
}

// --help and --version answer on standard output with exit code 0, whatever else the line holds, and
// need no key.
TEST_F(CipherTool, HelpAndVersionAnswerWithoutAKey) {
    const QString usage = QStringLiteral("Usage: orma-cipher COMMAND");
    const QString version = QStringLiteral("orma-cipher " ORMA_VERSION "\n");
    const struct {
        QStringList arguments;
        QString output; // the whole output, or for the help its start
    } cases[] = {
        {{QStringLiteral("--help")}, usage},
        {{QStringLiteral("-h")}, usage},
        {{QStringLiteral("encode-file"), QStringLiteral("--help")}, usage},
        {{QStringLiteral("--version")}, version},
        {{QStringLiteral("decode-text"), QStringLiteral("--version")}, version},
    };
    for (const auto& c : cases) {
        // The null key text leaves the variable unset, so an answer shows that the tool looked for
        // no key.
        const TToolRun run = Run(c.arguments, {}, QString());
        const std::string what = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.exitCode, 0) << what;
        // Rows that expect the usage line compare only the start of the help, so its further text
        // may change freely; the version must match to the last character.
        EXPECT_TRUE(c.output == usage ? run.output.startsWith(usage) : run.output == c.output)
            << what << ": " << run.output.toStdString();
        EXPECT_TRUE(run.errors.isEmpty()) << what;
    }
}

TEST_F(CipherTool, FileRoundTripsWithTheKeyFromAFile) {
    // The line break that an editor leaves at the end of a key file must not become part of the
    // key: the library deciphers below with the bare text.
    Write(QStringLiteral("key.txt"), kKeyText.toLatin1() + "\n");
    QByteArray content;
    // As 7 is odd, the low byte runs through all 256 values before it repeats. The length is no
    // multiple of 16 either (187 * 16 = 2992), and the size must still stay the same.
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
    // The library deciphers a copy in place, so data.bin stays enciphered for the tool's own
    // decode-file further down.
    QFile copy(Path(QStringLiteral("copy.bin")));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(encoded);
    // Closing writes out what QFile still buffers; DecodeFile opens the file by its name and would
    // otherwise see less.
    copy.close();
    TRijndaelEncoder(kKeyText).DecodeFile(copy.fileName());
    EXPECT_EQ(Read(QStringLiteral("copy.bin")), content) << "the library reads what the tool wrote";

    ASSERT_EQ(
        Run(QStringList{QStringLiteral("decode-file"), Path(QStringLiteral("data.bin"))} + keyFile).exitCode,
        0);
    EXPECT_EQ(Read(QStringLiteral("data.bin")), content);
    // The three are key.txt, data.bin and copy.bin.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 3) << "no temporary file left";
}

TEST_F(CipherTool, BadUsageUnreadableKeysAndMissingFilesExitWithTwo) {
    Write(QStringLiteral("data.bin"), "unchanged");
    Write(QStringLiteral("empty.key"), "");
    // One byte over the limit of 64 KiB, the smallest size that must be refused.
    Write(QStringLiteral("huge.key"), QByteArray(64 * 1024 + 1, 'k'));
    Write(QStringLiteral("check.key"), "ab\xE2\x9C\x93"); // a check mark
    // Nobody ever writes to this FIFO. A plain blocking open for reading would wait for a writer,
    // and the case would fail by the time limit in Finished().
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("fifo.key"))).constData(), 0600), 0);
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
        {"key file a FIFO",
         {QStringLiteral("encode-file"), data, keyOption, Path(QStringLiteral("fifo.key"))},
         kKeyText},
        {"key file a device",
         {QStringLiteral("encode-file"), data, keyOption, QStringLiteral("/dev/zero")},
         kKeyText},
        {"key file a folder", {QStringLiteral("encode-file"), data, keyOption, dir_.path()}, kKeyText},
        {"key file over 64 KiB",
         {QStringLiteral("encode-file"), data, keyOption, Path(QStringLiteral("huge.key"))},
         kKeyText},
        {"key text outside Windows-1252", QStringList{QStringLiteral("encode-file"), data} + keyEnv_,
         QString::fromUtf8("ab✓")},
        {"key file outside Windows-1252",
         {QStringLiteral("encode-file"), data, keyOption, Path(QStringLiteral("check.key"))},
         kKeyText},
        {"text outside Windows-1252", QStringList{QStringLiteral("encode-text")} + keyEnv_, kKeyText},
        {"missing file",
         QStringList{QStringLiteral("encode-file"), Path(QStringLiteral("missing.bin"))} + keyEnv_, kKeyText},
        {"folder", QStringList{QStringLiteral("decode-file"), dir_.path()} + keyEnv_, kKeyText},
        {"the key given for the variable's name",
         {QStringLiteral("encode-file"), data, QStringLiteral("--key-env"), kKeyText},
         kKeyText},
        {"the key given as the command", QStringList{kKeyText} + keyEnv_, kKeyText},
    };
    for (const auto& c : cases) {
        // All cases get the same input. Its check mark matters only to the case of text outside
        // Windows-1252; the others must fail for their own reason.
        const TToolRun run = Run(c.arguments, "text \xE2\x9C\x93", c.keyEnv);
        EXPECT_EQ(run.exitCode, 2) << c.what;
        EXPECT_FALSE(run.errors.isEmpty()) << c.what;
        // The last two cases pass the key where a variable's name or a command belongs, so a
        // message that quotes the wrong argument would reveal it.
        EXPECT_FALSE(run.errors.contains(kKeyText)) << c.what << ": " << run.errors.toStdString();
        EXPECT_TRUE(run.output.isEmpty()) << c.what;
        EXPECT_EQ(Read(QStringLiteral("data.bin")), "unchanged") << c.what;
    }
}

// A name of about 250 bytes leaves no room for the temporary name's GUID beside the whole name: the
// temporary name is shorter, cut at a character's boundary, and the rewrite works both ways.
TEST_F(CipherTool, FileWithALongNameRoundTrips) {
    // Each name is 250 bytes in UTF-8: 246 + 4, then 1 + 122 * 2 + 5, then 1 + 61 * 4 + 5. Linux
    // file systems commonly allow 255, and a GUID in braces alone takes 38. The leading "a" shifts
    // the longer characters off the even offsets, so a cut by bytes alone can split one.
    const struct {
        const char* what;
        QString name;
    } cases[] = {
        {"250 ASCII bytes", QString(246, u'a') + QStringLiteral(".txt")},
        {"two-byte characters", u'a' + QString(122, QChar(0xE4)) + QStringLiteral("b.txt")},
        {"four-byte characters", u'a' + QString::fromUtf8("😀").repeated(61) + QStringLiteral("b.txt")},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(QFile::encodeName(c.name).size(), 250) << c.what;
        Write(c.name, "long-named content");
        for (const char* command : {"encode-file", "decode-file"}) {
            const TToolRun run = Run(QStringList{QString::fromLatin1(command), Path(c.name)} + keyEnv_);
            EXPECT_EQ(run.exitCode, 0) << c.what << ", " << command << ": " << run.errors.toStdString();
            // Checked after each command, so a temporary file left by the first is not hidden by
            // the second.
            EXPECT_EQ(Entries(), QStringList{c.name}) << c.what << ", " << command;
        }
        EXPECT_EQ(Read(c.name), "long-named content") << c.what;
        // The next case expects its own name to be the only entry.
        QFile::remove(Path(c.name));
    }
}

// Output that cannot be written is an error with one line saying why, and the input stays as it was.
TEST_F(CipherTool, OutputThatCannotBeWrittenIsAnErrorAndKeepsTheInput) {
    const QString full = Path(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkdir(full));
    // Declared in the test's body, so it is unmounted before the fixture removes the temporary
    // folder that holds the mount point.
    const test::TSmallFileSystem fileSystem(full, 64 * 1024);
    if (!fileSystem.IsMounted())
        GTEST_SKIP() << fileSystem.WhyNot().toStdString();
    // A file filling half the file system: its new content finds no room.
    const QString data = full + QStringLiteral("/data.bin");
    {
        // The block closes the file, so its 40 KiB are written before a tool runs. At most 24 of
        // the 64 KiB remain, too few for a second copy.
        QFile file(data);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(40 * 1024, 'd'));
    }
    const QString filler = full + QStringLiteral("/filler");
    // Takes up the remaining room page by page until a write fails. The flush is needed because a
    // write may only reach QFile's buffer and succeed there although the file system is full.
    const auto fillUp = [&] {
        QFile file(filler);
        if (file.open(QIODevice::WriteOnly))
            while (file.write(QByteArray(4096, 'f')) == 4096 && file.flush()) {
            }
    };
    // The room is used up before the process starts, so the tool's output file can be made but its
    // content finds no place.
    const TPrepare toFullFileSystem = [&](QProcess& process) {
        fillUp();
        process.setStandardOutputFile(full + QStringLiteral("/out.txt"));
    };
    // Linux's /dev/full fails every write with "No space left on device", so these cases need no
    // filling.
    const TPrepare toDevFull = [](QProcess& process) {
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    };
    const TPrepare toClosedOutput = [](QProcess& process) {
        // Runs in the child before the tool is loaded, so the tool starts without descriptor 1
        // while the test's own output stays open.
        process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    };
    const QStringList encodeText = QStringList{QStringLiteral("encode-text")} + keyEnv_;
    const struct {
        const char* what;
        QStringList arguments;
        TPrepare prepare;
        // Null where only the end of the message is compared.
        const char* message;
    } cases[] = {
        {"text to /dev/full", encodeText, toDevFull,
         "orma-cipher: Cannot write standard output: No space left on device\n"},
        {"cipher text to /dev/full", QStringList{QStringLiteral("decode-text")} + keyEnv_, toDevFull,
         "orma-cipher: Cannot write standard output: No space left on device\n"},
        {"help to /dev/full",
         {QStringLiteral("--help")},
         toDevFull,
         "orma-cipher: Cannot write standard output: No space left on device\n"},
        {"version to /dev/full",
         {QStringLiteral("--version")},
         toDevFull,
         "orma-cipher: Cannot write standard output: No space left on device\n"},
        {"text to a full file system", encodeText, toFullFileSystem,
         "orma-cipher: Cannot write standard output: No space left on device\n"},
        {"text to a closed output", encodeText, toClosedOutput,
         "orma-cipher: Cannot write standard output: it is closed.\n"},
        {"file on a full file system",
         QStringList{QStringLiteral("encode-file"), data} + keyEnv_,
         {},
         nullptr},
    };
    for (const auto& c : cases) {
        // decode-text gets the same input, so "text" has to pass as cipher text: that case must
        // fail at the output, not before it.
        const TToolRun run = Run(c.arguments, "text\n", kKeyText, c.prepare);
        // Failed output gives 1; wrong usage and unreadable input give 2 in the other tests.
        EXPECT_EQ(run.exitCode, 1) << c.what;
        if (c.message)
            EXPECT_EQ(run.errors, QString::fromLatin1(c.message)) << c.what;
        else
            EXPECT_TRUE(run.errors.endsWith(QLatin1String(": No space left on device\n")))
                << run.errors.toStdString();
        EXPECT_EQ(run.errors.count(u'\n'), 1) << c.what << ": " << run.errors.toStdString();
        QFile file(data);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray(40 * 1024, 'd')) << c.what;
        // Frees the room again, so each case starts with data.bin alone. Removing a file that a
        // case never made does nothing.
        QFile::remove(filler);
        QFile::remove(full + QStringLiteral("/out.txt"));
        EXPECT_EQ(QDir(full).entryList(QDir::Files), QStringList{QStringLiteral("data.bin")}) << c.what;
    }
}

// Input that cannot be read is an error, not an empty text.
TEST_F(CipherTool, UnusableInputIsAnError) {
    // A folder can be opened for reading but fails at the first read, whereas a closed input has
    // no descriptor at all. The two reach the tool as different errors and need different
    // messages.
    const struct {
        const char* what;
        TPrepare prepare;
        const char* message;
    } cases[] = {
        {"a folder", [this](QProcess& process) { process.setStandardInputFile(dir_.path()); },
         "orma-cipher: Cannot read standard input: Is a directory\n"},
        {"a closed input",
         [](QProcess& process) { process.setChildProcessModifier([] { ::close(STDIN_FILENO); }); },
         "orma-cipher: Cannot read standard input: it is closed.\n"},
    };
    for (const char* command : {"encode-text", "decode-text"})
        for (const auto& c : cases) {
            const TToolRun run =
                Run(QStringList{QString::fromLatin1(command)} + keyEnv_, {}, kKeyText, c.prepare);
            EXPECT_EQ(run.exitCode, 2) << command << ", " << c.what;
            EXPECT_EQ(run.errors, QString::fromLatin1(c.message)) << command << ", " << c.what;
            EXPECT_TRUE(run.output.isEmpty()) << command << ", " << c.what;
        }
}

// Waits until the temporary file beside `name` shows that its rewrite has begun.
bool RewriteBegan(const QDir& folder, const QString& name, const QProcess& process) {
    // For data.bin the pattern is "data.{*}": the temporary name keeps the base name and puts a
    // GUID in braces in place of the suffix.
    const QString pattern = QFileInfo(name).completeBaseName() + QStringLiteral(".{*}");
    const auto began = [&] { return !folder.entryList({pattern}, QDir::Files).isEmpty(); };
    // The wait also ends when the process does, so a tool that fails at once does not cost 30
    // seconds. Asking began() again tells the two outcomes apart: an early end without a temporary
    // file gives false.
    return test::WaitFor([&] { return began() || process.state() == QProcess::NotRunning; }, 30000) &&
           began();
}

// Stopped while it rewrites a file, the tool leaves the file as it was and ends by the signal, as its
// caller expects: after a signal it catches with nothing beside the file, after SIGKILL (which no
// program can catch) with its temporary file beside it.
TEST_F(CipherTool, SignalsDuringARewriteLeaveTheFileAsItWas) {
    const struct {
        const char* what;
        int signal;
        bool temporaryLeft;
    } cases[] = {
        {"SIGINT", SIGINT, false},   {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false},
        {"SIGPIPE", SIGPIPE, false}, {"SIGUSR1", SIGUSR1, false}, {"SIGKILL", SIGKILL, true},
    };
    // Big enough that the rewrite is still running when the signal comes.
    constexpr qint64 kSize = 256 * kMiB;
    // One file serves all the cases, since each must leave it unchanged.
    const QString path = WriteBig(QStringLiteral("data.bin"), kSize);
    const QRegularExpression temporaryName(
        QStringLiteral(R"(^data\.\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$)"));
    for (const auto& c : cases) {
        QProcess process;
        Start(process, QStringList{QStringLiteral("decode-file"), path} + keyEnv_);
        // A signal sent before the temporary file exists would prove nothing about cleaning up.
        ASSERT_TRUE(RewriteBegan(QDir(dir_.path()), path, process)) << c.what;
        test::SendSignal(process.processId(), c.signal);
        const TToolRun run = Finished(process);
        // An exit code of the tool's own, even one that reports failure, would not do: the caller
        // must see an end by the signal itself.
        EXPECT_EQ(run.exitCode, -1) << c.what << ": " << run.errors.toStdString();
        EXPECT_EQ(run.signal, c.signal) << c.what;
        EXPECT_TRUE(IsBig(path, kSize)) << c.what << ": the file changed";
        QStringList left = Entries();
        left.removeOne(QStringLiteral("data.bin"));
        if (c.temporaryLeft) {
            ASSERT_EQ(left.size(), 1) << c.what;
            EXPECT_TRUE(temporaryName.match(left.front()).hasMatch()) << left.front().toStdString();
            // A leftover would make RewriteBegan() true at once for a case that follows and would
            // appear among that case's entries.
            QFile::remove(Path(left.front()));
        } else {
            EXPECT_TRUE(left.isEmpty()) << c.what << ": " << left.join(u' ').toStdString();
            EXPECT_EQ(run.errors, QStringLiteral("orma-cipher: stopped; %1 is unchanged.\n").arg(path));
        }
    }
}

// A signal that was ignored when the tool started (a background job's SIGINT) does not stop it.
TEST_F(CipherTool, SignalIgnoredAtStartStaysIgnored) {
    constexpr qint64 kSize = 256 * kMiB;
    const QString path = WriteBig(QStringLiteral("data.bin"), kSize);
    QProcess process;
    // An ignored signal stays ignored when the child loads the tool, unlike a handler, so the tool
    // finds SIGINT ignored from its first instruction.
    process.setChildProcessModifier([] { std::signal(SIGINT, SIG_IGN); });
    Start(process, QStringList{QStringLiteral("encode-file"), path} + keyEnv_);
    ASSERT_TRUE(RewriteBegan(QDir(dir_.path()), path, process));
    test::SendSignal(process.processId(), SIGINT);
    const TToolRun run = Finished(process);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // Deciphering once with the library must restore the content, which shows that the rewrite ran
    // to its end despite the signal.
    TRijndaelEncoder(kKeyText).DecodeFile(path);
    EXPECT_TRUE(IsBig(path, kSize));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("data.bin")});
}

// Ctrl-C in a terminal reaches the whole foreground group: the shell running a loop over files and the
// tool. The shell goes on with the next file unless the tool ends by the signal, so the loop stops only
// when it does.
TEST_F(CipherTool, InterruptStopsAShellLoopOverFiles) {
    constexpr qint64 kSize = 256 * kMiB;
    // Only the first file is big, to leave time for the signal during its rewrite. The other two
    // just show whether the loop reached them.
    const QStringList files{WriteBig(QStringLiteral("a.bin"), kSize), WriteBig(QStringLiteral("b.bin"), kMiB),
                            WriteBig(QStringLiteral("c.bin"), kMiB)};
    QProcess shell;
    // Makes the shell the leader of a new process group whose id is its own process id, so the
    // signal below reaches the shell and the tool but not the test program.
    shell.setChildProcessModifier([] { ::setpgid(0, 0); });
    // After the script, bash takes "loop" as $0 and the files as "$@". The tool inherits the key's
    // variable from the shell.
    Start(
        shell,
        QStringList{QStringLiteral("-c"),
                    QStringLiteral(R"(for f in "$@"; do "%1" encode-file "$f" --key-env ORMA_TEST_KEY; done)")
                        .arg(QStringLiteral(ORMA_CIPHER_TOOL)),
                    QStringLiteral("loop")} +
            files,
        kKeyText, QStringLiteral("bash"));
    ASSERT_TRUE(RewriteBegan(QDir(dir_.path()), files[0], shell));
    // The minus sign addresses the whole process group, as a terminal does on Ctrl-C.
    test::SendSignal(-shell.processId(), SIGINT);
    const TToolRun run = Finished(shell);
    // While it waits for the tool, bash holds the interrupt back and ends by SIGINT itself only if
    // the tool did.
    EXPECT_EQ(run.signal, SIGINT) << run.errors.toStdString();
    EXPECT_TRUE(IsBig(files[0], kSize));
    EXPECT_TRUE(IsBig(files[1], kMiB)) << "the loop went on";
    EXPECT_TRUE(IsBig(files[2], kMiB)) << "the loop went on";
    EXPECT_EQ(Entries(),
              (QStringList{QStringLiteral("a.bin"), QStringLiteral("b.bin"), QStringLiteral("c.bin")}));
}

// Two runs on one file at the same moment: the file ends up enciphered once per run that succeeded;
// a run that finds the file busy says so and leaves it alone.
TEST_F(CipherTool, TwoRunsAtOnceEncipherOncePerSuccessfulRun) {
    constexpr qint64 kSize = 64 * kMiB;
    const QString path = WriteBig(QStringLiteral("data.bin"), kSize);
    QProcess first;
    QProcess second;
    // The two starts follow each other closely, but nothing forces the runs to overlap, so one
    // success and two are both valid results.
    Start(first, QStringList{QStringLiteral("encode-file"), path} + keyEnv_);
    Start(second, QStringList{QStringLiteral("encode-file"), path} + keyEnv_);
    int successes = 0;
    // The braces evaluate from left to right: the first run is awaited, then the second.
    for (const TToolRun& run : {Finished(first), Finished(second)}) {
        if (run.exitCode == 0) {
            ++successes;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1);
        // The loser either meets the other run's lock or finds that the file it opened has
        // meanwhile been replaced by the finished rewrite.
        EXPECT_TRUE(run.errors.contains(QLatin1String("locked by another rewrite")) ||
                    run.errors.contains(QLatin1String("was replaced while it was being opened")))
            << run.errors.toStdString();
    }
    EXPECT_GE(successes, 1);
    // After two successes the file is enciphered twice and needs two passes to become plain again.
    // A failed run that had changed the file would make the comparison below fail.
    for (int i = 0; i < successes; ++i)
        TRijndaelEncoder(kKeyText).DecodeFile(path);
    EXPECT_TRUE(IsBig(path, kSize)) << successes << " successful runs";
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("data.bin")});
}

} // namespace
} // namespace orma
