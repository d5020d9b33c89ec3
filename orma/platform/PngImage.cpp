/*
 * Keeps a picture as two planes, 8-bit colour samples and an optional 8-bit alpha plane, where a
 * null alpha plane means opaque. Loading checks the size the header claims, decodes through Qt and
 * lets Assign split the result into the planes; ToImage joins them again for drawing and for
 * saving with transparency. When decoding fails, the file is walked chunk by chunk for a more
 * exact reason. Load and save failures are thrown as EPngImageError, with a German explanation and
 * an English detail text.
 */
#include "orma/platform/PngImage.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace orma {
namespace {

bool HasAlphaPlane(int colorType) {
    return colorType == TPngImage::COLOR_GRAYSCALEALPHA || colorType == TPngImage::COLOR_RGBALPHA;
}

bool IsColorType(int colorType) {
    switch (colorType) {
    case TPngImage::COLOR_GRAYSCALE:
    case TPngImage::COLOR_RGB:
    case TPngImage::COLOR_PALETTE:
    case TPngImage::COLOR_GRAYSCALEALPHA:
    case TPngImage::COLOR_RGBALPHA:
        return true;
    default:
        return false;
    }
}

// Goes through ARGB32 so that each pixel is one QRgb value whose top byte is the alpha, whatever
// format came in.
QImage AlphaOf(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage alpha(argb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uint8_t* dst = alpha.scanLine(y);
        for (int x = 0; x < argb.width(); ++x)
            dst[x] = static_cast<uint8_t>(qAlpha(src[x]));
    }
    return alpha;
}

// CRC-32 as PNG chunks carry it (ISO 3309), continued over `bytes`.
quint32 Crc32(quint32 crc, QByteArrayView bytes) {
    // Built once, on the first call: entry n is the CRC register's change for the byte value n, so
    // the loop below needs one lookup per byte instead of eight bit steps.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            // The subtraction gives all ones when the low bit is set and zero otherwise, which
            // applies the polynomial without a branch.
            for (int bit = 0; bit < 8; ++bit)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            entries[n] = c;
        }
        return entries;
    }();
    // The inversions here and at the return cancel out between calls, so a checksum can be carried
    // from piece to piece, starting from 0.
    crc = ~crc;
    for (const char byte : bytes)
        crc = table[(crc ^ static_cast<uint8_t>(byte)) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

// Needs at least four bytes. The casts through uint8_t keep bytes above 0x7F from being
// sign-extended; 00 00 01 00 reads as 256.
quint32 BigEndian32(QByteArrayView bytes) {
    return (quint32(uint8_t(bytes[0])) << 24) | (quint32(uint8_t(bytes[1])) << 16) |
           (quint32(uint8_t(bytes[2])) << 8) | quint32(uint8_t(bytes[3]));
}

// Where a PNG file's chunks stop holding together, or an empty text: the reader says only that it could
// not read the image (libpng's own words go to the standard error stream).
QString ChunkFault(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {}; // the reader has said why
    if (file.read(8) != QByteArrayView("\x89PNG\r\n\x1a\n", 8))
        return QStringLiteral("the file does not begin with the PNG signature");
    for (;;) {
        const qint64 at = file.pos();
        // Each chunk is a four-byte data length, a four-byte type, the data and a four-byte
        // checksum.
        const QByteArray head = file.read(8);
        if (head.size() < 8)
            return QStringLiteral("the file ends at byte %1, before its end chunk (IEND)")
                .arg(at + head.size());
        const QString type = QString::fromLatin1(head.mid(4, 4));
        // The checksum covers the type and the data but not the length, so it starts behind the
        // first four bytes.
        quint32 crc = Crc32(0, QByteArrayView(head).sliced(4));
        // Reading in pieces of at most 64 KiB keeps memory use small even when a damaged length
        // claims gigabytes.
        for (qint64 left = BigEndian32(head); left > 0;) {
            const QByteArray piece = file.read(std::min<qint64>(left, 64 * 1024));
            if (piece.isEmpty())
                return QStringLiteral("the file ends inside its chunk %1 (at byte %2), %3 bytes short")
                    .arg(type)
                    .arg(at)
                    .arg(left);
            crc = Crc32(crc, piece);
            left -= piece.size();
        }
        const QByteArray stored = file.read(4);
        if (stored.size() < 4)
            return QStringLiteral("the file ends before the checksum of its chunk %1 (at byte %2)")
                .arg(type)
                .arg(at);
        if (BigEndian32(stored) != crc)
            return QStringLiteral("the checksum of the chunk %1 (at byte %2) does not match its data")
                .arg(type)
                .arg(at);
        // Bytes after the end chunk are not looked at. The empty result makes LoadFromFile fall
        // back on the reader's own error text.
        if (type == u"IEND")
            return {};
    }
}

[[noreturn]] void Fail(const QString& explanation, const QString& fileName, const QString& reason) {
    // The two-argument arg call replaces both places in one pass, so a "%2" within the file name
    // is left alone.
    throw EPngImageError(
        explanation.arg(QDir::toNativeSeparators(fileName)),
        QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), reason).toStdString());
}

[[noreturn]] void FailToLoad(const QString& fileName, const QString& reason) {
    Fail(QStringLiteral("Das Bild „%1“ kann nicht geladen werden."), fileName, reason);
}

