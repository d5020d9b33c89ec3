// Replays a libFuzzer target's corpus without libFuzzer: each file of the folder that ORMA_FUZZ_CORPUS
// names goes once through the target's LLVMFuzzerTestOneInput, which aborts on a broken promise. Built
// with the normal compiler, so that the suite replays every corpus in every build.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A target may define it to set up what every input needs (an application object).
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    const QDir corpus(qEnvironmentVariable("ORMA_FUZZ_CORPUS"));
    const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
    if (!corpus.exists() || names.isEmpty()) {
        std::fprintf(stderr, "no corpus in \"%s\" (ORMA_FUZZ_CORPUS)\n", qPrintable(corpus.path()));
        return 1;
    }
    for (const QString& name : names) {
        QFile file(corpus.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return 1;
        }
        const QByteArray data = file.readAll();
        std::fprintf(stderr, "%s\n", qPrintable(name));
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.constData()),
                               static_cast<size_t>(data.size()));
    }
    std::printf("replayed %lld inputs from %s\n", static_cast<long long>(names.size()),
                qPrintable(corpus.path()));
    return 0;
}
