#include "orma/platform/ControlColor.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVariant>
#include <QWidget>

namespace orma {

TColor ParentControlColor(const QWidget* parent) {
    const QVariant color = parent->property("Color");
    if (color.typeId() == QMetaType::QColor)
        return FromQColor(color.value<QColor>());
    if (color.isValid())
        return static_cast<TColor>(color.toInt());
    return FromQColor(parent->palette().color(parent->backgroundRole()));
}

void DrawStyleSheetBackground(QPainter& painter, const QWidget* widget) {
    if (!widget->testAttribute(Qt::WA_StyleSheetTarget))
        return;
    // The way Qt asks custom widgets to show a style sheet's background: the style sheet style draws
    // the rule's background and border here, and nothing for a rule without them.
    QStyleOption option;
    option.initFrom(widget);
    widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}

} // namespace orma
