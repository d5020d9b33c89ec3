// libFuzzer target: DrawHtmlText on arbitrary UTF-8 text must keep its promises (see RunHtmlTextCase).
#include "tests/controls/HtmlTextFuzzCase.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Has to come before the application object, which picks its platform when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, because it must outlive this function and serve the inputs that follow.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString broken = orma::test::RunHtmlTextCase(text);
    // libFuzzer notices a failure by the crash, hence the abort.
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "DrawHtmlText: %s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}
