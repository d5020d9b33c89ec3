#pragma once
// The background rule that the library's controls share (the band, the auto-size label and the collapse
// panel). A control that follows its parent's colour (ParentColor) takes ParentControlColor of its
// parent; any other colour it paints with resolves its system colours through the control's own
// palette (ToQColor(colour, palette())), which holds what an application palette, setPalette or a style
// sheet gave it; and a style sheet that gives the control a background of its own is painted over that,
// as Qt's own widgets do (DrawStyleSheetBackground).
#include "orma/platform/Color.h"

class QPainter;
class QWidget;

namespace orma {

// The colour a child that follows its parent's colour takes from `parent`: its "Color" property when
// it has one (the library's controls, a QColor; a form that states it the toolkit's way, a TColor),
// else the colour the parent's palette paints its background with.
[[nodiscard]] TColor ParentControlColor(const QWidget* parent);

// Paints the background that a style sheet rule gives `widget`, if one does (colour, gradient, image,
// border); does nothing for a widget that no style sheet rule names.
void DrawStyleSheetBackground(QPainter& painter, const QWidget* widget);

} // namespace orma
