#pragma once
// The toolkit's image list: a fixed image size and a list of images of that size, each with alpha.
#include <QImage>
#include <vector>

class QPainter;

namespace orma {

// An image list: images of one fixed size, drawn by index.
class TImageList {
public:
    TImageList(int width, int height);

    [[nodiscard]] int Width() const { return width_; }
    [[nodiscard]] int Height() const { return height_; }
    [[nodiscard]] int Count() const { return static_cast<int>(images_.size()); }

    // Adds an image (scaled smoothly to the list's size when it has another) and returns its index.
    int Add(const QImage& image);
    void Clear() { images_.clear(); }

    // Item index as a Format_ARGB32 image of the list's size (with its transparency, like the icon
    // the system image list makes for it); a null image for an index out of range.
    [[nodiscard]] QImage Icon(int index) const;

    // Draws item index at its own size with its top-left at (x, y), blended with its alpha. enabled
    // false draws the greyed form. An index out of range draws nothing.
    void Draw(QPainter& painter, int x, int y, int index, bool enabled = true) const;

private:
    int width_;
    int height_;
    std::vector<QImage> images_; // Format_ARGB32, width_ x height_
};

} // namespace orma
