#pragma once
// Percent-encoding (RFC 3986, section 2.1) in the forms the program needs: the caller says which bytes
// are escaped; escapes are written with upper-case hexadecimal digits.
#include <QByteArray>
#include <QByteArrayView>

namespace orma {

// What PercentEscaped does with a "%" sign.
enum class TPercentSigns {
    LikeOtherBytes, // escaped or kept as the caller's test says
    KeepEscapes,    // one that begins an escape ("%" and two hexadecimal digits) stays; any other is escaped
};

// RFC 3986 "unreserved": A-Z, a-z, 0-9, "-", ".", "_" and "~".
[[nodiscard]] bool IsUnreservedInURI(unsigned char byte);

// bytes with every byte for which mustEscape holds written as "%" and two upper-case hexadecimal digits.
[[nodiscard]] QByteArray PercentEscaped(QByteArrayView bytes, bool (*mustEscape)(unsigned char byte),
                                        TPercentSigns percentSigns = TPercentSigns::LikeOtherBytes);

// Every "%" followed by two hexadecimal digits (either case) becomes the byte they name; any other "%"
// stays as it is. With plusIsBlank (values of a query or a form), "+" becomes a blank.
[[nodiscard]] QByteArray PercentDecoded(QByteArrayView bytes, bool plusIsBlank);

} // namespace orma
