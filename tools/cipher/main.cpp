// orma-cipher: enciphers and deciphers texts and files in the program's cipher text format, for
// whoever builds the program (the enciphered client ID of the build settings is made with it).
// The key text comes from an environment variable or a file, never from the command line, where
// other users of the machine could read it.
#include "orma/crypto/ov_Password_Tools.h"
#include "orma/platform/StopRequests.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <exception>
#include <optional>

namespace orma {
namespace {

constexpr int kFailed = 1;
constexpr int kBadInput = 2;      // bad usage, an unreadable key, a missing file
constexpr int kStoppedBase = 128; // plus the number of the signal that stopped a rewrite

const char kUsage[] = R"(Usage: orma-cipher COMMAND (--key-env NAME | --key-file PATH)

Commands:
  encode-text       reads a text from standard input, prints its cipher text
  decode-text       reads a cipher text from standard input, prints the text
                    (a trailing line break of the input is ignored)
  encode-file FILE  enciphers FILE in place
  decode-file FILE  deciphers FILE in place

The key text is read from the environment variable NAME or from the file PATH
(a trailing line break is ignored), never from the command line.

A file is rewritten through a temporary file beside it, named like the file with
its extension replaced by a GUID in braces; the file keeps its former content
until the complete new content replaces it in one step. Ctrl-C or SIGTERM stops
a rewrite and leaves the file as it was; only after a crash or SIGKILL can the
temporary file remain. A run on a file that another run is rewriting fails at
once. A symbolic link stays a link; the file it points to is rewritten.
Exit codes: 0 done, 1 failed, 2 bad usage, unreadable key or missing file,
128 + the signal's number when stopped by SIGINT or SIGTERM.
)";

struct TBadInput {
    QString message;
};

// Thrown from a file rewrite's progress when a request to stop came.
struct TStopped {
    int signal;
};

void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

QString WithoutLineBreak(QString text) {
    if (text.endsWith(u'\n'))
        text.chop(text.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
    return text;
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
        QFile file(parser.value(QStringLiteral("key-file")));
        if (!file.open(QIODevice::ReadOnly))
            throw TBadInput{
                QStringLiteral("Cannot read the key file %1: %2").arg(file.fileName(), file.errorString())};
        keyText = WithoutLineBreak(QString::fromUtf8(file.readAll()));
    }
    if (keyText.isEmpty())
        throw TBadInput{QStringLiteral("The key text is empty.")};
    return keyText;
}

QString ReadStandardInput() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw TBadInput{QStringLiteral("Cannot read standard input.")};
    return WithoutLineBreak(QString::fromUtf8(input.readAll()));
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
        Print(stdout, encoder->Encode(ReadStandardInput()) + u'\n');
    else if (command == u"decode-text")
        Print(stdout, encoder->Decode(ReadStandardInput()) + u'\n');
    else {
        CheckFile(args[1]);
        CatchStopRequests();
        const auto stopWhenAsked = [](qint64, qint64) {
            if (const int signal = StopRequestSignal())
                throw TStopped{signal};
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
    if (!parser.parse(arguments)) {
        Print(stderr, parser.errorText() + u'\n' + QString::fromLatin1(kUsage));
        return kBadInput;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        Print(stdout, QString::fromLatin1(kUsage));
        return 0;
    }
    if (const auto error = UsageError(parser)) {
        Print(stderr, *error + u'\n' + QString::fromLatin1(kUsage));
        return kBadInput;
    }
    try {
        return RunCommand(parser);
    } catch (const TBadInput& e) {
        Print(stderr, QStringLiteral("orma-cipher: %1\n").arg(e.message));
        return kBadInput;
    } catch (const TStopped& e) {
        Print(stderr, QStringLiteral("orma-cipher: stopped; %1 is unchanged.\n")
                          .arg(parser.positionalArguments().value(1)));
        return kStoppedBase + e.signal;
    } catch (const std::exception& e) {
        Print(stderr, QStringLiteral("orma-cipher: %1\n").arg(QString::fromUtf8(e.what())));
        return kFailed;
    }
}

} // namespace
} // namespace orma

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return orma::Run(QCoreApplication::arguments());
}
