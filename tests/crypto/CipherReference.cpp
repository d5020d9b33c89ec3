/*
 * Builds the expected cipher texts with OpenSSL from a key text. Both forms derive the same key
 * and start from the same initial vector, the zero block enciphered under that key. The text form
 * then runs byte by byte and is wrapped in Base64, while the stream form chains whole blocks and
 * masks the rest.
 */
#include "tests/crypto/CipherReference.h"

#include "orma/platform/Win1252.h"

#include <QCryptographicHash>
#include <openssl/evp.h>

namespace orma::reference {
namespace {

const unsigned char* In(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

QByteArray Run(const EVP_CIPHER* cipher, const QByteArray& key, const QByteArray& iv, const QByteArray& data,
               bool encrypt) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(context, cipher, nullptr, In(key), iv.isEmpty() ? nullptr : In(iv), encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(context, 0);
    QByteArray out(data.size() + 32, '\0');
    int length = 0;
    EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &length, In(data),
                     static_cast<int>(data.size()));
    EVP_CIPHER_CTX_free(context);
    // No final call is made, so the output is just what the update wrote: as many bytes as went
    // in, for whole blocks or the byte-wise mode.
    out.resize(length);
    return out;
}

// SHA-1 of the key text's Windows-1252 bytes, four zero bytes after it: an AES-192 key.
QByteArray Key(const QString& keyText) {
    return QCryptographicHash::hash(ToWin1252(keyText), QCryptographicHash::Sha1) + QByteArray(4, '\0');
}

QByteArray EncryptBlock(const QByteArray& key, const QByteArray& block) {
    return Run(EVP_aes_192_ecb(), key, {}, block, true);
}

} // namespace

QString TextForm(const QString& keyText, const QString& text) {
    const QByteArray key = Key(keyText);
    const QByteArray iv = EncryptBlock(key, QByteArray(16, '\0'));
    return QString::fromLatin1(Run(EVP_aes_192_cfb8(), key, iv, ToWin1252(text), true).toBase64());
}

QByteArray StreamForm(const QString& keyText, const QByteArray& plain) {
    const QByteArray key = Key(keyText);
    const QByteArray iv = EncryptBlock(key, QByteArray(16, '\0'));
    // 20 bytes give whole = 16 and a tail of 4, so the output keeps the input's length without
    // padding.
    const qsizetype whole = plain.size() / 16 * 16;
    const QByteArray blocks = Run(EVP_aes_192_cbc(), key, iv, plain.left(whole), true);
    // The tail is XORed with the enciphered last cipher block, or with the enciphered initial
    // vector when the input is shorter than one block.
    const QByteArray mask = EncryptBlock(key, whole > 0 ? blocks.right(16) : iv);
    QByteArray tail = plain.mid(whole);
    for (qsizetype i = 0; i < tail.size(); ++i)
        tail[i] = static_cast<char>(tail[i] ^ mask[i]);
    return blocks + tail;
}

} // namespace orma::reference
