/*
 * Holds images that are brought to one size and one pixel format on entry, so the drawing code can
 * read their pixels directly. Add appends an image and hands out its position, which Icon and Draw
 * take as the index after checking its range.
 */
#include "orma/platform/ImageList.h"

#include <QPainter>
#include <stdexcept>

namespace orma {

TImageList::TImageList(int width, int height) : width_(width), height_(height) {
    if (width < 1 || height < 1)
        throw std::invalid_argument("Invalid image list size");
}

int TImageList::Add(const QImage& image) {
    QImage item = image.convertToFormat(QImage::Format_ARGB32);
    // Smooth scaling may hand back a premultiplied format, hence the second conversion: Draw reads
    // straight ARGB values.
    if (item.size() != QSize(width_, height_))
        item = item.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_ARGB32);
    images_.push_back(std::move(item));
    return Count() - 1;
}

QImage TImageList::Icon(int index) const {
    if (index < 0 || index >= Count())
        return QImage();
    return images_[static_cast<size_t>(index)];
}

void TImageList::Draw(QPainter& painter, int x, int y, int index, bool enabled) const {
    if (index < 0 || index >= Count())
        return;
    const QImage& image = images_[static_cast<size_t>(index)];
    if (enabled) {
        painter.drawImage(x, y, image);
        return;
    }
    // The greyed form keeps the transparency and shows the brightness only.
    QImage grey = image;
    // The first scanLine call detaches this copy from the shared pixels, so the stored image keeps
    // its colours.
    for (int row = 0; row < grey.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(row));
        for (int col = 0; col < grey.width(); ++col) {
            // qGray weights green most and blue least: pure red (255, 0, 0) becomes 255 * 11 / 32
            // = 87.
            const int g = qGray(line[col]);
            line[col] = qRgba(g, g, g, qAlpha(line[col]));
        }
    }
    painter.drawImage(x, y, grey);
}

} // namespace orma
