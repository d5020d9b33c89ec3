/*
 * Escapes and decodes percent signs byte by byte, with no notion of characters or URI parts. Both
 * directions rely on one test for whether a complete escape begins at a position, so they agree on
 * which percent signs count as escapes.
 */
#include "orma/platform/PercentEncoding.h"

namespace orma {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The byte that the escape at bytes[at] names, or -1 when no escape begins there.
int EscapedByteAt(QByteArrayView bytes, qsizetype at) {
    // Two more bytes must follow: "%4" alone gives -1, while "%41" gives 4 * 16 + 1 = 65.
    if (bytes[at] != '%' || at + 2 >= bytes.size())
        return -1;
    const int high = HexValue(bytes[at + 1]);
    const int low = HexValue(bytes[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

} // namespace

bool IsUnreservedInURI(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

QByteArray PercentEscaped(QByteArrayView bytes, bool (*mustEscape)(unsigned char byte),
                          TPercentSigns percentSigns) {
    QByteArray escaped;
    escaped.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        // Unsigned, so that the shift below yields a digit index from 0 to 15 for bytes above 0x7F
        // too.
        const auto byte = static_cast<unsigned char>(bytes[at]);
        // With KeepEscapes the caller's test is not asked about "%": "%41%" becomes "%41%25".
        const bool escape = byte == '%' && percentSigns == TPercentSigns::KeepEscapes
                                ? EscapedByteAt(bytes, at) < 0
                                : mustEscape(byte);
        if (escape) {
            escaped += '%';
            escaped += kHexDigits[byte >> 4];
            escaped += kHexDigits[byte & 0xF];
        } else {
            escaped += static_cast<char>(byte);
        }
    }
    return escaped;
}

QByteArray PercentDecoded(QByteArrayView bytes, bool plusIsBlank) {
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (const int byte = EscapedByteAt(bytes, at); byte >= 0) {
            decoded += static_cast<char>(byte);
            // Skips the two digits; decoded bytes are not examined again, so "%2541" gives "%41",
            // not "A".
            at += 2;
        } else {
            decoded += plusIsBlank && bytes[at] == '+' ? ' ' : bytes[at];
        }
    }
    return decoded;
}

} // namespace orma
