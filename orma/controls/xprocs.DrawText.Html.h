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

// A text laid out as DrawHtmlText lays it out for a rectangle, with the canvas's font and colour: each
// piece to draw with its place and its font, so that a caller that draws the same text again (a label
// at every paint) measures it once. It holds the text to draw once more, and a few numbers per piece.
class THtmlTextLayout {
public:
    // The height of the laid-out text, as DrawHtmlText measures it.
    [[nodiscard]] int Height() const { return height_; }
    [[nodiscard]] bool Empty() const { return pieces_.empty(); }

private:
    friend THtmlTextLayout LayoutHtmlText(QPainter&, const QString&, TAlignment, const QRect&);
    friend void DrawHtmlTextLayout(QPainter&, const THtmlTextLayout&, const QRect&);

    // One piece of text to draw: where its glyphs are, its place and its font.
    struct TPiece {
        qsizetype start; // in glyphs_
        qsizetype length;
        qreal x;  // drawn word by word: where; by lines: unused
        int top;  // of its line
        int font; // in fonts_
    };
    // A font pieces are drawn in, with its colour and the metrics that place and find its lines.
    struct TPieceFont {
        QFont font;
        QColor color;
        int ascent;
        int height;
    };

    QString glyphs_;
    std::vector<TPiece> pieces_; // in the text's order, so by line from the top
    std::vector<TPieceFont> fonts_;
    int tallestFont_ = 0;
    int height_ = 0;
    // Drawn by lines through Qt's text layout (right-to-left), in the rectangle it was laid out for.
    bool byLines_ = false;
    TAlignment alignment_ = taLeftJustify;
    QRect rect_;
};

// Lays `AText` out as DrawHtmlText draws it into `ARect`, on the canvas's font and colour; the canvas is
// left as DrawHtmlText leaves it.
[[nodiscard]] THtmlTextLayout LayoutHtmlText(QPainter& ACanvas, const QString& AText, TAlignment AAlignment,
                                             const QRect& ARect);
// Draws a layout as DrawHtmlText would have drawn its text: the pieces that reach into `visible` (all of
// them for a null rectangle), each in its font and colour. The canvas's font and colour stay the caller's.
void DrawHtmlTextLayout(QPainter& ACanvas, const THtmlTextLayout& ALayout, const QRect& visible = QRect());

} // namespace orma
