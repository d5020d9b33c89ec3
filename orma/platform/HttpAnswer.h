#pragma once
// The answer to an HTTP request, read as its bytes arrive, in pieces of any size, with a cap on the
// header section and on the body, chunked or not. The body grows only with the bytes received: a
// declared length beyond the cap is refused before any of the body is stored, and nothing is reserved
// for what a length announces. An allocation that fails is a refusal of its own, not an exception.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

namespace orma {

struct THttpAnswer {
    enum class TOutcome {
        Reading,     // not complete yet
        Answered,    // status, reason and body hold the server's answer
        TooLarge,    // the body or the header section went beyond its cap
        OutOfMemory, // the answer could not be held: an allocation failed
        Malformed,   // no valid HTTP answer (a status outside 100–599 among them); see error
    };
    TOutcome outcome = TOutcome::Reading;
    int status = 0;
    QString reason;
    QByteArray body;
    QString error;

    friend bool operator==(const THttpAnswer&, const THttpAnswer&) = default;
};

class THttpAnswerReader {
public:
    THttpAnswerReader(qint64 maxHeaderBytes, qint64 maxBodyBytes);
    ~THttpAnswerReader();
    THttpAnswerReader(const THttpAnswerReader&) = delete;
    THttpAnswerReader& operator=(const THttpAnswerReader&) = delete;

    // Takes the next bytes of the answer. Interim answers (100 Continue, 103 Early Hints) are skipped.
    // Returns true once the answer is complete or refused; later bytes are ignored.
    bool Put(QByteArrayView bytes);
    // The connection has ended: an answer without a length is complete now, any other unfinished one
    // is malformed.
    void PutEnd();
    [[nodiscard]] bool Finished() const;
    // What was read; the body is handed over, so call it once, when finished.
    [[nodiscard]] THttpAnswer TakeAnswer();

private:
    class TParser;
    std::unique_ptr<TParser> impl_;
};

} // namespace orma
