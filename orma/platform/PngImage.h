#pragma once
// A PNG image as the graphics code sees it: a 24-bit colour plane (bytes blue, green, red per pixel)
// and an optional separate alpha plane of one byte per pixel. File I/O and drawing go through QImage.
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>

class QPainter;

namespace orma {

// A PNG image: a colour plane and an optional alpha plane.
class TPngImage {
public:
    // PNG colour types; type 6 (RGB with alpha) is the one the graphics code creates.
    enum TColorType : int {
        COLOR_GRAYSCALE = 0,
        COLOR_RGB = 2,
        COLOR_PALETTE = 3,
        COLOR_GRAYSCALEALPHA = 4,
        COLOR_RGBALPHA = 6
    };

    // An empty image (0 x 0, no alpha plane).
    TPngImage() = default;
    // A blank image: colour plane black and, for the colour types with alpha, an alpha plane of 0.
    // Only bit depth 8 is supported; other depths and negative sizes raise std::invalid_argument.
    TPngImage(int colorType, int bitDepth, int width, int height);

    [[nodiscard]] int Width() const { return color_.width(); }
    [[nodiscard]] int Height() const { return color_.height(); }
    [[nodiscard]] bool Empty() const { return color_.isNull(); }

    // The colour plane as a Format_BGR888 image; paint on it with a QPainter (the PNG's canvas).
    [[nodiscard]] QImage& ColorPlane() { return color_; }
    [[nodiscard]] const QImage& ColorPlane() const { return color_; }
    // Row y of the colour plane: 3 bytes per pixel, blue, green, red.
    [[nodiscard]] uint8_t* Scanline(int y);
    [[nodiscard]] const uint8_t* Scanline(int y) const;

    // Partial transparency in the toolkit's sense: the image has an alpha plane.
    [[nodiscard]] bool HasAlpha() const { return !alpha_.isNull(); }
    // Row y of the alpha plane (1 byte per pixel), or null without an alpha plane.
    [[nodiscard]] uint8_t* AlphaScanline(int y);
    [[nodiscard]] const uint8_t* AlphaScanline(int y) const;
    // Adds an alpha plane of 255 when the image has none; an existing plane is kept.
    void CreateAlpha();
    void RemoveAlpha();

    // Takes colours and size from an image; the alpha plane is taken only when the image's format
    // has an alpha channel (a 24-bit image gives a PNG without alpha).
    void Assign(const QImage& image);
    // The colour plane as a 24-bit image (the PNG assigned to a bitmap: colours, no alpha).
    [[nodiscard]] QImage ToBitmap() const { return color_; }
    // Colours and alpha as one Format_ARGB32 image (alpha 255 without an alpha plane).
    [[nodiscard]] QImage ToImage() const;

    // Stretch-draws the image into target (corners in either order), blended pixel by pixel with
    // its alpha over what the painter shows. Smooth scaling follows the painter's
    // SmoothPixmapTransform hint (off: the toolkit's plain nearest-neighbour stretch).
    void Draw(QPainter& painter, const QRect& target) const;

    // PNG file I/O; false when the file cannot be read or written (the image is then unchanged).
    bool LoadFromFile(const QString& fileName);
    bool SaveToFile(const QString& fileName) const;

private:
    QImage color_; // Format_BGR888
    QImage alpha_; // Format_Grayscale8, or null
};

// The rectangle with left <= right and top <= bottom, for rectangles given as two corners in the
// toolkit's convention (right and bottom exclusive), in either order.
[[nodiscard]] QRect NormalizedRect(int left, int top, int right, int bottom);

} // namespace orma
