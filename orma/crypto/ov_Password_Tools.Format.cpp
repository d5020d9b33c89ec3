/*
 * Derives cipher keys from key texts and processes byte buffers in place through OpenSSL. A key
 * text is hashed and fitted to a key length of the cipher, and the initial vector is a zero block
 * enciphered with that key. The two stream ciphers are built from such a key and carry their
 * chaining state from one Process call to the next, so data must be passed in stream order. Failed
 * OpenSSL calls end in an exception. A separate reader turns Base64 text into bytes.
 */
#include "orma/crypto/ov_Password_Tools.Format.h"

#include "orma/platform/ParallelParts.h"
#include "orma/platform/Win1252.h"

#include <algorithm>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <stdexcept>

namespace orma {
namespace {

struct TCipherAlgorithmFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct THashAlgorithmFree {
    void operator()(EVP_MD* hash) const { EVP_MD_free(hash); }
};

[[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string("Cipher error: ") + what);
}

TCipherContext NewContext(const TCipherClass& cipher, const unsigned char* key, int keyLength,
                          const unsigned char* iv, const char* mode, TCipherDirection direction) {
    // OpenSSL looks algorithms up by name, with the key length in bits: a cipher named AES with a
    // 32-byte key in CBC mode gives "AES-256-CBC".
    const QByteArray name =
        QByteArray(cipher.name) + '-' + QByteArray::number(keyLength * 8) + '-' + QByteArray(mode);
    const std::unique_ptr<EVP_CIPHER, TCipherAlgorithmFree> algorithm(
        EVP_CIPHER_fetch(nullptr, name.constData(), nullptr));
    if (!algorithm)
        Fail(name.constData());
    // Padding is turned off for this context, so the output is as long as the input and can
    // overwrite it.
    TCipherContext context(EVP_CIPHER_CTX_new());
    const int enc = direction == TCipherDirection::Encipher ? 1 : 0;
    // The context keeps its own reference to the algorithm.
    if (!context || EVP_CipherInit_ex2(context.get(), algorithm.get(), key, iv, enc, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1)
        Fail("cannot key the cipher");
    return context;
}

// In place; OpenSSL takes an int length, so very long data goes in slices of whole blocks.
void Update(EVP_CIPHER_CTX* context, unsigned char* data, qsizetype length) {
    constexpr qsizetype kSlice = qsizetype(1) << 30;
    while (length > 0) {
        const int piece = static_cast<int>(std::min(length, kSlice));
        int written = 0;
        // ECB and CBC hold back an incomplete block, which shows as fewer bytes written, so for
        // these modes the length must be a multiple of the block length.
        if (EVP_CipherUpdate(context, data, &written, data, piece) != 1 || written != piece)
            Fail("cannot process the data");
        data += piece;
        length -= piece;
    }
}

int CipherKeyLength(const TCipherClass& cipher, int hashLength) {
    // Picks the shortest key length that holds the hash, or the longest one if none does; the
    // lengths must be in ascending order. With 16, 24 and 32, a hash of 20 bytes gives 24 and one
    // of 64 gives 32. The cap ensures that the search finds an entry.
    const int used = std::min(hashLength, cipher.keyLengths.back());
    return *std::find_if(cipher.keyLengths.begin(), cipher.keyLengths.end(),
                         [used](int length) { return length >= used; });
}

} // namespace

void TCipherContextFree::operator()(evp_cipher_ctx_st* context) const {
    // Freeing the context wipes the key schedule it holds.
    EVP_CIPHER_CTX_free(context);
}

TCipherKey::TCipherKey(QByteArrayView key, QByteArrayView iv) : keyLength_(static_cast<int>(key.size())) {
    // Checked before the copies, because both go into arrays of fixed size.
    if (key.size() > kMaxKeyLength || iv.size() != kBlockLength)
        throw std::invalid_argument("Cipher error: key or initial vector of a wrong length");
    std::copy(key.begin(), key.end(), key_.begin());
    std::copy(iv.begin(), iv.end(), iv_.begin());
}

TCipherKey::TCipherKey(TCipherKey&& other) noexcept
    : key_(other.key_), keyLength_(other.keyLength_), iv_(other.iv_) {
    // Moving an array copies its bytes, so the source has to be wiped or the key would exist
    // twice.
    OPENSSL_cleanse(other.key_.data(), other.key_.size());
    OPENSSL_cleanse(other.iv_.data(), other.iv_.size());
}

TCipherKey::~TCipherKey() {
    OPENSSL_cleanse(key_.data(), key_.size());
    OPENSSL_cleanse(iv_.data(), iv_.size());
}

TCipherKey TCipherKey::FromKeyText(const QString& keyText, const TCipherClass& cipher,
                                   const THashClass& hash) {
    const std::unique_ptr<EVP_MD, THashAlgorithmFree> algorithm(EVP_MD_fetch(nullptr, hash.name, nullptr));
    if (!algorithm)
        Fail(hash.name);
    QByteArray keyBytes = ToWin1252(keyText);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digestLength = 0;
    const bool hashed = EVP_Digest(keyBytes.constData(), static_cast<size_t>(keyBytes.size()), digest.data(),
                                   &digestLength, algorithm.get(), nullptr) == 1;
    // Wiped before the result is looked at, so that the exception below leaves no copy of the key
    // text's bytes here.
    OPENSSL_cleanse(keyBytes.data(), static_cast<size_t>(keyBytes.size()));
    if (!hashed)
        Fail("cannot hash the key text");

    const int keyLength = CipherKeyLength(cipher, static_cast<int>(digestLength));
    const int used = std::min(static_cast<int>(digestLength), keyLength);
    // Starts as zeros, which fill the end when the hash is shorter than the key: 20 hash bytes in
    // a 24-byte key leave four zeros. A longer hash is cut.
    std::array<unsigned char, kMaxKeyLength> key{};
    std::copy_n(digest.begin(), used, key.begin());
    OPENSSL_cleanse(digest.data(), digest.size());

    const std::array<char, kBlockLength> zeroBlock{};
    TCipherKey result(QByteArrayView(reinterpret_cast<const char*>(key.data()), keyLength),
                      QByteArrayView(zeroBlock.data(), kBlockLength));
    OPENSSL_cleanse(key.data(), key.size());
    const TCipherContext block =
        NewContext(cipher, result.Key(), keyLength, nullptr, "ECB", TCipherDirection::Encipher);
    // Enciphers the zero block where it stands, turning it into the real initial vector; until
    // then the key must not be used for a stream.
    Update(block.get(), result.iv_.data(), kBlockLength);
    return result;
}

TCfb8Cipher::TCfb8Cipher(const TCipherClass& cipher, const TCipherKey& key, TCipherDirection direction)
    : context_(NewContext(cipher, key.Key(), key.KeyLength(), key.Iv(), "CFB8", direction)) {}

// CFB8 works byte by byte, so a call may have any length and needs no handling of partial blocks.
void TCfb8Cipher::Process(unsigned char* data, qsizetype length) {
    Update(context_.get(), data, length);
}

TCbcTailCipher::TCbcTailCipher(const TCipherClass& cipher, const TCipherKey& key, TCipherDirection direction,
                               int threads)
    : chain_(NewContext(cipher, key.Key(), key.KeyLength(), key.Iv(), "CBC", direction)),
      block_(NewContext(cipher, key.Key(), key.KeyLength(), nullptr, "ECB", TCipherDirection::Encipher)) {
    // Deciphering CBC needs only the cipher blocks, which are all there from the start, so it can
    // be split. Enciphering needs the result of the block before, so it gets no further contexts.
    if (direction == TCipherDirection::Decipher)
        for (int i = 1; i < threads; ++i) {
            TCipherContext& part = parts_.emplace_back(EVP_CIPHER_CTX_new());
            if (!part || EVP_CIPHER_CTX_copy(part.get(), chain_.get()) != 1)
                Fail("cannot key the cipher");
        }
}

void TCbcTailCipher::Process(unsigned char* data, qsizetype length) {
    // An empty call is accepted even after the stream has ended.
    if (length == 0)
        return;
    if (ended_)
        throw std::logic_error("Cipher error: data after the stream's last partial block");
    // With 16-byte blocks, 35 bytes split into 32 for the chain and 3 for the tail.
    const qsizetype whole = length - length % TCipherKey::kBlockLength;
    ProcessWhole(data, whole);
    if (whole < length) {
        ProcessTail(data + whole, static_cast<int>(length - whole));
        ended_ = true;
    }
}

void TCbcTailCipher::ProcessWhole(unsigned char* data, qsizetype length) {
    // Below this many blocks a part costs more to hand out than to decipher.
    constexpr qsizetype kMinPartBlocks = 4096;
    constexpr qsizetype kBlock = TCipherKey::kBlockLength;
    const qsizetype blocks = length / kBlock;
    // With four contexts and 10000 blocks, 10000 / 4096 allows two parts. Enciphering has one
    // context and always takes the direct way below.
    const int count =
        static_cast<int>(std::min<qsizetype>(qsizetype(parts_.size()) + 1, blocks / kMinPartBlocks));
    if (count <= 1) {
        Update(chain_.get(), data, length);
        return;
    }
    // Each part starts from the cipher block before it; taken before any part is deciphered in place.
    const auto partBegin = [&](int part) { return blocks * part / count * kBlock; };
    // Entry 0 is the chain value from earlier calls; the extra last entry keeps the final cipher
    // block for the next call.
    std::vector<std::array<unsigned char, kBlock>> vectors(static_cast<size_t>(count) + 1);
    if (EVP_CIPHER_CTX_get_updated_iv(chain_.get(), vectors[0].data(), kBlock) != 1)
        Fail("cannot read the cipher chain");
    for (int part = 1; part <= count; ++part)
        std::copy_n(data + partBegin(part) - kBlock, kBlock, vectors[static_cast<size_t>(part)].begin());
    RunParts(count, count, [&](int worker, int part) {
        // The context goes by worker and the vector by part, so a part starts from the right
        // cipher block whichever worker takes it.
        EVP_CIPHER_CTX* context = worker == 0 ? chain_.get() : parts_[static_cast<size_t>(worker - 1)].get();
        // The null cipher and key keep those already set and -1 keeps the direction, so only the
        // vector changes.
        if (EVP_CipherInit_ex2(context, nullptr, nullptr, vectors[static_cast<size_t>(part)].data(), -1,
                               nullptr) != 1)
            Fail("cannot set the cipher chain");
        Update(context, data + partBegin(part), partBegin(part + 1) - partBegin(part));
    });
    // The chain goes on from the last cipher block.
    if (EVP_CipherInit_ex2(chain_.get(), nullptr, nullptr, vectors[static_cast<size_t>(count)].data(), -1,
                           nullptr) != 1)
        Fail("cannot set the cipher chain");
    for (auto& vector : vectors)
        OPENSSL_cleanse(vector.data(), vector.size());
}

void TCbcTailCipher::ProcessTail(unsigned char* data, int length) {
    // The chaining value is the last cipher block in either direction, or the initial vector.
    std::array<unsigned char, TCipherKey::kBlockLength> mask{};
    if (EVP_CIPHER_CTX_get_updated_iv(chain_.get(), mask.data(), mask.size()) != 1)
        Fail("cannot read the cipher chain");
    // The chain value is enciphered into a mask in both directions; applying the same mask twice
    // by XOR gives the data back, and the length does not change.
    Update(block_.get(), mask.data(), TCipherKey::kBlockLength);
    for (int i = 0; i < length; ++i)
        data[i] ^= mask[static_cast<size_t>(i)];
    OPENSSL_cleanse(mask.data(), mask.size());
}

QByteArray ReadBase64Groups(QByteArrayView text) {
    static const std::array<uint8_t, 256> values = [] {
        std::array<uint8_t, 256> table{};
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // Characters outside the alphabet, "=" among them, keep the value 0.
        for (uint8_t i = 0; i < 64; ++i)
            table[static_cast<uint8_t>(alphabet[i])] = i;
        return table;
    }();
    QByteArray bytes;
    bytes.reserve(text.size() / 4 * 3);
    // Fewer than four characters left at the end are ignored: ten characters are read as two
    // groups.
    for (qsizetype i = 0; i + 4 <= text.size(); i += 4) {
        uint32_t group = 0;
        for (qsizetype j = i; j < i + 4; ++j)
            group = (group << 6) | values[static_cast<uint8_t>(text[j])];
        // "TWE=" holds two bytes, 77 and 97, and "QQ==" one, 65; the bytes are taken from the top
        // of the 24-bit group.
        const int count = text[i + 2] == '=' ? 1 : text[i + 3] == '=' ? 2 : 3;
        for (int k = 0; k < count; ++k)
            bytes.append(static_cast<char>(group >> (16 - 8 * k)));
    }
    return bytes;
}

} // namespace orma
