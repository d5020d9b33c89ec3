/*
 * Turns a field's value into text and back, handing over to the field's events where they are set
 * and using the stored value otherwise.
 */
#include "orma/crypto/DataField.h"

namespace orma {

QString TField::DisplayText() {
    return GetText(true);
}

QString TField::Text() {
    return GetText(false);
}

void TField::SetText(const QString& text) {
    if (OnSetText)
        OnSetText(*this, text);
    else
        value_ = text;
}

QString TField::GetText(bool displayText) {
    QString text = value_.toString();
    if (OnGetText)
        OnGetText(*this, text, displayText);
    return text;
}

} // namespace orma
