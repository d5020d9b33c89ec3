/*
 * Checks percent escaping and decoding by tables of inputs and results, and then that decoding
 * gives back all 256 byte values after escaping. Which bytes get escaped is the caller's choice,
 * passed as a function; the two functions here are a strict choice and a narrow one.
 */
#include "orma/platform/PercentEncoding.h"

#include <gtest/gtest.h>

namespace orma {
namespace {

// Turns the answer round, since the function passed must return true for bytes to escape.
bool NotUnreserved(unsigned char byte) {
    return !IsUnreservedInURI(byte);
}

bool BlankOrQuote(unsigned char byte) {
    return byte == ' ' || byte == '"';
}

TEST(PercentEncoding, EscapesWhatTheCallerSaysWithUpperCaseDigits) {
    // With LikeOtherBytes the function decides on "%" too: NotUnreserved makes "%25" of it,
    // BlankOrQuote leaves "%41" as it is. The array with a zero byte needs its length given, as
    // the literal would otherwise end there.
    const struct {
        QByteArray bytes;
        bool (*mustEscape)(unsigned char);
        TPercentSigns signs;
        QByteArray escaped;
    } cases[] = {
        {"AZaz09-._~", NotUnreserved, TPercentSigns::LikeOtherBytes, "AZaz09-._~"},
        {"a b/c=d+e%f", NotUnreserved, TPercentSigns::LikeOtherBytes, "a%20b%2Fc%3Dd%2Be%25f"},
        {QByteArray("\xC3\xA4\x00\xFF\x7F", 5), NotUnreserved, TPercentSigns::LikeOtherBytes,
         "%C3%A4%00%FF%7F"},
        {"a \"b\" %41", BlankOrQuote, TPercentSigns::LikeOtherBytes, "a%20%22b%22%20%41"},
        // A "%" that begins an escape stays; a stray one, or one with a single digit after it, does not.
        {"%3D%3d%zz%4 100%", BlankOrQuote, TPercentSigns::KeepEscapes, "%3D%3d%25zz%254%20100%25"},
        {"", NotUnreserved, TPercentSigns::KeepEscapes, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentEscaped(c.bytes, c.mustEscape, c.signs), c.escaped) << c.bytes.toStdString();
}

TEST(PercentEncoding, DecodesEscapesOfEitherCaseAndLeavesTheRest) {
    // In "%zz%%41" the first two signs have no two hex digits after them and stay, and only "%41"
    // becomes "A". A "+" that comes out of "%2B" must not turn into a blank, even where a plain
    // one does.
    const struct {
        QByteArray bytes;
        bool plusIsBlank;
        QByteArray decoded;
    } cases[] = {
        {"a%20b%2fc%2F", false, "a b/c/"},
        {"a+b%2B", true, "a b+"},
        {"a+b", false, "a+b"},
        {"%C3%A4%0D%0A", false, "\xC3\xA4\r\n"},
        {"100%", false, "100%"},
        {"%4", false, "%4"},
        {"%zz%%41", false, "%zz%A"},
        {"%00", false, QByteArray("\0", 1)},
        {"", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentDecoded(c.bytes, c.plusIsBlank), c.decoded) << c.bytes.toStdString();
}

TEST(PercentEncoding, DecodingUndoesEscapingOfEveryByte) {
    QByteArray everyByte;
    // An int, because an unsigned char would wrap from 255 to 0 and never end the loop.
    for (int byte = 0; byte < 256; ++byte)
        everyByte += static_cast<char>(byte);
    EXPECT_EQ(PercentDecoded(PercentEscaped(everyByte, NotUnreserved), false), everyByte);
}

} // namespace
} // namespace orma
