#include "orma/auth/ov_Microsoft365_OAuth.Query.h"

#include "orma/platform/PercentEncoding.h"

#include <QRegularExpression>

namespace orma {
namespace {

// Bytes the parser escapes: everything outside printable ASCII, blank, '"', '#', '\'', '<' and '>'.
bool ParserEscapes(unsigned char byte) {
    return byte <= 0x20 || byte >= 0x7F || byte == '"' || byte == '#' || byte == '\'' || byte == '<' ||
           byte == '>';
}

// Query parsing keeps every escape as received and escapes only those bytes.
QString EscapedQueryText(const QByteArray& rawQuery) {
    return QString::fromLatin1(PercentEscaped(rawQuery, ParserEscapes));
}

} // namespace

TRedirectQuery::TRedirectQuery(const QByteArray& rawQuery) {
    const QString text = EscapedQueryText(rawQuery);
    for (const QString& piece : text.split(QRegularExpression(QStringLiteral("[&;]")))) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        // A piece that begins with "=" is all name, like one without "=".
        if (equals <= 0)
            pairs_.append({piece, QString()});
        else
            pairs_.append({piece.left(equals), piece.mid(equals + 1)});
    }
}

std::optional<QString> TRedirectQuery::Value(const QString& name) const {
    for (const auto& [pairName, value] : pairs_)
        if (pairName == name)
            return value;
    return std::nullopt;
}

} // namespace orma
