#pragma once
// One run of the HTTP answer reader on arbitrary bytes, shared by the corpus replay in the suite and the
// libFuzzer target.
#include <QByteArrayView>
#include <QString>

namespace orma::test {

// The first two bytes seed how the rest, an HTTP answer's bytes, is cut into pieces. Reads the answer
// in those pieces and in one piece; returns an empty string when both give the same answer (or both
// refuse it) and that answer keeps the reader's promises (caps, a final status of 100 to 599), else what
// went wrong. Of an answer broken in more than one way, the refusal may name either fault: the parser
// meets them in another order when its bytes come in pieces.
[[nodiscard]] QString RunHttpAnswerCase(QByteArrayView data);

} // namespace orma::test
