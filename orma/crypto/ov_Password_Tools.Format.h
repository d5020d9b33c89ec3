#pragma once
// The building blocks of the encoder's cipher text format, over OpenSSL's EVP interface: key
// derivation from a key text, CFB-8 for texts, CBC with an enciphered tail for streams, and the
// Base64 reading the format's texts need. Kept apart from the encoder classes so that published
// known answers can be checked through the very functions the encoder uses.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <memory>
#include <vector>

struct evp_cipher_ctx_st;

namespace orma {

// A hash algorithm by its OpenSSL name ("SHA1").
struct THashClass {
    const char* name;
};

// A block cipher by its OpenSSL name stem ("AES") and the key lengths in bytes that it takes,
// ascending; a shorter key is filled up with zero bytes to the next length it takes.
struct TCipherClass {
    const char* name;
    std::array<int, 3> keyLengths;
};

enum class TCipherDirection { Encipher, Decipher };

// A cipher key and initial vector; both are wiped when the object goes.
class TCipherKey {
public:
    static constexpr int kMaxKeyLength = 32;
    static constexpr int kBlockLength = 16;

    // Key bytes of a length the cipher takes, and one block of initial vector.
    TCipherKey(QByteArrayView key, QByteArrayView iv);
    // The format's derivation: the key text's Windows-1252 bytes hashed; the hash, cut to the cipher's
    // largest key, zero-filled to a length the cipher takes; the vector is the encryption of a zero block.
    [[nodiscard]] static TCipherKey FromKeyText(const QString& keyText, const TCipherClass& cipher,
                                                const THashClass& hash);
    ~TCipherKey();
    TCipherKey(const TCipherKey&) = delete;
    TCipherKey& operator=(const TCipherKey&) = delete;
    TCipherKey(TCipherKey&& other) noexcept;
    TCipherKey& operator=(TCipherKey&&) = delete;

    [[nodiscard]] const unsigned char* Key() const { return key_.data(); }
    [[nodiscard]] int KeyLength() const { return keyLength_; }
    [[nodiscard]] const unsigned char* Iv() const { return iv_.data(); }

private:
    std::array<unsigned char, kMaxKeyLength> key_{};
    int keyLength_ = 0;
    std::array<unsigned char, kBlockLength> iv_{};
};

// Frees an OpenSSL cipher context, for TCipherContext.
struct TCipherContextFree {
    void operator()(evp_cipher_ctx_st* context) const;
};
using TCipherContext = std::unique_ptr<evp_cipher_ctx_st, TCipherContextFree>;

// CFB mode with 8-bit segments (the text form); the shift register runs on across calls.
class TCfb8Cipher {
public:
    TCfb8Cipher(const TCipherClass& cipher, const TCipherKey& key, TCipherDirection direction);
    void Process(unsigned char* data, qsizetype length);

private:
    TCipherContext context_;
};

// CBC mode over whole blocks (the stream form); the chain runs on across calls. A last partial block
// is XORed with the encryption of the previous cipher block (of the initial vector when there is
// none), so the output is exactly as long as the input. A piece ending in a partial block ends the
// stream; a later piece with data is refused. Deciphering a block needs only the cipher block before
// it, so a long piece is deciphered in parts on up to `threads` threads; enciphering is a chain and
// runs on the calling thread.
class TCbcTailCipher {
public:
    TCbcTailCipher(const TCipherClass& cipher, const TCipherKey& key, TCipherDirection direction,
                   int threads = 1);
    void Process(unsigned char* data, qsizetype length);

private:
    void ProcessWhole(unsigned char* data, qsizetype length);
    void ProcessTail(unsigned char* data, int length);

    TCipherContext chain_;
    TCipherContext block_;
    std::vector<TCipherContext> parts_; // one keyed chain per thread deciphering in parts
    bool ended_ = false;
};

// Base64 read in groups of four characters: a last group of fewer than four is ignored, "=" in the
// third place leaves one byte of the group and in the fourth place two; any other character outside
// the alphabet counts as zero bits, never as an error.
[[nodiscard]] QByteArray ReadBase64Groups(QByteArrayView text);

} // namespace orma
