#pragma once
// Keeping windows on the screen: every window the program opens lies with its frame inside the
// available area (the screen without task bars and docks) of the screen its main window is on.
#include <QMargins>
#include <QRect>

class QWidget;

namespace orma {

// The outer rectangle of a window of outer size wanted, centred on centre as far as area allows:
// shrunk to the area where it is larger, then moved inside it.
[[nodiscard]] QRect PlacedInside(QSize wanted, QPoint centre, const QRect& area);

// The available area of the screen that shows anchor, or of the primary screen without one.
[[nodiscard]] QRect AvailableArea(const QWidget* anchor);

// The window system's frame of a top-level window as it is known now (none before it is framed).
[[nodiscard]] QMargins WindowFrame(const QWidget& window);

// Gives window the outer rectangle outer, frame included.
void SetOuterGeometry(QWidget& window, const QRect& outer);

// Moves window, and shrinks it where it is larger, so that its frame lies inside the available area
// of the screen that shows anchor (its own screen without one).
void KeepInsideAvailableArea(QWidget& window, const QWidget* anchor = nullptr);

} // namespace orma
