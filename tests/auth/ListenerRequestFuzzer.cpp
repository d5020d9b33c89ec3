// libFuzzer target: the redirect listener's request handling with a sign-in pending, over a real
// connection on loopback (RunListenerRequestCase): whatever the request, an answer within the deadlines
// and a listener that still takes a valid redirect.
#include "tests/auth/ListenerRequestFuzzCase.h"

#include <QApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString broken = orma::test::RunListenerRequestCase(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "listener: %s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}
