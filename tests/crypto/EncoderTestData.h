#pragma once
// What the encoder's tests share: their key text, an encoder under it and random bytes.
#include "orma/crypto/ov_Password_Tools.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace orma::test {

inline const QString kKeyText = QStringLiteral("0F1E2D3C4B5A69788796A5B4C3D2E1F0");

// Progress reports as (aMax, aPosition), in order.
using TProgress = std::vector<std::pair<qint64, qint64>>;

inline std::shared_ptr<TRijndaelEncoder> Encoder(const QString& keyText = kKeyText) {
    return std::make_shared<TRijndaelEncoder>(keyText);
}

inline QByteArray RandomBytes(qsizetype length, unsigned seed = 1) {
    std::mt19937 random(seed);
    QByteArray bytes(length, Qt::Uninitialized);
    for (auto& b : bytes)
        b = static_cast<char>(random());
    return bytes;
}

} // namespace orma::test
