#pragma once
// What the sections of xprocs.DrawText.Html share; not part of the installed headers.
#include "orma/controls/xprocs.DrawText.Html.h"

#include <QString>
#include <QStringView>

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

// The drawing pass by Unicode's bidirectional rules: the tags change the font as they come, and the
// text of each line goes to Qt's text layout at once (xprocs.DrawText.Html.Bidi.cpp).
void DrawBidiLines(QPainter& canvas, const TTextItems& items, TAlignment alignment, const QRect& rect,
                   TFontStack& fontStack);

} // namespace orma::HtmlTextDetail