// The header's size against the limit that the reader would otherwise only name in the program's log.
void CheckAllocationLimit(QImageReader& reader, const QString& fileName) {
    const QSize size = reader.size();
    const int bitsPerPixel = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    const int limitMiB = QImageReader::allocationLimit();
    // Without a known size or pixel format, or with the limit switched off (0), the decision is
    // left to the read itself.
    if (!size.isValid() || bitsPerPixel == 0 || limitMiB <= 0)
        return;
    // Widened before multiplying, since the product can exceed 32 bits. 10000 x 10000 pixels at 32
    // bits take 400000000 bytes, reported as 381 MiB, and fail against a limit of 256 MiB.
    const qint64 bytes = qint64(size.width()) * size.height() * bitsPerPixel / 8;
    if (bytes > qint64(limitMiB) * 1024 * 1024)
        FailToLoad(fileName, QStringLiteral("an image of %1 x %2 pixels needs %3 MiB, more than the %4 MiB "
                                            "that images may take (QImageReader::allocationLimit)")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(bytes / (1024 * 1024))
                                 .arg(limitMiB));
}

} // namespace

TPngImage::TPngImage(int colorType, int bitDepth, int width, int height) {
    if (!IsColorType(colorType))
        throw std::invalid_argument("Invalid PNG colour type");
    if (bitDepth != 8)
        throw std::invalid_argument("Only 8 bits per sample are supported");
    if (width < 0 || height < 0)
        throw std::invalid_argument("Invalid PNG image size");
    // A zero width or height is valid and leaves both planes null, but only after the type and
    // depth have been checked.
    if (width == 0 || height == 0)
        return;
    color_ = QImage(width, height, QImage::Format_BGR888);
    if (color_.isNull())
        throw std::bad_alloc();
    color_.fill(Qt::black);
    // The other colour types, palette included, get the colour plane alone.
    if (HasAlphaPlane(colorType)) {
        alpha_ = QImage(width, height, QImage::Format_Grayscale8);
        if (alpha_.isNull())
            throw std::bad_alloc();
        // A new image with alpha starts fully transparent, whereas CreateAlpha starts opaque.
        alpha_.fill(0);
    }
}

// Pixels lie in the order blue, green, red. Qt pads rows to a multiple of four bytes (3 pixels
// take 9 bytes of 12), so fetch each row through this call instead of stepping on by three times
// the width.
uint8_t* TPngImage::Scanline(int y) {
    return color_.scanLine(y);
}

const uint8_t* TPngImage::Scanline(int y) const {
    return color_.constScanLine(y);
}

// Gives null when there is no alpha plane, so callers must test the pointer before using it.
uint8_t* TPngImage::AlphaScanline(int y) {
    return alpha_.isNull() ? nullptr : alpha_.scanLine(y);
}

const uint8_t* TPngImage::AlphaScanline(int y) const {
    return alpha_.isNull() ? nullptr : alpha_.constScanLine(y);
}

void TPngImage::CreateAlpha() {
    // An existing alpha plane is kept with its values, and without a colour plane there is no size
    // to copy.
    if (!alpha_.isNull() || color_.isNull())
        return;
    alpha_ = QImage(color_.size(), QImage::Format_Grayscale8);
    if (alpha_.isNull())
        throw std::bad_alloc();
    // Opaque, so adding the plane does not change how the picture looks.
    alpha_.fill(255);
}

void TPngImage::RemoveAlpha() {
    alpha_ = QImage();
}

void TPngImage::Assign(const QImage& image) {
    // Premultiplied formats are converted to straight alpha first, so the colour plane keeps colours.
    const QImage straight = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32) : image;
    color_ = straight.convertToFormat(QImage::Format_BGR888);
    // The format decides here, not the pixels: an ARGB32 image that is opaque throughout still
    // gets an alpha plane.
    alpha_ = image.hasAlphaChannel() ? AlphaOf(straight) : QImage();
}

QImage TPngImage::ToImage() const {
    QImage result = color_.convertToFormat(QImage::Format_ARGB32);
    if (alpha_.isNull())
        return result;
    // The conversion has set every alpha to 255; only that top byte is replaced. With alpha 128,
    // 0xFF336699 becomes 0x80336699.
    for (int y = 0; y < result.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        const uint8_t* a = alpha_.constScanLine(y);
        for (int x = 0; x < result.width(); ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | (static_cast<QRgb>(a[x]) << 24);
    }
    return result;
}

void TPngImage::Draw(QPainter& painter, const QRect& target) const {
    // A negative width or height is turned round without mirroring the picture: x 10 with width -4
    // covers 6 to 10.
    const QRect rect =
        NormalizedRect(target.x(), target.y(), target.x() + target.width(), target.y() + target.height());
    if (Empty() || rect.isEmpty())
        return;
    painter.drawImage(rect, ToImage());
}

void TPngImage::LoadFromFile(const QString& fileName) {
    QImageReader reader(fileName, "PNG");
    CheckAllocationLimit(reader, fileName);
    // Decoded into a local image first, so a failed load leaves the current planes as they were.
    QImage image;
    if (!reader.read(&image)) {
        const QString fault = ChunkFault(fileName);
        FailToLoad(fileName, fault.isEmpty() ? reader.errorString() : fault);
    }
    Assign(image);
}

void TPngImage::SaveToFile(const QString& fileName) const {
    if (Empty())
        Fail(QStringLiteral("Das Bild „%1“ kann nicht gespeichert werden."), fileName,
             QStringLiteral("the image is empty"));
    QImageWriter writer(fileName, "PNG");
    // Without an alpha plane the colour plane is written directly, which keeps an alpha channel
    // out of the file.
    if (!writer.write(alpha_.isNull() ? color_ : ToImage()))
        Fail(QStringLiteral("Das Bild „%1“ kann nicht gespeichert werden."), fileName, writer.errorString());
}

// The right and bottom edges are exclusive: (10, 0, 6, 5) gives x 6, y 0, width 4, height 5. Equal
// edges give an empty rectangle.
QRect NormalizedRect(int left, int top, int right, int bottom) {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return QRect(left, top, right - left, bottom - top);
}

} // namespace orma
