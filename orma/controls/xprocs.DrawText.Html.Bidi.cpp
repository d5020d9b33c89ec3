// Right-to-left and mixed text: each line drawn through Qt's text layout by Unicode's bidirectional
// rules.
#include "orma/controls/xprocs.DrawText.Html.Detail.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <limits>
#include <vector>

namespace orma::HtmlTextDetail {
namespace {

// One piece of a line as the drawing pass meets it: its text and the font and colour then in force.
struct TStyledPiece {
    const TTextItem* item;
    QFont font;
    QColor colour;
};

// The alignment as seen on the screen: a right-to-left paragraph starts at the right, as Qt's
// AlignLeft does without AlignAbsolute.
TAlignment VisualAlignment(TAlignment alignment, Qt::LayoutDirection direction) {
    if (direction != Qt::RightToLeft)
        return alignment;
    return alignment == taLeftJustify    ? taRightJustify
           : alignment == taRightJustify ? taLeftJustify
                                         : alignment;
}

// Draws one line of pieces through Qt's text layout, which orders them by Unicode's bidirectional rules
// in the paragraph's direction and mirrors brackets; the line's place follows the alignment.
void DrawBidiLine(QPainter& canvas, const std::vector<TStyledPiece>& line, TAlignment alignment,
                  const QRect& rect) {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (size_t i = 0; i < line.size(); ++i) {
        const QString& piece = line[i].item->fText;
        // Inner blanks are the gaps between words; the line's last blanks count for nothing.
        const QString shown = Visible(i + 1 == line.size() ? TrimTrailingBlanks(piece).toString() : piece);
        QTextCharFormat format;
        format.setFont(line[i].font);
        format.setForeground(line[i].colour);
        formats.append({static_cast<int>(text.size()), static_cast<int>(shown.size()), format});
        text += shown;
    }
    QTextLayout layout(text, line.front().font, canvas.device());
    QTextOption option;
    option.setTextDirection(canvas.layoutDirection());
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); // placed below, as the routine places lines
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    if (!textLine.isValid()) {
        layout.endLayout();
        return;
    }
    textLine.setLineWidth(std::numeric_limits<int>::max() / 4);
    layout.endLayout();
    const qreal width = textLine.naturalTextWidth();
    const qreal room = rect.width() - width;
    qreal x = rect.left();
    const Qt::LayoutDirection direction = canvas.layoutDirection() == Qt::LayoutDirectionAuto
                                              ? text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight
                                              : canvas.layoutDirection();
    switch (VisualAlignment(alignment, direction)) {
    case taRightJustify:
        x += room;
        break;
    case taCenter:
        x += room / 2; // as Qt's text layout centres, to the fraction
        break;
    default:
        break;
    }
    layout.draw(&canvas, QPointF(x, line.front().item->fy));
}

} // namespace

bool HasRightToLeftText(const TTextItems& items) {
    for (const auto& item : items) {
        if (item->fMode != TTextItem::kText)
            continue;
        for (const QChar c : item->fText) {
            switch (c.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI:
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

void DrawBidiLines(QPainter& canvas, const TTextItems& items, TAlignment alignment, const QRect& rect,
                   TFontStack& fontStack) {
    std::vector<TStyledPiece> line;
    for (const auto& item : items) {
        if (item->fMode != TTextItem::kText) {
            item->OutToCanvas(canvas, rect, false, fontStack);
            continue;
        }
        if (!line.empty() && item->fy != line.front().item->fy) {
            DrawBidiLine(canvas, line, alignment, rect);
            line.clear();
        }
        line.push_back({item.get(), canvas.font(), canvas.pen().color()});
    }
    if (!line.empty())
        DrawBidiLine(canvas, line, alignment, rect);
}

} // namespace orma::HtmlTextDetail
