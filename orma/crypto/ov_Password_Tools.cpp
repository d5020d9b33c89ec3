/*
 * Turns texts, streams and files into cipher form and back under a key text, and ties password
 * fields to that. Texts pass through CipherText (Windows-1252 bytes, CFB-8, Base64), streams and
 * files through CipherStream, which feeds one running CBC chain block by block and reports
 * progress; a direction value chooses between enciphering and deciphering, so both ways share one
 * path. Password fields share one handler and one key text, held in function-local statics: the
 * key text must be set before a field is registered, and the handler lives until the module's end
 * or its next start.
 */
#include "orma/crypto/ov_Password_Tools.h"

#include "orma/platform/AtomicFileRewrite.h"
#include "orma/platform/BlockPipeline.h"
#include "orma/platform/Guid.h"
#include "orma/platform/ParallelParts.h"
#include "orma/platform/Win1252.h"

#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace orma {
namespace {

// Progress is reported per chunk of this size, as the stream form's callers expect.
constexpr qint64 kChunkSize = 8192;
// Streams go through the cipher in blocks of this size (a whole number of chunks and cipher blocks),
// so memory use does not grow with their size and each read, write and cipher call does much at once.
constexpr qint64 kBlockSize = qint64(1) << 20;

// The file's name with its extension replaced by "." and a new GUID's text, the rest shortened where
// the name would not fit otherwise.
QString TemporaryName(const QString& fileName) {
    // The path stays the original's, so the temporary file lies in the same directory.
    // completeBaseName cuts at the last dot only: "a.tar.gz" gives "a.tar", then "." and the GUID.
    const QFileInfo info(fileName);
    return info.path() + u'/' + FileNameThatFits(info.path(), info.completeBaseName(), u'.' + NewGuidText());
}

// Null is tested first, so a null value of whatever type gives an empty text. The conversion test
// is needed because toString alone would quietly return an empty text for a type it cannot
// convert.
QString VariantText(const QVariant& value) {
    if (value.isNull())
        return {};
    if (!value.canConvert<QString>())
        throw std::invalid_argument(std::string("Cannot convert a value of type ") + value.typeName() +
                                    " to text");
    return value.toString();
}

// Returned by reference, since registration fills it and the module's start and end empty it. This
// is the one lasting strong reference; the field events hold weak ones.
std::shared_ptr<TPasswordTools::TPasswordFieldHandler>& SharedFieldHandler() {
    static std::shared_ptr<TPasswordTools::TPasswordFieldHandler> handler;
    return handler;
}

QString& FieldKeyText() {
    static QString keyText;
    return keyText;
}

// Built anew for each field event from the key text of that moment, so a key text set later also
// applies to fields registered before.
std::shared_ptr<TRijndaelEncoder> NewFieldEncoder() {
    return std::make_shared<TRijndaelEncoder>(FieldKeyText());
}

// The field's events reach the handler only while it lives; a field used after the module's end
// gets an error instead of a dangling handler.
std::shared_ptr<TPasswordTools::TPasswordFieldHandler>
LiveHandler(const std::weak_ptr<TPasswordTools::TPasswordFieldHandler>& handler) {
    // The lock gives a strong reference that lasts for the whole event call, so a handler released
    // meanwhile is destroyed only after the call returns.
    auto live = handler.lock();
    if (!live)
        throw std::logic_error("Password field used after the password tools ended");
    return live;
}

} // namespace

THashClass TSHA1HashClassProducer::GetHashClass() const {
    return {"SHA1"};
}

TCustomCipherEncoder_ProgressLink::TCustomCipherEncoder_ProgressLink(TStreamEncoderProgressProc aCallbackProc)
    : FProc(std::move(aCallbackProc)) {}

void TCustomCipherEncoder_ProgressLink::ReceiveProgress(qint64 aMax, qint64 aPosition) {
    // Calling an empty std::function throws std::bad_function_call, so operations started without
    // a callback depend on this test.
    if (FProc)
        FProc(aMax, aPosition);
}

TCustomCipherEncoder::TCustomCipherEncoder(QString AKey,
                                           std::shared_ptr<IHashClassProducer> AHashClassProducer)
    : fKey(std::move(AKey)),
      fHashClassProducer(AHashClassProducer ? std::move(AHashClassProducer)
                                            : std::make_shared<TSHA1HashClassProducer>()) {}

QString TCustomCipherEncoder::Encode(const QString& ASource) const {
    return CipherText(ASource, TCipherDirection::Encipher);
}

QString TCustomCipherEncoder::Decode(const QString& ASource) const {
    return CipherText(ASource, TCipherDirection::Decipher);
}

