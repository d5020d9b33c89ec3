#pragma once
// What the label and the band tell assistive technology, as a QLabel and a plain panel would: the
// label is static text named by its caption (without mark-up), described by its description; the band
// is a pane that holds its children.
#include <QAccessible>
#include <QString>

namespace orma {

// The mark-up text as a screen reader reads it: the words without tags, entities resolved, soft
// hyphens dropped.
[[nodiscard]] QString PlainHtmlText(const QString& text);

// Tells assistive technology that a control's name or description (type) changed, as QLabel does.
void NotifyAccessibleTextChanged(QObject* control, QAccessible::Event type);

// Installs the accessibility factory of the controls once; the controls' constructors call it.
void InstallControlsAccessibility();

} // namespace orma
