#pragma once
// The cipher encoder (texts, streams and files under a key text) and the password tools built on it.
// Encoders are reference-counted: they live while a std::shared_ptr to any of their interfaces does.
#include "orma/crypto/DataField.h"
#include "orma/crypto/ov_Password_Tools.Format.h"

#include <QIODevice>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QLineEdit;

namespace orma {

// Defined in orma/platform/BlockPipeline.h; declared here so that this header needs no platform header.
enum class TPipelineMode;

// A text encoder: texts to Base64 cipher text and back.
class IPasswordEncoder {
public:
    virtual ~IPasswordEncoder() = default;
    // Cipher text (Base64) of a text, and back.
    [[nodiscard]] virtual QString Encode(const QString& ASource) const = 0;
    [[nodiscard]] virtual QString Decode(const QString& ASource) const = 0;
};

// Progress of a stream or file operation in bytes: the total, then the amount done so far.
using TStreamEncoderProgressProc = std::function<void(qint64 aMax, qint64 aPosition)>;

// A stream and file encoder: bytes to the stream form and back, in place for files.
class IStreamEncoder {
public:
    virtual ~IStreamEncoder() = default;
    // Reads aSize bytes (the whole input's size when aSize <= 0) from AStreamIn's position and writes
    // the stream form at AStreamOut's position; returns the number of bytes read. Throws on a read
    // or write failure.
    virtual qint64 EncodeStream(QIODevice& AStreamIn, QIODevice& AStreamOut, qint64 aSize,
                                const TStreamEncoderProgressProc& aProgressCallback = {}) const = 0;
    virtual qint64 DecodeStream(QIODevice& AStreamIn, QIODevice& AStreamOut, qint64 aSize,
                                const TStreamEncoderProgressProc& aProgressCallback = {}) const = 0;
    // Replaces a file's content by its stream form (or back), through a temporary file beside it
    // that replaces it in one step when complete (orma/platform/AtomicFileRewrite.h: a link's target is
    // rewritten; a file being rewritten by another call is an error). On failure the file is
    // untouched, the temporary file is gone and the error (or the callback's exception) goes on.
    virtual void EncodeFile(const QString& aFileName,
                            const TStreamEncoderProgressProc& aProgressCallback = {}) const = 0;
    virtual void DecodeFile(const QString& aFileName,
                            const TStreamEncoderProgressProc& aProgressCallback = {}) const = 0;
};

// Names the hash algorithm that an encoder derives its key with.
class IHashClassProducer {
public:
    virtual ~IHashClassProducer() = default;
    // The hash algorithm the key is derived with.
    [[nodiscard]] virtual THashClass GetHashClass() const = 0;
};

// The base of the hash class producers.
class TCustomHashClassProducer : public IHashClassProducer {};

// Keys derived with SHA-1, the format's hash.
class TSHA1HashClassProducer : public TCustomHashClassProducer {
public:
    [[nodiscard]] THashClass GetHashClass() const override;
};

// Receives an encoder's progress (the total bytes and the bytes done so far).
class ICustomCipherEncoder_ProgressLink {
public:
    virtual ~ICustomCipherEncoder_ProgressLink() = default;
    virtual void ReceiveProgress(qint64 aMax, qint64 aPosition) = 0;
};

// Hands the progress reports of one stream operation on to the caller's callback, when there is one.
class TCustomCipherEncoder_ProgressLink : public ICustomCipherEncoder_ProgressLink {
public:
    explicit TCustomCipherEncoder_ProgressLink(TStreamEncoderProgressProc aCallbackProc);
    void ReceiveProgress(qint64 aMax, qint64 aPosition) override;

private:
    TStreamEncoderProgressProc FProc;
};

// Every call derives its own keyed cipher from the key text and wipes it after use, so one encoder
// may serve several threads.
class TCustomCipherEncoder : public IStreamEncoder, public IPasswordEncoder {
public:
    // Without a hash producer, keys are derived with SHA-1.
    explicit TCustomCipherEncoder(QString AKey, std::shared_ptr<IHashClassProducer> AHashClassProducer = {});

