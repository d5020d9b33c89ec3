// libFuzzer target: the HTTP answer reader on arbitrary bytes, cut into pieces by the input's first two
// bytes, must give what it gives for the same bytes in one piece, and keep its caps (RunHttpAnswerCase).
#include "tests/platform/HttpAnswerFuzzCase.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString broken = orma::test::RunHttpAnswerCase(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "HTTP answer reader: %s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}
