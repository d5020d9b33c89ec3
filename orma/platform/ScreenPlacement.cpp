#include "orma/platform/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace orma {
namespace {

// The start of a span of length size centred on centre (as QRect::center counts it), moved into
// [low, low + room).
int PlacedStart(int size, int centre, int low, int room) {
    const int start = centre - (size - 1) / 2;
    return std::clamp(start, low, low + room - size);
}

} // namespace

QRect PlacedInside(QSize wanted, QPoint centre, const QRect& area) {
    const QSize size = wanted.boundedTo(area.size());
    return {PlacedStart(size.width(), centre.x(), area.left(), area.width()),
            PlacedStart(size.height(), centre.y(), area.top(), area.height()), size.width(), size.height()};
}

QRect AvailableArea(const QWidget* anchor) {
    const QScreen* screen = anchor ? anchor->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins WindowFrame(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Set by its inner geometry, which does not depend on what the toolkit last knew of the frame.
void SetOuterGeometry(QWidget& window, const QRect& outer) {
    window.setGeometry(outer - WindowFrame(window));
}

void KeepInsideAvailableArea(QWidget& window, const QWidget* anchor) {
    const QRect area = AvailableArea(anchor ? anchor : &window);
    if (area.isEmpty())
        return;
    const QRect outer = window.geometry() + WindowFrame(window);
    if (area.contains(outer))
        return;
    SetOuterGeometry(window, PlacedInside(outer.size(), outer.center(), area));
}

} // namespace orma
