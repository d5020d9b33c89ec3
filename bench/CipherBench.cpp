// EncodeFile and DecodeFile against two anchors measured in the same run: `openssl enc -aes-192-cbc
// -nopad` from one file to another (what a user would pick instead), and a plain in-place EVP CBC
// pass over the file in 8 KiB chunks (the limit of the format). Arguments are file sizes in MiB;
// the page cache is warm, as the file was just written. Bytes per second are reported per run.
// EncodeFile and DecodeFile flush their result to the disk and the anchors do not, so on a disk they
// measure durability too; bench/cipher-file.sh compares on a tmpfs and durably on a disk.
#include "orma/crypto/ov_Password_Tools.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <random>

namespace orma {
namespace {

const QString kKeyText = QStringLiteral("1A8F62AA31921D706D4BCB008485E782");
constexpr qint64 kMiB = 1024 * 1024;

// A temporary folder holding one file of random bytes; both go when the object does.
class TBenchFile {
public:
    explicit TBenchFile(qint64 size) : path_(dir_.filePath(QStringLiteral("bench.bin"))) {
        QFile file(path_);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot create the benchmark file");
        std::mt19937_64 random(1);
        QByteArray chunk(kMiB, Qt::Uninitialized);
        for (qint64 done = 0; done < size; done += chunk.size()) {
            for (qsizetype i = 0; i + 8 <= chunk.size(); i += 8) {
                const uint64_t value = random();
                std::memcpy(chunk.data() + i, &value, 8);
            }
            file.write(chunk.constData(), std::min<qint64>(chunk.size(), size - done));
        }
    }
    [[nodiscard]] const QString& Path() const { return path_; }
    [[nodiscard]] QString Sibling(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString path_;
};

qint64 FileSize(const benchmark::State& state) {
    return state.range(0) * kMiB;
}

void Report(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FileSize(state));
}

void BM_EncodeFile(benchmark::State& state) {
    const TBenchFile file(FileSize(state));
    const auto encoder = std::make_shared<TRijndaelEncoder>(kKeyText);
    for (auto _ : state)
        encoder->EncodeFile(file.Path());
    Report(state);
}

void BM_DecodeFile(benchmark::State& state) {
    const TBenchFile file(FileSize(state));
    const auto encoder = std::make_shared<TRijndaelEncoder>(kKeyText);
    for (auto _ : state)
        encoder->DecodeFile(file.Path());
    Report(state);
}

QString Hex(const unsigned char* bytes, int length) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), length).toHex());
}

// The same key and vector as the encoder, so openssl does the same work on whole blocks.
void OpensslEnc(benchmark::State& state, bool decrypt) {
    const TBenchFile file(FileSize(state));
    const TCipherKey key = TCipherKey::FromKeyText(kKeyText, {"AES", {16, 24, 32}}, {"SHA1"});
    QStringList arguments{QStringLiteral("enc"),
                          QStringLiteral("-aes-192-cbc"),
                          QStringLiteral("-nopad"),
                          QStringLiteral("-K"),
                          Hex(key.Key(), key.KeyLength()),
                          QStringLiteral("-iv"),
                          Hex(key.Iv(), TCipherKey::kBlockLength),
                          QStringLiteral("-in"),
                          file.Path(),
                          QStringLiteral("-out"),
                          file.Sibling(QStringLiteral("out.bin"))};
    if (decrypt)
        arguments << QStringLiteral("-d");
    for (auto _ : state) {
        if (QProcess::execute(QStringLiteral("openssl"), arguments) != 0)
            state.SkipWithError("openssl enc failed");
    }
    Report(state);
}

void BM_OpensslEncEncrypt(benchmark::State& state) {
    OpensslEnc(state, false);
}

void BM_OpensslEncDecrypt(benchmark::State& state) {
    OpensslEnc(state, true);
}

// Reads 8 KiB, runs it through the CBC chain and writes it back over itself.
void InPlaceCbc(benchmark::State& state, bool encrypt) {
    const TBenchFile file(FileSize(state));
    const TCipherKey key = TCipherKey::FromKeyText(kKeyText, {"AES", {16, 24, 32}}, {"SHA1"});
    std::array<unsigned char, 8192> buffer;
    for (auto _ : state) {
        QFile data(file.Path());
        if (!data.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
            state.SkipWithError("cannot open the file");
            break;
        }
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        EVP_CipherInit_ex(context, EVP_aes_192_cbc(), nullptr, key.Key(), key.Iv(), encrypt ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(context, 0);
        for (qint64 at = 0;; at += static_cast<qint64>(buffer.size())) {
            const qint64 got = data.read(reinterpret_cast<char*>(buffer.data()), buffer.size());
            if (got <= 0)
                break;
            int written = 0;
            EVP_CipherUpdate(context, buffer.data(), &written, buffer.data(), static_cast<int>(got));
            data.seek(at);
            data.write(reinterpret_cast<const char*>(buffer.data()), written);
        }
        EVP_CIPHER_CTX_free(context);
    }
    Report(state);
}

void BM_InPlaceCbcEncrypt(benchmark::State& state) {
    InPlaceCbc(state, true);
}

void BM_InPlaceCbcDecrypt(benchmark::State& state) {
    InPlaceCbc(state, false);
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}

BENCHMARK(BM_EncodeFile)->Apply(Sizes);
BENCHMARK(BM_DecodeFile)->Apply(Sizes);
BENCHMARK(BM_OpensslEncEncrypt)->Apply(Sizes);
BENCHMARK(BM_OpensslEncDecrypt)->Apply(Sizes);
BENCHMARK(BM_InPlaceCbcEncrypt)->Apply(Sizes);
BENCHMARK(BM_InPlaceCbcDecrypt)->Apply(Sizes);

} // namespace
} // namespace orma

BENCHMARK_MAIN();
