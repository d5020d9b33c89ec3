/*
 * Checks the encoder's text and stream forms against an independent reference and by decoding
 * back. Text tests compare Base64 strings, including lengths, characters outside the code page,
 * wrong keys and another hash. Stream tests go through one helper that runs the encoder between
 * two in-memory buffers and collects output, result and progress, so that start position and size
 * can be varied. Failing devices at the end show that read and write errors surface as exceptions.
 */
#include "orma/crypto/ov_Password_Tools.h"
#include "tests/crypto/CipherReference.h"
#include "tests/crypto/EncoderTestData.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace orma {
namespace {

using test::Encoder;
using test::kKeyText;
using test::RandomBytes;
using test::TProgress;

// A text of n characters that the code page holds, with its non-ASCII letters.
QString Win1252Text(qsizetype n) {
    const QString pool = QString::fromUtf8("Aä€ßz9 Ö\"'~Šµ");
    QString text;
    for (qsizetype i = 0; i < n; ++i)
        text.append(pool.at(i % pool.size()));
    return text;
}

TEST(TextForm, EmptyAndShortTexts) {
    const auto encoder = Encoder();
    EXPECT_EQ(encoder->Encode(QString()), QString());
    // Fewer than four Base64 characters make no full group, so the result is empty even for "QUJ",
    // whose bits would hold two bytes.
    for (const char* shortText : {"", "Q", "QU", "QUJ"})
        EXPECT_EQ(encoder->Decode(QString::fromLatin1(shortText)), QString()) << shortText;
}

TEST(TextForm, MatchesTheReferenceAndRoundTripsForLengths0To65) {
    const auto encoder = Encoder();
    for (qsizetype n = 0; n <= 65; ++n) {
        const QString text = Win1252Text(n);
        const QString cipherText = encoder->Encode(text);
        EXPECT_EQ(cipherText, reference::TextForm(kKeyText, text)) << n;
        // The cipher keeps the byte count, and Base64 turns each started group of three bytes into
        // four characters: n = 4 gives 4 * (6 / 3) = 8.
        EXPECT_EQ(cipherText.size(), 4 * ((n + 2) / 3)) << n;
        EXPECT_EQ(encoder->Encode(text), cipherText) << "same text, same key, same cipher text";
        EXPECT_EQ(encoder->Decode(cipherText), text) << n;
    }
}

TEST(TextForm, ThirtySixCharactersGiveFortyEightWithoutPadding) {
    const QString cipherText = Encoder()->Encode(QStringLiteral("12345678-9abc-def0-1234-56789abcdef0"));
    EXPECT_EQ(cipherText.size(), 48);
    EXPECT_FALSE(cipherText.contains(u'='));
}

TEST(TextForm, Windows1252Texts) {
    const auto encoder = Encoder();
    const struct {
        QString text;
        // Differs from text just in the last case, where the emoji, two UTF-16 units, comes back
        // as a single question mark.
        QString back;
    } cases[] = {
        {QString::fromUtf8("Preis: 5 €"), QString::fromUtf8("Preis: 5 €")},
        {QString::fromUtf8("Straße in Köln, Ärger"), QString::fromUtf8("Straße in Köln, Ärger")},
        {QString::fromUtf8("„Zitat“ – Ende…"), QString::fromUtf8("„Zitat“ – Ende…")},
        {QString::fromUtf8("Ωmega 😀"), QStringLiteral("?mega ?")}, // not in the code page
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encoder->Encode(c.text), reference::TextForm(kKeyText, c.text));
        EXPECT_EQ(encoder->Decode(encoder->Encode(c.text)), c.back);
    }
    // The euro sign is the single byte 0x80: one byte in, one cipher byte out.
    EXPECT_EQ(encoder->Encode(QString::fromUtf8("€")).size(), 4);
}

TEST(TextForm, WrongKeysAndNonBase64GiveMeaninglessTextNotErrors) {
    const QString cipherText = Encoder()->Encode(QStringLiteral("geheim"));
    const QString wrong = Encoder(QStringLiteral("00000000000000000000000000000000"))->Decode(cipherText);
    // The format carries no check value, so a wrong key still yields one character for each of the
    // six cipher bytes.
    EXPECT_EQ(wrong.size(), 6);
    EXPECT_NE(wrong, QStringLiteral("geheim"));
    // Characters outside the Base64 alphabet count too: 12 characters are three groups of four,
    // giving 3 * 3 = 9 bytes.
    EXPECT_EQ(Encoder()->Decode(QString::fromUtf8("!?ä€ \n\t#####")).size(), 9);
}

TEST(TextForm, HashProducerChoosesTheKeyDerivation) {
    class TSHA256HashClassProducer : public TCustomHashClassProducer {
    public:
        THashClass GetHashClass() const override { return {"SHA256"}; }
    };
    const auto sha1 =
        std::make_shared<TRijndaelEncoder>(kKeyText, std::make_shared<TSHA1HashClassProducer>());
    const auto sha256 =
        std::make_shared<TRijndaelEncoder>(kKeyText, std::make_shared<TSHA256HashClassProducer>());
    const QString text = QStringLiteral("client id");
    // An encoder made without a producer must match one given SHA-1 explicitly.
    EXPECT_EQ(sha1->Encode(text), Encoder()->Encode(text));
    EXPECT_NE(sha256->Encode(text), sha1->Encode(text));
    EXPECT_EQ(sha256->Decode(sha256->Encode(text)), text);
}

// Runs a stream operation over bytes from a position; returns the output and the progress reports.
struct TStreamRun {
    QByteArray output;
    qint64 result = 0;
    TProgress progress;
};

