#include "orma/platform/DevicePixels.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orma {
namespace {

// The device pixel edge nearest to v; a half goes up, as the raster engine fills rectangles.
int DeviceEdge(qreal v) {
    return static_cast<int>(std::floor(v + 0.5));
}

bool MapsToDevicePixels(const QTransform& transform) {
    return transform.type() <= QTransform::TxScale;
}

} // namespace

qreal DevicePixelRatio(const QPainter& painter) {
    const QTransform transform = painter.deviceTransform();
    if (MapsToDevicePixels(transform))
        return std::max(std::abs(transform.m11()), std::abs(transform.m22()));
    const QPaintDevice* device = painter.device();
    return device ? device->devicePixelRatio() : 1.0;
}

QRect DeviceRect(const QPainter& painter, const QRect& logical) {
    const QRectF mapped = painter.deviceTransform().mapRect(QRectF(logical));
    const int left = DeviceEdge(mapped.left());
    const int top = DeviceEdge(mapped.top());
    return {left, top, DeviceEdge(mapped.right()) - left, DeviceEdge(mapped.bottom()) - top};
}

void DrawAtDevicePixels(QPainter& painter, const QPoint& deviceTopLeft, const QImage& source) {
    DrawAtDevicePixels(painter, QRect(deviceTopLeft, source.size()), source);
}

void DrawAtDevicePixels(QPainter& painter, const QRect& deviceTarget, const QImage& source) {
    QImage image = source; // shares the pixels
    image.setDevicePixelRatio(1);
    const QTransform device = painter.deviceTransform();
    painter.save();
    if (MapsToDevicePixels(device)) {
        // The world transform that makes the whole mapping the identity: one unit, one device pixel.
        painter.setWorldTransform(device.inverted() * painter.worldTransform());
        painter.drawImage(deviceTarget, image);
    } else {
        painter.drawImage(device.inverted().mapRect(QRectF(deviceTarget)), image);
    }
    painter.restore();
}

} // namespace orma
