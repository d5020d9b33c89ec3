#pragma once
// What the sections of xprocs.DrawText.Html share; not part of the installed headers.
#include "orma/controls/xprocs.DrawText.Html.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringView>
#include <vector>

class QPainter;
class QRect;

namespace orma::HtmlTextDetail {

inline constexpr QChar kSoftHyphen(0x00AD);

// The toolkit's blank trimming: every character up to and including the space goes.
inline bool IsBlank(QChar c) {
    return c.unicode() <= ' ';
}

inline QStringView TrimTrailingBlanks(QStringView text) {
    qsizetype last = text.size();
    while (last > 0 && IsBlank(text.at(last - 1)))
        --last;
    return text.left(last);
}

// A soft hyphen shows as a hyphen where it is drawn at all; Qt's shaping would hide it.
inline QString Visible(QString text) {
    return text.replace(kSoftHyphen, QLatin1Char('-'));
}

// A text that Unicode's bidirectional rules lay out differently from plain left-to-right: one with a
// right-to-left letter (Hebrew, Arabic, ...) or an explicit right-to-left mark.
[[nodiscard]] bool HasRightToLeftText(const TTextItems& items);

// A piece of a line drawn by Unicode's bidirectional rules: its text, blanks and soft hyphens as they
// stand, and its font and colour.
struct TBidiPiece {
    QStringView text;
    const QFont* font;
    QColor colour;
};

// Draws one line, whose top is `top`, through Qt's text layout, which orders the pieces by Unicode's
// bidirectional rules in the canvas's direction and mirrors brackets; the line's place follows the
// alignment in the rectangle the text was laid out for (xprocs.DrawText.Html.Bidi.cpp).
void DrawBidiLine(QPainter& canvas, const std::vector<TBidiPiece>& line, int top, TAlignment alignment,
                  const QRect& rect);

} // namespace orma::HtmlTextDetail