qint64 TCustomCipherEncoder::EncodeStream(QIODevice& AStreamIn, QIODevice& AStreamOut, qint64 aSize,
                                          const TStreamEncoderProgressProc& aProgressCallback) const {
    return CipherStream(AStreamIn, AStreamOut, aSize, TCipherDirection::Encipher, TPipelineMode::Serial,
                        aProgressCallback);
}

qint64 TCustomCipherEncoder::DecodeStream(QIODevice& AStreamIn, QIODevice& AStreamOut, qint64 aSize,
                                          const TStreamEncoderProgressProc& aProgressCallback) const {
    return CipherStream(AStreamIn, AStreamOut, aSize, TCipherDirection::Decipher, TPipelineMode::Serial,
                        aProgressCallback);
}

void TCustomCipherEncoder::EncodeFile(const QString& aFileName,
                                      const TStreamEncoderProgressProc& aProgressCallback) const {
    CipherFile(aFileName, TCipherDirection::Encipher, aProgressCallback);
}

void TCustomCipherEncoder::DecodeFile(const QString& aFileName,
                                      const TStreamEncoderProgressProc& aProgressCallback) const {
    CipherFile(aFileName, TCipherDirection::Decipher, aProgressCallback);
}

// The cipher comes from the subclass and the hash from the producer. Nothing random enters, so a
// later call with the same key text arrives at the same key and vector, and neither has to travel
// with the cipher text.
TCipherKey TCustomCipherEncoder::NewCipherKey() const {
    return TCipherKey::FromKeyText(fKey, GetCipherClass(), fHashClassProducer->GetHashClass());
}

