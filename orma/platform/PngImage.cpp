#include "orma/platform/PngImage.h"

#include <QPainter>
#include <algorithm>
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

} // namespace

TPngImage::TPngImage(int colorType, int bitDepth, int width, int height) {
    if (!IsColorType(colorType))
        throw std::invalid_argument("Invalid PNG colour type");
    if (bitDepth != 8)
        throw std::invalid_argument("Only 8 bits per sample are supported");
    if (width < 0 || height < 0)
        throw std::invalid_argument("Invalid PNG image size");
    if (width == 0 || height == 0)
        return;
    color_ = QImage(width, height, QImage::Format_BGR888);
    if (color_.isNull())
        throw std::bad_alloc();
    color_.fill(Qt::black);
    if (HasAlphaPlane(colorType)) {
        alpha_ = QImage(width, height, QImage::Format_Grayscale8);
        if (alpha_.isNull())
            throw std::bad_alloc();
        alpha_.fill(0);
    }
}

uint8_t* TPngImage::Scanline(int y) {
    return color_.scanLine(y);
}

const uint8_t* TPngImage::Scanline(int y) const {
    return color_.constScanLine(y);
}

uint8_t* TPngImage::AlphaScanline(int y) {
    return alpha_.isNull() ? nullptr : alpha_.scanLine(y);
}

const uint8_t* TPngImage::AlphaScanline(int y) const {
    return alpha_.isNull() ? nullptr : alpha_.constScanLine(y);
}

void TPngImage::CreateAlpha() {
    if (!alpha_.isNull() || color_.isNull())
        return;
    alpha_ = QImage(color_.size(), QImage::Format_Grayscale8);
    if (alpha_.isNull())
        throw std::bad_alloc();
    alpha_.fill(255);
}

void TPngImage::RemoveAlpha() {
    alpha_ = QImage();
}

void TPngImage::Assign(const QImage& image) {
    // Premultiplied formats are converted to straight alpha first, so the colour plane keeps colours.
    const QImage straight = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32) : image;
    color_ = straight.convertToFormat(QImage::Format_BGR888);
    alpha_ = image.hasAlphaChannel() ? AlphaOf(straight) : QImage();
}

QImage TPngImage::ToImage() const {
    QImage result = color_.convertToFormat(QImage::Format_ARGB32);
    if (alpha_.isNull())
        return result;
    for (int y = 0; y < result.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        const uint8_t* a = alpha_.constScanLine(y);
        for (int x = 0; x < result.width(); ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | (static_cast<QRgb>(a[x]) << 24);
    }
    return result;
}

void TPngImage::Draw(QPainter& painter, const QRect& target) const {
    const QRect rect =
        NormalizedRect(target.x(), target.y(), target.x() + target.width(), target.y() + target.height());
    if (Empty() || rect.isEmpty())
        return;
    painter.drawImage(rect, ToImage());
}

bool TPngImage::LoadFromFile(const QString& fileName) {
    QImage image;
    if (!image.load(fileName, "PNG"))
        return false;
    Assign(image);
    return true;
}

bool TPngImage::SaveToFile(const QString& fileName) const {
    if (Empty())
        return false;
    return (alpha_.isNull() ? color_ : ToImage()).save(fileName, "PNG");
}

QRect NormalizedRect(int left, int top, int right, int bottom) {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return QRect(left, top, right - left, bottom - top);
}

} // namespace orma