    [[nodiscard]] QString Encode(const QString& ASource) const override;
    [[nodiscard]] QString Decode(const QString& ASource) const override;
    qint64 EncodeStream(QIODevice& AStreamIn, QIODevice& AStreamOut, qint64 aSize,
                        const TStreamEncoderProgressProc& aProgressCallback = {}) const override;
    qint64 DecodeStream(QIODevice& AStreamIn, QIODevice& AStreamOut, qint64 aSize,
                        const TStreamEncoderProgressProc& aProgressCallback = {}) const override;
    void EncodeFile(const QString& aFileName,
                    const TStreamEncoderProgressProc& aProgressCallback = {}) const override;
    void DecodeFile(const QString& aFileName,
                    const TStreamEncoderProgressProc& aProgressCallback = {}) const override;

protected:
    // The block cipher to use.
    [[nodiscard]] virtual TCipherClass GetCipherClass() const = 0;

private:
    [[nodiscard]] TCipherKey NewCipherKey() const;
    [[nodiscard]] QString CipherText(const QString& ASource, TCipherDirection direction) const;
    // A caller's devices stay on the caller's thread (serial); a file rewrite's own go through an I/O
    // thread.
    qint64 CipherStream(QIODevice& in, QIODevice& out, qint64 aSize, TCipherDirection direction,
                        TPipelineMode mode, const TStreamEncoderProgressProc& aProgressCallback) const;
    void CipherFile(const QString& aFileName, TCipherDirection direction,
                    const TStreamEncoderProgressProc& aProgressCallback) const;

    QString fKey;
    std::shared_ptr<IHashClassProducer> fHashClassProducer;
};

// AES (Rijndael with a 128-bit block).
class TRijndaelEncoder : public TCustomCipherEncoder {
public:
    using TCustomCipherEncoder::TCustomCipherEncoder;

protected:
    [[nodiscard]] TCipherClass GetCipherClass() const override;
};

// Passwords and other short secrets through any IPasswordEncoder; all operations are class-level.
// Each holds its encoder for the length of the call, so an encoder made just for the call goes
// with it.
class TPasswordTools {
public:
    TPasswordTools() = delete;

    // The field handler: shows and accepts a field's deciphered text, stores the cipher text.
    class TPasswordFieldHandler {
    public:
        void PasswordFieldGetText(TField& Sender, QString& Text, bool DisplayText);
        void PasswordFieldSetText(TField& Sender, const QString& Text);
    };

    // Without an encoder the text (or the value's text) comes back unchanged. A null value is an
    // empty text; a value with no text form throws.
    [[nodiscard]] static QString EncodeString(const QString& AString,
                                              std::shared_ptr<IPasswordEncoder> AEncoder);
    [[nodiscard]] static QString EncodeString(const QVariant& AString,
                                              std::shared_ptr<IPasswordEncoder> AEncoder);
    [[nodiscard]] static QString DecodeString(const QString& AString,
                                              std::shared_ptr<IPasswordEncoder> AEncoder);
    [[nodiscard]] static QString DecodeString(const QVariant& AString,
                                              std::shared_ptr<IPasswordEncoder> AEncoder);
    [[nodiscard]] static QString EncodePassword(const QString& APassword,
                                                std::shared_ptr<IPasswordEncoder> AEncoder);
    [[nodiscard]] static QString EncodePassword(const QVariant& APassword,
                                                std::shared_ptr<IPasswordEncoder> AEncoder);
    [[nodiscard]] static QString DecodePassword(const QString& APassword,
                                                std::shared_ptr<IPasswordEncoder> AEncoder);
    [[nodiscard]] static QString DecodePassword(const QVariant& APassword,
                                                std::shared_ptr<IPasswordEncoder> AEncoder);

    // The key text the field handler keys its encoders with: the program's encoder key build
    // setting, handed over by the program since this library does not see its build settings.
    static void SetEncoderKeyText(const QString& AKeyText);
    // Makes the field store its value enciphered; replaces the field's text events. No field: nothing
    // happens. Throws when no key text was set.
    static void RegisterPasswordField(TField* AField);
    // The shared handler; null before the first registration and after the module's end.
    [[nodiscard]] static TPasswordFieldHandler* PasswordFieldHandler();
    // Masks the edit's input with "*". No edit: nothing happens. In orma_crypto_widgets, so that
    // the encoder itself needs no widgets.
    static void RegisterPasswordEdit(QLineEdit* aEdit);
};

// Module start-up and end: the shared field handler reference is emptied, and destroyed at the end.
void InitializePasswordTools();
void FinalizePasswordTools();

} // namespace orma