QString TCustomCipherEncoder::CipherText(const QString& ASource, TCipherDirection direction) const {
    const bool encipher = direction == TCipherDirection::Encipher;
    // Reading Base64 in groups never fails, so a damaged text or a wrong key shows up as wrong
    // characters and not as an error.
    QByteArray bytes = encipher ? ToWin1252(ASource) : ReadBase64Groups(ToWin1252(ASource));
    const TCipherKey key = NewCipherKey();
    TCfb8Cipher cipher(GetCipherClass(), key, direction);
    // Ciphered in place: CFB-8 needs no padding and keeps the length, so five letters become five
    // bytes and then eight Base64 characters.
    cipher.Process(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    return encipher ? QString::fromLatin1(bytes.toBase64()) : FromWin1252(bytes);
}

qint64 TCustomCipherEncoder::CipherStream(QIODevice& in, QIODevice& out, qint64 aSize,
                                          TCipherDirection direction, TPipelineMode mode,
                                          const TStreamEncoderProgressProc& aProgressCallback) const {
    const auto link = std::make_shared<TCustomCipherEncoder_ProgressLink>(aProgressCallback);
    const TCipherKey key = NewCipherKey();
    // A file rewrite's reading and writing have a thread each; the other cores decipher.
    const int threads = std::max(1, AvailableCores() - (mode == TPipelineMode::Serial ? 0 : 2));
    // With eight cores a serial call may decipher on eight threads and a file rewrite on six; with
    // one or two cores the rewrite gets one.
    TCbcTailCipher cipher(GetCipherClass(), key, direction, threads);
    // Reports name the input's whole size as the total, also when only a part is processed; once the
    // input has ended, they go on as for a full input.
    const qint64 total = in.size();
    const qint64 size = aSize > 0 ? aSize : total;
    // Reports each chunk border after begin up to and including end, then the total if the size is
    // no whole number of chunks. For 20000 bytes in one block that is 8192, 16384 and 20000; for
    // 16384 bytes the second border is already the end and nothing follows.
    const auto report = [&](qint64 begin, qint64 end) {
        for (qint64 at = (begin / kChunkSize + 1) * kChunkSize; at <= end; at += kChunkSize)
            link->ReceiveProgress(total, at);
        if (end == size && size % kChunkSize != 0)
            link->ReceiveProgress(total, total);
    };
    // Blocks must arrive here in stream order and, except for the last, as whole cipher blocks,
    // because the chain runs on from call to call and a partial block ends it.
    const auto transform = [&](char* data, qint64 length) {
        cipher.Process(reinterpret_cast<unsigned char*>(data), length);
    };
    return PipeBlocks(in, out, size, kBlockSize, mode, {transform, report});
}

void TCustomCipherEncoder::CipherFile(const QString& aFileName, TCipherDirection direction,
                                      const TStreamEncoderProgressProc& aProgressCallback) const {
    // Reading and writing have a thread each, so the calling thread only ciphers.
    RewriteFileAtomically(aFileName, TemporaryName, [&](QIODevice& in, QIODevice& out) {
        // Size 0 makes CipherStream take the whole file.
        CipherStream(in, out, 0, direction, TPipelineMode::ReadAheadWriteBehind, aProgressCallback);
    });
}

TCipherClass TRijndaelEncoder::GetCipherClass() const {
    return {"AES", {16, 24, 32}};
}

QString TPasswordTools::EncodeString(const QString& AString, std::shared_ptr<IPasswordEncoder> AEncoder) {
    return AEncoder ? AEncoder->Encode(AString) : AString;
}

// The conversion comes before the encoder is looked at, so a value without a text form throws even
// when no encoder is given.
QString TPasswordTools::EncodeString(const QVariant& AString, std::shared_ptr<IPasswordEncoder> AEncoder) {
    return EncodeString(VariantText(AString), std::move(AEncoder));
}

QString TPasswordTools::DecodeString(const QString& AString, std::shared_ptr<IPasswordEncoder> AEncoder) {
    return AEncoder ? AEncoder->Decode(AString) : AString;
}

QString TPasswordTools::DecodeString(const QVariant& AString, std::shared_ptr<IPasswordEncoder> AEncoder) {
    return DecodeString(VariantText(AString), std::move(AEncoder));
}

// The password variants add nothing of their own, so a text made by EncodePassword can also be
// read by DecodeString.
QString TPasswordTools::EncodePassword(const QString& APassword, std::shared_ptr<IPasswordEncoder> AEncoder) {
    return EncodeString(APassword, std::move(AEncoder));
}

QString TPasswordTools::EncodePassword(const QVariant& APassword,
                                       std::shared_ptr<IPasswordEncoder> AEncoder) {
    return EncodeString(APassword, std::move(AEncoder));
}

QString TPasswordTools::DecodePassword(const QString& APassword, std::shared_ptr<IPasswordEncoder> AEncoder) {
    return DecodeString(APassword, std::move(AEncoder));
}

QString TPasswordTools::DecodePassword(const QVariant& APassword,
                                       std::shared_ptr<IPasswordEncoder> AEncoder) {
    return DecodeString(APassword, std::move(AEncoder));
}

// The last parameter is ignored: the text is deciphered whether it is wanted for display or for
// editing.
void TPasswordTools::TPasswordFieldHandler::PasswordFieldGetText(TField& Sender, QString& Text, bool) {
    Text = DecodeString(Sender.Value(), NewFieldEncoder());
}

// Must use the same encoder as PasswordFieldGetText, or a text that was set could not be read
// back.
void TPasswordTools::TPasswordFieldHandler::PasswordFieldSetText(TField& Sender, const QString& Text) {
    Sender.SetValue(EncodeString(Text, NewFieldEncoder()));
}

void TPasswordTools::SetEncoderKeyText(const QString& AKeyText) {
    FieldKeyText() = AKeyText;
}

void TPasswordTools::RegisterPasswordField(TField* AField) {
    if (!AField)
        return;
    if (FieldKeyText().isEmpty())
        throw std::logic_error("No encoder key text set for password fields");
    auto& handler = SharedFieldHandler();
    if (!handler)
        handler = std::make_shared<TPasswordFieldHandler>();
    // The events capture a weak reference, since a strong one in each field would keep the handler
    // alive past FinalizePasswordTools. Fields registered before the module's end stay tied to the
    // old handler and must be registered again to reach a new one.
    const std::weak_ptr<TPasswordFieldHandler> weak = handler;
    AField->OnGetText = [weak](TField& Sender, QString& Text, bool DisplayText) {
        LiveHandler(weak)->PasswordFieldGetText(Sender, Text, DisplayText);
    };
    AField->OnSetText = [weak](TField& Sender, const QString& Text) {
        LiveHandler(weak)->PasswordFieldSetText(Sender, Text);
    };
}

// A borrowed pointer, valid no longer than the shared reference; callers must not delete it.
TPasswordTools::TPasswordFieldHandler* TPasswordTools::PasswordFieldHandler() {
    return SharedFieldHandler().get();
}

// Only the handler is emptied; a key text set before start-up stays.
void InitializePasswordTools() {
    SharedFieldHandler().reset();
}

void FinalizePasswordTools() {
    // Emptied before the handler goes, so that a late user finds no handler.
    std::shared_ptr<TPasswordTools::TPasswordFieldHandler> handler;
    handler.swap(SharedFieldHandler());
}

} // namespace orma
