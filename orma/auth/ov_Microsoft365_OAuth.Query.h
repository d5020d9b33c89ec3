#pragma once
// The query of a consent redirect, parsed as the admin-consent authenticator reads it.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace orma {

// A redirect query split into name/value pairs at "&" and ";", escapes kept as received.
class TRedirectQuery {
public:
    explicit TRedirectQuery(const QByteArray& rawQuery);
    // The value of the first pair with exactly this name, or nothing.
    [[nodiscard]] std::optional<QString> Value(const QString& name) const;

private:
    QList<QPair<QString, QString>> pairs_;
};

} // namespace orma
