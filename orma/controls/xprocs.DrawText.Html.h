#pragma once
// Measures and draws a short text with a small HTML-like mark-up: <B>, <I>, <U>, <S>,
// <FONT COLOR=… FACE=… SIZE=…>, <BR>, &nbsp;, &shy; and && (one ampersand), wrapped at blanks and
// hyphens inside a rectangle, left, right or centred.
#include "orma/platform/AlignLayout.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

namespace orma {

// A copy of a canvas font together with its colour (the painter's pen colour), kept exactly: a
// restored font has the same pixel height it had when it was saved.
class TFontSaver {
public:
    explicit TFontSaver(const QPainter& ASourceCanvas);

    // Puts the saved font and colour back into `ACanvas`.
    void AssignIgnorePixelsPerInch(QPainter& ACanvas) const;
    [[nodiscard]] QFont CloneFont() const { return fFont; }
    [[nodiscard]] QColor Color() const { return fColor; }

private:
    QFont fFont;
    QColor fColor;
};

// A stack of saved canvas fonts.
class TFontStack {
public:
    explicit TFontStack(QPainter& ACanvas) : fCanvas(&ACanvas) {}

    void PushFont();
    // Restores the most recently saved font and drops it; does nothing when the stack is empty.
    void PopFont();
    [[nodiscard]] bool Empty() const { return fFonts.empty(); }

private:
    QPainter* fCanvas;
    std::vector<TFontSaver> fFonts;
};

// One piece of the text: a word with its trailing break character, or a tag from "<" to ">".
class TTextItem {
public:
    enum : int { kText = 0, kTag = 1 };

    TTextItem(QString text, int mode) : fText(std::move(text)), fMode(mode) {}

    // Applies a tag to the canvas font, or measures (and wraps) or draws a text piece.
    void OutToCanvas(QPainter& ACanvas, const QRect& ARect, bool ACalcOnly, TFontStack& AFontStack);

    QString fText;
    int fMode = kText;
    // Left position and width are not rounded: pieces of one line sit exactly where the whole line
    // would put them, so the halves of a word joined at a soft hyphen show no gap at any scale.
    qreal fx = 0;
    int fy = 0;
    qreal fwidth = 0;
    int fHeight = 0;
    bool fLastInLine = false;

private:
    void ApplyTag(QPainter& ACanvas, bool ACalcOnly, TFontStack& AFontStack);
};

using TTextItems = std::vector<std::unique_ptr<TTextItem>>;

// The text without leading and trailing blanks (every character up to the space counts as one).
[[nodiscard]] QString TrimBlanks(const QString& text);

// The text with entities, line breaks and the letter case of the known tags normalised.
[[nodiscard]] QString PreprocessHtmlText(QString AText);
// Splits pre-processed text into words (each with its trailing blank, hyphen or soft hyphen) and tags.
[[nodiscard]] TTextItems TokenizeHtmlText(const QString& AText);

// The font as the routine measures and draws it: plain advance widths, no kerning and no ligatures,
// like the text extents of the desktop toolkit this was designed on (and much faster to measure).
[[nodiscard]] QFont ExtentFont(QFont font);

// Draws `AText` into `ARect` (lines wrap at its width; its height is no limit), or with `ACalcOnly`
// only measures it and sets the height of `ARect` to the height of the laid-out text.
// The canvas's font and colour are those of the caller afterwards; its brush is left empty.
//
// Right to left: in the canvas's layout direction (QPainter::setLayoutDirection; a widget gives its
// own), or where the text holds right-to-left letters, each line is drawn through Qt's text layout,
// which orders its words and punctuation by Unicode's bidirectional rules, and a right-to-left line
// starts at the right (left-justified mirrors, as Qt::AlignLeft does). The lines and their heights are
// measured the same way in either direction; left-to-right text is placed word by word as always.
void DrawHtmlText(QPainter& ACanvas, const QString& AText, TAlignment AAlignment, bool ACalcOnly,
                  QRect& ARect);

// The width of the widest line of `AText` (without its leading and trailing blanks) when only its
// explicit line breaks end lines, in the canvas's font: what the text needs to stand unwrapped.
[[nodiscard]] int HtmlTextWidth(QPainter& ACanvas, const QString& AText);

} // namespace orma
