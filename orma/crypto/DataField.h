#pragma once
// A record field as the password tools see it: a value plus get-text and set-text events, which
// let a handler show and accept a text other than the stored value.
#include <QString>
#include <QVariant>
#include <functional>

namespace orma {

// A field: its value and the events that turn it into text and back.
class TField {
public:
    // Text receives the text to show (DisplayText) or to edit; it starts as the value's text.
    using TFieldGetTextEvent = std::function<void(TField& Sender, QString& Text, bool DisplayText)>;
    using TFieldSetTextEvent = std::function<void(TField& Sender, const QString& Text)>;

    [[nodiscard]] const QVariant& Value() const { return value_; }
    void SetValue(const QVariant& value) { value_ = value; }

    // Through OnGetText when set, otherwise the value's text.
    [[nodiscard]] QString DisplayText();
    [[nodiscard]] QString Text();
    // Through OnSetText when set, otherwise the text becomes the value.
    void SetText(const QString& text);

    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

private:
    [[nodiscard]] QString GetText(bool displayText);

    QVariant value_;
};

} // namespace orma
