// Known answers for the primitives the encoder is built from: NIST SP 800-38A (2001), Appendix F,
// and RFC 4648 section 10.
#include "orma/crypto/ov_Password_Tools.Format.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace orma {
namespace {

const TCipherClass kAes{"AES", {16, 24, 32}};

// SP 800-38A F.2.3 / F.3.9 / F.3.15: the AES-192 key, initial vector and plain text.
const QByteArray kNistKey = QByteArray::fromHex("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b");
const QByteArray kNistIv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
const QByteArray kNistPlain = QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172a"
                                                  "ae2d8a571e03ac9c9eb76fac45af8e51"
                                                  "30c81c46a35ce411e5fbc1191a0a52ef"
                                                  "f69f2445df4f9b17ad2b417be66c3710");
// F.2.3 CBC-AES192.Encrypt
const QByteArray kCbcCipher = QByteArray::fromHex("4f021db243bc633d7178183a9fa071e8"
                                                  "b4d9ada9ad7dedf4e5e738763f69145a"
                                                  "571b242012fb7ae07fa9baac3df102e0"
                                                  "08b0e27988598881d920a9e64f5615cd");
// F.3.9 CFB8-AES192.Encrypt: 18 one-byte segments.
const QByteArray kCfb8Plain = QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172aae2d");
const QByteArray kCfb8Cipher = QByteArray::fromHex("cda2521ef0a905ca44cd057cbf0d47a0678a");
// F.3.15 CFB128-AES192.Encrypt, first block: the plain block XORed with the encryption of the vector.
const QByteArray kCfb128FirstBlock = QByteArray::fromHex("cdc80d6fddf18cab34c25909c99a4174");

unsigned char* Bytes(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}

// Runs data through a cipher in pieces of the given length, to show the chain runs on across calls.
template <typename TCipher>
QByteArray InPieces(QByteArray data, TCipherDirection direction, qsizetype pieceLength) {
    const TCipherKey key(kNistKey, kNistIv);
    TCipher cipher(kAes, key, direction);
    for (qsizetype at = 0; at < data.size(); at += pieceLength)
        cipher.Process(Bytes(data) + at, std::min(pieceLength, data.size() - at));
    return data;
}

// AES-192 of one block through OpenSSL directly, not through the code under test.
QByteArray ReferenceBlock(const QByteArray& key, const QByteArray& block) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    QByteArray out(16, '\0');
    int length = 0;
    EVP_EncryptInit_ex(context, EVP_aes_192_ecb(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.constData()), nullptr);
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, Bytes(out), &length, reinterpret_cast<const unsigned char*>(block.constData()),
                      16);
    EVP_CIPHER_CTX_free(context);
    return out;
}

QByteArray Xor(QByteArray data, const QByteArray& mask) {
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(data[i] ^ mask[i]);
    return data;
}

TEST(CipherFormat, Cfb8MatchesSp800_38A_F3_9InAnyPieces) {
    for (qsizetype piece : {1, 5, 16, 18}) {
        EXPECT_EQ(InPieces<TCfb8Cipher>(kCfb8Plain, TCipherDirection::Encipher, piece).toHex(),
                  kCfb8Cipher.toHex())
            << piece;
        EXPECT_EQ(InPieces<TCfb8Cipher>(kCfb8Cipher, TCipherDirection::Decipher, piece).toHex(),
                  kCfb8Plain.toHex())
            << piece;
    }
}

TEST(CipherFormat, CbcMatchesSp800_38A_F2_3InAnyPieces) {
    for (qsizetype piece : {16, 32, 48, 64}) {
        EXPECT_EQ(InPieces<TCbcTailCipher>(kNistPlain, TCipherDirection::Encipher, piece).toHex(),
                  kCbcCipher.toHex())
            << piece;
        EXPECT_EQ(InPieces<TCbcTailCipher>(kCbcCipher, TCipherDirection::Decipher, piece).toHex(),
                  kNistPlain.toHex())
            << piece;
    }
}

TEST(CipherFormat, StreamShorterThanABlockIsXoredWithTheEncryptedVector) {
    // XOR with E(IV) is what CFB128 does to its first block, so F.3.15 gives the answer.
    for (qsizetype length = 1; length < 16; ++length) {
        const QByteArray plain = kNistPlain.left(length);
        const QByteArray expected = kCfb128FirstBlock.left(length);
        EXPECT_EQ(InPieces<TCbcTailCipher>(plain, TCipherDirection::Encipher, length).toHex(),
                  expected.toHex());
        EXPECT_EQ(InPieces<TCbcTailCipher>(expected, TCipherDirection::Decipher, length).toHex(),
                  plain.toHex());
    }
}