TStreamRun RunStream(bool encode, const QByteArray& input, qint64 position = 0, qint64 size = 0) {
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    // The operation starts at the current position, so the seek must come before the encoder runs.
    in.seek(position);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TStreamRun run;
    const auto progress = [&run](qint64 aMax, qint64 aPosition) {
        run.progress.emplace_back(aMax, aPosition);
    };
    const auto encoder = Encoder();
    // A size of 0 stands for everything up to the end of the input.
    run.result = encode ? encoder->EncodeStream(in, out, size, progress)
                        : encoder->DecodeStream(in, out, size, progress);
    run.output = out.data();
    return run;
}

TEST(StreamForm, MatchesTheReferenceAndRoundTripsAcrossBlockAndChunkBoundaries) {
    // The lengths sit on both sides of the 16-byte block and the 8192-byte chunk. With 8192 + 20,
    // the second chunk holds one whole block and a tail of 4, so the chaining value must carry
    // over from the first chunk.
    for (qsizetype length : {0, 1, 15, 16, 17, 20, 31, 32, 33, 8191, 8192, 8193, 8192 + 20, 16384, 20000}) {
        const QByteArray plain = RandomBytes(length);
        const TStreamRun encoded = RunStream(true, plain);
        EXPECT_EQ(encoded.result, length);
        ASSERT_EQ(encoded.output.size(), length);
        EXPECT_EQ(encoded.output, reference::StreamForm(kKeyText, plain)) << length;
        const TStreamRun decoded = RunStream(false, encoded.output);
        EXPECT_EQ(decoded.result, length);
        EXPECT_EQ(decoded.output, plain) << length;
    }
}

// One report per full chunk of the size to read, also when the input ends before it, then the end.
TEST(StreamForm, ProgressGivesTheWholeSizeAfterEachChunkAndAtTheEnd) {
    const struct {
        qint64 length;
        qint64 position;
        // With 0 the whole input's length is counted, even from mid-stream: from 10000 of 20000
        // there are still reports at 8192 and 16384, though just 10000 bytes are read.
        qint64 size;
        // The first number is the input's full length, not the size asked for. A last partial
        // chunk reports that length, so 50 bytes out of 300 give {300, 300}; a size of two full
        // chunks ends at 16384 with no further report, and an empty input gives none.
        TProgress expected;
    } cases[] = {
        {20000, 0, 0, {{20000, 8192}, {20000, 16384}, {20000, 20000}}},
        {16384, 0, 0, {{16384, 8192}, {16384, 16384}}},
        {100, 0, 0, {{100, 100}}},
        {0, 0, 0, {}},
        {20000, 10000, 0, {{20000, 8192}, {20000, 16384}, {20000, 20000}}},
        {300, 100, 50, {{300, 300}}},
        {30000, 10000, 16384, {{30000, 8192}, {30000, 16384}}},
    };
    for (const auto& c : cases) {
        const QByteArray input = RandomBytes(c.length);
        EXPECT_EQ(RunStream(true, input, c.position, c.size).progress, c.expected)
            << c.length << " from " << c.position;
        // Decoding accepts arbitrary bytes, so the same random input serves to show that both
        // directions report alike.
        EXPECT_EQ(RunStream(false, input, c.position, c.size).progress, c.expected)
            << c.length << " from " << c.position;
    }
}

TEST(StreamForm, SizeZeroFromMidStreamStopsAtTheEnd) {
    const QByteArray plain = RandomBytes(20000);
    const TStreamRun run = RunStream(true, plain, 10000, 0);
    EXPECT_EQ(run.result, 10000);
    // The expected value enciphers the remainder on its own: chaining starts afresh at the start
    // position and does not depend on the bytes before it.
    EXPECT_EQ(run.output, reference::StreamForm(kKeyText, plain.mid(10000)));
}

TEST(StreamForm, PositiveSizeReadsJustThatMuch) {
    const QByteArray plain = RandomBytes(300);
    const TStreamRun run = RunStream(true, plain, 100, 50);
    EXPECT_EQ(run.result, 50);
    // 50 bytes are three blocks and a tail of 2; the tail's mask comes from the third block,
    // although more input follows.
    EXPECT_EQ(run.output, reference::StreamForm(kKeyText, plain.mid(100, 50)));
}

// A device whose reads or writes fail once a number of bytes went through.
class TFailingDevice : public QBuffer {
public:
    explicit TFailingDevice(qint64 okBytes) : okBytes_(okBytes) {}

protected:
    qint64 readData(char* data, qint64 length) override {
        // A read that would cross the limit is cut short there, and the next one returns -1, an
        // error rather than an end of input.
        return pos() >= okBytes_ ? -1 : QBuffer::readData(data, std::min(length, okBytes_ - pos()));
    }
    qint64 writeData(const char* data, qint64 length) override {
        // A write that would cross the limit fails as a whole: with 10000 allowed, a first write
        // of 8192 bytes passes and a second, ending at 16384, does not.
        return pos() + length > okBytes_ ? -1 : QBuffer::writeData(data, length);
    }

private:
    qint64 okBytes_;
};

TEST(StreamForm, ReadAndWriteFailuresAreErrors) {
    const QByteArray plain = RandomBytes(20000);
    QBuffer in;
    in.setData(plain);
    in.open(QIODevice::ReadOnly);
    TFailingDevice failingOut(10000);
    failingOut.open(QIODevice::WriteOnly);
    EXPECT_THROW(Encoder()->EncodeStream(in, failingOut, 0), std::runtime_error);

    // The buffer still holds all 20000 bytes, so the failure strikes midway through an input whose
    // size looks normal.
    TFailingDevice failingIn(10000);
    failingIn.setData(plain);
    failingIn.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_THROW(Encoder()->EncodeStream(failingIn, out, 0), std::runtime_error);
}

} // namespace
} // namespace orma
