// orma-cipher: enciphers and deciphers texts and files in the program's cipher text format, for
// whoever builds the program (the enciphered client ID of the build settings is made with it).
// The key text comes from an environment variable or a file, never from the command line, where
// other users of the machine could read it.
#include "orma/crypto/ov_Password_Tools.h"
#include "orma/platform/StandardStreams.h"
#include "orma/platform/StopRequests.h"
#include "orma/platform/Win1252.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>

namespace orma {
namespace {

constexpr int kFailed = 1;
constexpr int kBadInput = 2; // bad usage, an unreadable key, unusable input, a missing file

// A key text is short; a bound keeps a wrong file (a disk image, a log) from filling the memory.
constexpr qint64 kMaxKeyFileBytes = 64 * 1024;

const char kUsage[] = R"(Usage: orma-cipher COMMAND (--key-env NAME | --key-file PATH)
       orma-cipher --help | --version

Commands:
  encode-text       reads a text from standard input, prints its cipher text
  decode-text       reads a cipher text from standard input, prints the text
                    (a trailing line break of the input is ignored)
  encode-file FILE  enciphers FILE in place
  decode-file FILE  deciphers FILE in place

The key text is read from the environment variable NAME or from the file PATH
(a regular file of at most 64 KiB; a trailing line break is ignored), never from
the command line. The key text and the text to encipher must consist of
characters of Windows-1252, the format's character set; others are refused.

A file is rewritten through a temporary file beside it, named like the file with
its extension replaced by a GUID in braces; the file keeps its former content
until the complete new content replaces it in one step. SIGHUP, SIGINT (Ctrl-C),
SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1 and SIGUSR2 stop a rewrite and leave
the file as it was; the tool then ends by that signal. Only after a crash or
SIGKILL can the temporary file remain. A run on a file that another run is
rewriting fails at once. A symbolic link stays a link; the file it points to is
rewritten.
Exit codes: 0 done, 1 failed (also when the output could not be written),
2 bad usage, unreadable key, unusable input or missing file.
)";

struct TBadInput {
    QString message;
};

// Thrown from a file rewrite's progress when a request to stop came.
struct TStopped {};

// What the process started without.
TClosedStandardStreams closedStreams;

// For messages: when they cannot be written, the exit code still tells.
void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

// Writes the result and closes standard output, so that a failed write (a full disk, /dev/full)
// shows before the exit code says that all went well.
void PrintResult(const QString& text) {
    if (closedStreams.output)
        throw std::runtime_error("Cannot write standard output: it is closed.");
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) ==
                             static_cast<size_t>(bytes.size()) &&
                         std::fflush(stdout) == 0;
    const int writeError = errno;
    if (std::fclose(stdout) != 0 || !written)
        throw std::runtime_error(QStringLiteral("Cannot write standard output: %1")
                                     .arg(qt_error_string(written ? errno : writeError))
                                     .toStdString());
}

