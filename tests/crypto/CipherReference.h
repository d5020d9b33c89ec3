#pragma once
// A slow, plain reference of the cipher text format, straight from its definition through OpenSSL's
// fixed-algorithm calls, to compare the encoder against.
#include <QByteArray>
#include <QString>

namespace orma::reference {

[[nodiscard]] QString TextForm(const QString& keyText, const QString& text);
[[nodiscard]] QByteArray StreamForm(const QString& keyText, const QByteArray& plain);

} // namespace orma::reference
