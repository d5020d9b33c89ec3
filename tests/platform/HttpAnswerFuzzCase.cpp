/*
 * Feeds the same bytes to two fresh answer readers, once in pseudo-random pieces and once whole,
 * then compares the two answers and checks each by itself. The cuts follow from the input alone,
 * so a failing input fails the same way when it is run again. The result is a text for the failure
 * message; an empty one means that nothing was wrong.
 */
#include "tests/platform/HttpAnswerFuzzCase.h"

#include "orma/platform/HttpAnswer.h"

#include <algorithm>
#include <random>

namespace orma::test {
namespace {

// Small caps, so that random answers reach them.
constexpr qint64 kMaxHeaderBytes = 1024;
constexpr qint64 kMaxBodyBytes = 4096;

// Null cuts put all bytes in at once. Reading stops as soon as the reader has finished, so bytes
// after that are not offered, and the end is reported only to a reader still waiting for more.
THttpAnswer ReadAnswer(QByteArrayView bytes, std::minstd_rand* cuts) {
    THttpAnswerReader reader(kMaxHeaderBytes, kMaxBodyBytes);
    for (qsizetype at = 0; at < bytes.size() && !reader.Finished();) {
        // Pieces of 0 to 64 bytes: an empty read and a line split anywhere are both possible.
        const qsizetype length = cuts ? static_cast<qsizetype>((*cuts)() % 65) : bytes.size();
        // The last piece is cut to what is left, while at may step beyond the end: with 10 bytes
        // left and a length of 64, 10 are put in and the loop ends. A length of 0 leaves at
        // unchanged, and the next round draws again.
        reader.Put(bytes.sliced(at, std::min(length, bytes.size() - at)));
        at += length;
    }
    if (!reader.Finished())
        reader.PutEnd();
    return reader.TakeAnswer();
}

QString Describe(const THttpAnswer& answer) {
    return QStringLiteral("outcome %1, status %2, reason \"%3\", %4 body bytes, error \"%5\"")
        .arg(static_cast<int>(answer.outcome))
        .arg(answer.status)
        .arg(answer.reason)
        .arg(answer.body.size())
        .arg(answer.error);
}

// Returns an empty string for an answer in order. The outcome is checked first, because the rules
// on status and body size below hold for answered ones only.
QString BrokenPromise(const THttpAnswer& answer) {
    using TOutcome = THttpAnswer::TOutcome;
    if (answer.outcome == TOutcome::Reading)
        return QStringLiteral("not finished after the end");
    if (answer.outcome != TOutcome::Answered)
        return answer.status == 0 && answer.body.isEmpty() ? QString()
                                                           : QStringLiteral("a refusal with an answer");
    if (answer.status < 100 || answer.status > 599)
        return QStringLiteral("a status outside 100 to 599");
    // 101 is final although it is a 1xx status: the connection changes its protocol after it, so
    // no other HTTP answer follows.
    if (answer.status / 100 == 1 && answer.status != 101)
        return QStringLiteral("an interim answer as the final one");
    if (answer.body.size() > kMaxBodyBytes)
        return QStringLiteral("a body beyond the cap");
    return {};
}

} // namespace

QString RunHttpAnswerCase(QByteArrayView data) {
    // The first byte is the high one: 1 and 2 give 258. The casts keep bytes from 128 up from
    // turning negative where char is signed.
    const unsigned seed =
        data.size() >= 2 ? static_cast<unsigned char>(data[0]) * 256u + static_cast<unsigned char>(data[1])
                         : 0u;
    const QByteArrayView bytes = data.sliced(std::min<qsizetype>(2, data.size()));
    std::minstd_rand cuts(seed + 1); // minstd_rand takes no seed of 0
    const THttpAnswer inPieces = ReadAnswer(bytes, &cuts);
    const THttpAnswer whole = ReadAnswer(bytes, nullptr);
    using TOutcome = THttpAnswer::TOutcome;
    const bool bothRefused = inPieces.outcome != TOutcome::Answered && whole.outcome != TOutcome::Answered;
    if (!(inPieces == whole) && !bothRefused)
        return QStringLiteral("in pieces: %1; in one piece: %2").arg(Describe(inPieces), Describe(whole));
    // Both are checked, since two refusals get here even when they differ.
    for (const THttpAnswer* answer : {&inPieces, &whole})
        if (const QString broken = BrokenPromise(*answer); !broken.isEmpty())
            return broken + QStringLiteral(" (") + Describe(*answer) + u')';
    return {};
}

} // namespace orma::test
