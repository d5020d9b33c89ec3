/*
 * Checks the conversion between QString and Windows-1252 bytes in both directions: a table of
 * texts gives the expected bytes and whether anything had to be replaced, and a pass over the 256
 * byte values shows that decoding and then encoding loses nothing.
 */
#include "orma/platform/Win1252.h"

#include <gtest/gtest.h>

namespace orma {
namespace {

TEST(Win1252, EncodesTheCodePageAndReplacesTheRest) {
    const struct {
        QString text;
        QByteArray bytes;
        bool holds; // nothing replaced
    } cases[] = {
        {QStringLiteral("abc"), "abc", true},
        {QString::fromUtf8("€äß"), "\x80\xE4\xDF", true},
        {QString::fromUtf8("„Ÿ™"), "\x84\x9F\x99", true},
        {QStringLiteral("ab?"), "ab?", true},
        {QString::fromUtf8("ab✓"), "ab?", false}, // not in the code page
        {QString::fromUtf8("Ω"), "?", false},     // not in the code page
        {QString::fromUtf8("a😀b"), "a?b", false}, // one '?' for a surrogate pair
        {QString(QChar(0xD800)), "?", false},     // a lone surrogate
        {QString(), QByteArray(), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToWin1252(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(HoldsInWin1252(c.text), c.holds) << c.text.toStdString();
    }
}

TEST(Win1252, EveryByteDecodesAndRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = FromWin1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToWin1252(text), all);
    // Windows-1252 assigns no character to these five bytes. They decode to the code point of the
    // same number, 0x81 to U+0081, which keeps them distinct for the round trip above.
    for (int undefinedByte : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(text.at(undefinedByte).unicode(), undefinedByte);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
}

} // namespace
} // namespace orma