TEST(CipherFormat, TwentyByteStreamIsOneCbcBlockAndATailXoredWithItsEncryption) {
    const QByteArray plain = kNistPlain.left(20);
    const QByteArray firstBlock = kCbcCipher.left(16);
    const QByteArray expected = firstBlock + Xor(plain.mid(16), ReferenceBlock(kNistKey, firstBlock));
    for (qsizetype piece : {20, 16}) {
        EXPECT_EQ(InPieces<TCbcTailCipher>(plain, TCipherDirection::Encipher, piece).toHex(),
                  expected.toHex());
        EXPECT_EQ(InPieces<TCbcTailCipher>(expected, TCipherDirection::Decipher, piece).toHex(),
                  plain.toHex());
    }
}

TEST(CipherFormat, DataAfterAPartialBlockIsRefused) {
    const TCipherKey key(kNistKey, kNistIv);
    TCbcTailCipher cipher(kAes, key, TCipherDirection::Encipher);
    QByteArray data = kNistPlain.left(20);
    cipher.Process(Bytes(data), 20);
    cipher.Process(Bytes(data), 0); // nothing more is fine
    EXPECT_THROW(cipher.Process(Bytes(data), 4), std::logic_error);
}

TEST(CipherFormat, KeyIsTheSha1OfTheWindows1252BytesZeroFilledToAes192) {
    const struct {
        QString keyText;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("abc"), "abc"},
        {QString::fromUtf8("Schlüssel €"), "Schl\xFCssel \x80"},
        {QString(), QByteArray()},
    };
    for (const auto& c : cases) {
        const TCipherKey key = TCipherKey::FromKeyText(c.keyText, kAes, THashClass{"SHA1"});
        const QByteArray expectedKey =
            QCryptographicHash::hash(c.bytes, QCryptographicHash::Sha1) + QByteArray(4, '\0');
        ASSERT_EQ(key.KeyLength(), 24);
        const QByteArray actualKey(reinterpret_cast<const char*>(key.Key()), 24);
        EXPECT_EQ(actualKey.toHex(), expectedKey.toHex()) << c.keyText.toStdString();
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(key.Iv()), 16).toHex(),
                  ReferenceBlock(expectedKey, QByteArray(16, '\0')).toHex());
    }
    // FIPS 180-2, appendix A.1: SHA-1("abc").
    const TCipherKey abc = TCipherKey::FromKeyText(QStringLiteral("abc"), kAes, THashClass{"SHA1"});
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(abc.Key()), 24).toHex(),
              "a9993e364706816aba3e25717850c26c9cd0d89d00000000");
}

TEST(CipherFormat, LongerHashesAreCutToTheCiphersLargestKey) {
    const TCipherKey key = TCipherKey::FromKeyText(QStringLiteral("abc"), kAes, THashClass{"SHA512"});
    EXPECT_EQ(key.KeyLength(), 32);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(key.Key()), 32),
              QCryptographicHash::hash("abc", QCryptographicHash::Sha512).left(32));
}

TEST(CipherFormat, Base64ReadsRfc4648VectorsAndTheGroupRules) {
    const struct {
        QByteArray text;
        QByteArray bytes;
        bool written; // also what the library writes for the bytes
    } cases[] = {
        // RFC 4648, section 10
        {"", "", true},
        {"Zg==", "f", true},
        {"Zm8=", "fo", true},
        {"Zm9v", "foo", true},
        {"Zm9vYg==", "foob", true},
        {"Zm9vYmE=", "fooba", true},
        {"Zm9vYmFy", "foobar", true},
        // A last group of fewer than four characters is ignored.
        {"Zg", "", false},
        {"Zm9", "", false},
        {"Zm9vYmF", "foo", false},
        // "=" in the third place leaves one byte whatever follows; in the fourth, two.
        {"Zg=x", "f", false},
        {"Zm8=Zm9v", "fofoo", false},
        // Characters outside the alphabet count as zero bits.
        {"Z!==", "d", false},
        {"!!!!", QByteArray(3, '\0'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadBase64Groups(c.text), c.bytes) << c.text.constData();
        if (c.written) {
            EXPECT_EQ(c.bytes.toBase64(), c.text);
        }
    }
}

} // namespace
} // namespace orma