QString WithoutLineBreak(QString text) {
    if (text.endsWith(u'\n'))
        text.chop(text.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
    return text;
}

// The format holds key texts and texts in Windows-1252: another character would become a '?', so keys
// differing there would encipher alike and a text would come back changed.
void RequireWin1252(const QString& text, const QString& what) {
    if (!HoldsInWin1252(text))
        throw TBadInput{
            QStringLiteral(
                "%1 holds characters outside Windows-1252, which the cipher text format cannot hold.")
                .arg(what)};
}

// Regular files only: a FIFO would make the reading wait for a writer, a device like /dev/zero never end.
QString ReadKeyFile(const QString& path) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw TBadInput{QStringLiteral("The key file %1 is not a regular file.").arg(path)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TBadInput{QStringLiteral("Cannot read the key file %1: %2").arg(path, file.errorString())};
    const QByteArray bytes = file.read(kMaxKeyFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw TBadInput{QStringLiteral("Cannot read the key file %1: %2").arg(path, file.errorString())};
    if (bytes.size() > kMaxKeyFileBytes)
        throw TBadInput{
            QStringLiteral("The key file %1 is larger than %2 bytes.").arg(path).arg(kMaxKeyFileBytes)};
    return WithoutLineBreak(QString::fromUtf8(bytes));
}

QString ReadKeyText(const QCommandLineParser& parser) {
    QString keyText;
    if (parser.isSet(QStringLiteral("key-env"))) {
        const QString name = parser.value(QStringLiteral("key-env"));
        // The name is not repeated: given the key itself by mistake, the message would show it.
        if (!qEnvironmentVariableIsSet(name.toLocal8Bit().constData()))
            throw TBadInput{QStringLiteral("The environment variable named with --key-env is not set.")};
        keyText = qEnvironmentVariable(name.toLocal8Bit().constData());
    } else {
        keyText = ReadKeyFile(parser.value(QStringLiteral("key-file")));
    }
    if (keyText.isEmpty())
        throw TBadInput{QStringLiteral("The key text is empty.")};
    RequireWin1252(keyText, QStringLiteral("The key text"));
    return keyText;
}

QString ReadStandardInput() {
    if (closedStreams.input)
        throw TBadInput{QStringLiteral("Cannot read standard input: it is closed.")};
    QByteArray bytes;
    std::array<char, 64 * 1024> chunk;
    errno = 0;
    while (const size_t got = std::fread(chunk.data(), 1, chunk.size(), stdin))
        bytes.append(chunk.data(), static_cast<qsizetype>(got));
    // A folder given as the input, for one, cannot be read.
    if (std::ferror(stdin))
        throw TBadInput{QStringLiteral("Cannot read standard input: %1").arg(qt_error_string(errno))};
    return WithoutLineBreak(QString::fromUtf8(bytes));
}

QString ReadPlainText() {
    QString text = ReadStandardInput();
    RequireWin1252(text, QStringLiteral("The text"));
    return text;
}

void CheckFile(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.exists())
        throw TBadInput{QStringLiteral("No such file: %1").arg(fileName)};
    if (!info.isFile())
        throw TBadInput{QStringLiteral("Not a regular file: %1").arg(fileName)};
}

// What is wrong with the arguments, if anything.
std::optional<QString> UsageError(const QCommandLineParser& parser) {
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return QStringLiteral("No command given.");
    const bool fileCommand = args[0] == u"encode-file" || args[0] == u"decode-file";
    const bool textCommand = args[0] == u"encode-text" || args[0] == u"decode-text";
    if (!fileCommand && !textCommand)
        return QStringLiteral("Unknown command."); // not repeated: it may be a key given by mistake
    if (args.size() != (fileCommand ? 2 : 1))
        return fileCommand
                   ? QStringLiteral("%1 needs one file.").arg(args[0])
                   : QStringLiteral("%1 takes no file; the text comes from standard input.").arg(args[0]);
    if (parser.isSet(QStringLiteral("key-env")) == parser.isSet(QStringLiteral("key-file")))
        return QStringLiteral("Give the key text with exactly one of --key-env and --key-file.");
    return std::nullopt;
}

int RunCommand(const QCommandLineParser& parser) {
    const QStringList args = parser.positionalArguments();
    const QString& command = args[0];
    const auto encoder = std::make_shared<TRijndaelEncoder>(ReadKeyText(parser));
    if (command == u"encode-text")
        PrintResult(encoder->Encode(ReadPlainText()) + u'\n');
    else if (command == u"decode-text")
        PrintResult(encoder->Decode(ReadStandardInput()) + u'\n');
    else {
        CheckFile(args[1]);
        CatchStopRequests();
        const auto stopWhenAsked = [](qint64, qint64) {
            if (StopRequestSignal())
                throw TStopped{};
        };
        if (command == u"encode-file")
            encoder->EncodeFile(args[1], stopWhenAsked);
        else
            encoder->DecodeFile(args[1], stopWhenAsked);
    }
    return 0;
}

int Run(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("key-env"), QStringLiteral("Environment variable holding the key text."),
                      QStringLiteral("NAME")});
    parser.addOption(
        {QStringLiteral("key-file"), QStringLiteral("File holding the key text."), QStringLiteral("PATH")});
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help.")});
    parser.addOption({QStringLiteral("version"), QStringLiteral("Shows the version.")});
    if (!parser.parse(arguments)) {
        Print(stderr, parser.errorText() + u'\n' + QString::fromLatin1(kUsage));
        return kBadInput;
    }
    const bool help = parser.isSet(QStringLiteral("help"));
    const bool version = parser.isSet(QStringLiteral("version"));
    if (const auto error = help || version ? std::nullopt : UsageError(parser)) {
        Print(stderr, *error + u'\n' + QString::fromLatin1(kUsage));
        return kBadInput;
    }
    try {
        if (help || version) {
            PrintResult(help ? QString::fromLatin1(kUsage)
                             : QStringLiteral("orma-cipher " ORMA_VERSION "\n"));
            return 0;
        }
        return RunCommand(parser);
    } catch (const TBadInput& e) {
        Print(stderr, QStringLiteral("orma-cipher: %1\n").arg(e.message));
        return kBadInput;
    } catch (const TStopped&) {
        Print(stderr, QStringLiteral("orma-cipher: stopped; %1 is unchanged.\n")
                          .arg(parser.positionalArguments().value(1)));
        return kFailed;
    } catch (const std::exception& e) {
        Print(stderr, QStringLiteral("orma-cipher: %1\n").arg(QString::fromUtf8(e.what())));
        return kFailed;
    }
}

} // namespace
} // namespace orma

int main(int argc, char** argv) {
    // Before anything opens a file that could take a closed stream's place.
    orma::closedStreams = orma::OccupyClosedStandardStreams();
    QCoreApplication app(argc, argv);
    const int exitCode = orma::Run(QCoreApplication::arguments());
    // Also when the rewrite had finished before it could stop: a shell loop ends all the same.
    if (orma::StopRequestSignal())
        orma::EndAsStopRequested();
    return exitCode;
}
