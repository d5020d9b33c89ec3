/*
 * Measures and then draws one text in each of three alignments with a single painter, and reports
 * the first promise that is broken.
 */
#include "tests/controls/HtmlTextFuzzCase.h"

#include "orma/controls/xprocs.DrawText.Html.h"

#include <QImage>
#include <QPainter>

namespace orma::test {

QString RunHtmlTextCase(const QString& text) {
    QImage image(160, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont callerFont(QStringLiteral("DejaVu Sans"));
    callerFont.setPixelSize(12);
    painter.setFont(callerFont);
    painter.setPen(QColor(1, 2, 3));
    for (const TAlignment alignment : {taLeftJustify, taRightJustify, taCenter}) {
        // The rectangle reaches far below the 80-pixel image, so tall text is laid out while its
        // drawing is clipped.
        QRect measured(3, 4, 120, 1000);
        DrawHtmlText(painter, text, alignment, true, measured);
        if (measured.height() < 0)
            return QStringLiteral("negative height");
        QRect drawn(3, 4, 120, 1000);
        DrawHtmlText(painter, text, alignment, false, drawn);
        if (drawn != QRect(3, 4, 120, 1000))
            return QStringLiteral("drawing changed the rectangle");
        // The painter is reused for the next alignment; checking here, after both calls, catches
        // state left behind by measuring as well as by drawing.
        if (painter.font() != callerFont || painter.pen().color() != QColor(1, 2, 3))
            return QStringLiteral("caller's font not restored");
        if (painter.brush().style() != Qt::NoBrush)
            return QStringLiteral("brush not left empty");
    }
    return {};
}

} // namespace orma::test
