// Writes PNG pictures of the graphics operations for a person to look at: a drop shadow around a
// rectangle (all sides, right and bottom only, full cosine), a gloss gradient header, and a
// photo-like picture plain, blurred, sharpened and resampled.
//
//   orma-graphics-gallery [folder]      (default folder: "graphics-gallery" in the current directory)
#include "orma/graphics/XGraphic.Bitmap.h"
#include "orma/graphics/XGraphic.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace {

using namespace orma;

QImage DropShadows() {
    QImage canvas(560, 200, QImage::Format_RGB32);
    canvas.fill(QColor(236, 240, 244));
    QPainter painter(&canvas);
    // The shadow goes first and the white rectangle over it, so whatever the shadow paints inside
    // rect is covered.
    const auto panel = [&](QRect rect, const std::function<void(TDropShadow&)>& setup, bool onlyRightBottom) {
        TDropShadow shadow;
        setup(shadow);
        shadow.DropShadow(painter, rect, onlyRightBottom);
        painter.fillRect(rect, Qt::white);
    };
    panel(
        QRect(30, 40, 140, 110), [](TDropShadow&) {}, false);
    panel(
        QRect(210, 40, 140, 110), [](TDropShadow&) {}, true);
    panel(
        QRect(390, 40, 140, 110),
        [](TDropShadow& s) {
            s.SetCosinusFull(true);
            s.SetRadius(12);
            s.SetGlobalAlpha(60);
            s.SetColor(RGBToColor(20, 40, 120));
        },
        false);
    return canvas;
}

QImage GlossHeaders() {
    QImage canvas(420, 140, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    const TColor bases[] = {RGBToColor(40, 90, 170), RGBToColor(200, 120, 30), ColorToRGB(clBtnFace)};
    // The tops lie at 10, 52 and 94 and the heights are 24, 28 and 32, so the last header ends at
    // 126 on the 140 high canvas. The base colour reaches DrawGlossGradient only through the
    // painter's brush.
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(ToQColor(bases[i]));
        DrawGlossGradient(painter, QRect(10, 10 + 42 * i, 400, 24 + 4 * i), clWhite, 1);
    }
    return canvas;
}

// Sky gradient, a sun, hills, some noise and fine lines: soft and sharp detail for the filters.
QImage PhotoLike() {
    QImage image(320, 220, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 220);
    sky.setColorAt(0, QColor(70, 130, 210));
    sky.setColorAt(1, QColor(230, 200, 160));
    painter.fillRect(image.rect(), sky);
    QRadialGradient sun(240, 60, 40);
    sun.setColorAt(0, QColor(255, 250, 200));
    // Alpha 0 at the rim fades the sun into the sky. Beyond the radius of 40 the gradient goes on
    // with this last colour, so filling the whole picture leaves the rest of the sky as it was.
    sun.setColorAt(1, QColor(255, 180, 60, 0));
    painter.fillRect(image.rect(), sun);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 120, 50));
    // The centre lies below the 220 high picture, so only the top of the ellipse shows as a hill,
    // from 260 - 110 = 150 downwards.
    painter.drawEllipse(QPointF(80, 260), 200, 110);
    painter.setBrush(QColor(40, 90, 40));
    painter.drawEllipse(QPointF(300, 280), 180, 120);
    painter.setPen(QPen(QColor(30, 30, 30), 1));
    for (int x = 20; x < 140; x += 6)
        painter.drawLine(x, 30, x + 20, 110);
    // The painter must let go of the image before it is converted.
    painter.end();
    // The fixed seed gives the same noise on every run, so pictures of two runs can be compared.
    std::mt19937 random(7);
    QImage photo = image.convertToFormat(QImage::Format_BGR888);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < 3 * photo.width(); ++x) {
            // BGR888 has three bytes per pixel, so each colour channel gets its own noise.
            uint8_t& byte = photo.scanLine(y)[x];
            // The remainder 0 to 16 becomes a shift of -8 to 8; the cast to int comes first
            // because the subtraction would wrap around in unsigned numbers. The clamp keeps
            // bright and dark bytes from wrapping too: 250 + 8 gives 255, not 2.
            byte = static_cast<uint8_t>(std::clamp(byte + static_cast<int>(random() % 17) - 8, 0, 255));
        }
    return photo;
}

bool Save(const QDir& folder, const QString& name, const QImage& image) {
    const QString file = folder.filePath(name);
    if (!image.save(file, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

int WritePictures(const QDir& folder) {
    const QImage photo = PhotoLike();
    // Each filter works on its own copy, since photo is saved plain and is the source of the later
    // pictures too.
    QImage blurred = photo;
    BlurBitmap(blurred, 3);
    QImage sharpened = photo;
    SharpenBitmap(sharpened, 12);
    TPngImage resized;
    resized.Assign(photo);
    ResizePng(resized, 107, 0, false);
    TPngImage smooth;
    smooth.Assign(photo);
    // Differs from the call above only in the last argument, so the two files show the two ways of
    // resampling side by side.
    ResizePng(smooth, 107, 0, true);
    bool ok = Save(folder, "drop-shadow.png", DropShadows());
    // Save stands left of &&, so each picture is still written after an earlier one failed, while
    // ok stays false.
    ok = Save(folder, "gloss-header.png", GlossHeaders()) && ok;
    ok = Save(folder, "photo.png", photo) && ok;
    ok = Save(folder, "photo-blurred-radius-3.png", blurred) && ok;
    ok = Save(folder, "photo-sharpened-amount-12.png", sharpened) && ok;
    ok = Save(folder, "photo-shrunk-box.png", resized.ToImage()) && ok;
    ok = Save(folder, "photo-shrunk-smooth.png", smooth.ToImage()) && ok;
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // The platform is chosen when QGuiApplication is constructed, so this must come before it. A
    // value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // no window is shown
    QGuiApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("graphics-gallery");
    QDir folder(path);
    // Makes the folder itself with any missing parents, and succeeds too when it already exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create folder %s\n", qPrintable(path));
        return 1;
    }
    // The lock is set up before the cache and taken down after it; all drawing has to happen in
    // between.
    InitializeGraphicCacheLock();
    InitializeGraphicCache();
    const int result = WritePictures(folder);
    FinalizeGraphicCache();
    FinalizeGraphicCacheLock();
    return result;
}
