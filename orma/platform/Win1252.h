#pragma once
// The Windows-1252 single-byte code page (the "ANSI" code page the cipher text format is defined on).
#include <QByteArray>
#include <QString>

namespace orma {

// A character the code page cannot hold becomes '?'.
[[nodiscard]] QByteArray ToWin1252(const QString& text);

// True when ToWin1252 keeps every character of the text.
[[nodiscard]] bool HoldsInWin1252(const QString& text);

// Never fails: the five bytes the code page leaves undefined decode to the C1 control of the same value.
[[nodiscard]] QString FromWin1252(const QByteArray& bytes);

} // namespace orma
