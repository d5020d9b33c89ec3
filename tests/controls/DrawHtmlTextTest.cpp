#include "controls/xprocs.DrawText.Html.h"
#include "tests/controls/ControlsTestSupport.h"

#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>
#include <vector>

namespace orma {
namespace {

using test::FixedTestFont;
using test::WhiteImage;

constexpr int kImageWidth = 320;
constexpr int kImageHeight = 120;
const QColor kRed(255, 0, 0);

QFont Styled(bool bold, int pointSize = 0) {
    QFont font = FixedTestFont();
    font.setBold(bold);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

// Metrics on the same kind of device the tests draw on.
QFontMetrics Metrics(const QFont& font) {
    static const QImage device = WhiteImage(1, 1);
    return QFontMetrics(ExtentFont(font), &device);
}

int W(const QString& text, const QFont& font = FixedTestFont()) {
    return Metrics(font).horizontalAdvance(text);
}

int H(const QFont& font = FixedTestFont()) {
    return Metrics(font).height();
}

// What the routine should have drawn: a piece of text with its top-left corner at (x, y).
struct TPiece {
    QString text;
    int x;
    int y;
    QFont font = FixedTestFont();
    QColor color = Qt::black;
};

struct TDrawn {
    QImage image;
    int measuredHeight;
    QFont fontAfter;
    QColor colorAfter;
    Qt::BrushStyle brushAfter;
};

TDrawn Draw(const QString& text, int width, TAlignment alignment = taLeftJustify, QPoint origin = {}) {
    TDrawn result{WhiteImage(kImageWidth, kImageHeight), 0, {}, {}, Qt::SolidPattern};
    QPainter painter(&result.image);
    painter.setFont(FixedTestFont());
    painter.setPen(Qt::black);
    painter.setBrush(Qt::yellow);
    QRect measured(origin, QSize(width, 5000));
    DrawHtmlText(painter, text, alignment, true, measured);
    result.measuredHeight = measured.height();
    QRect drawn(origin, QSize(width, 5000));
    DrawHtmlText(painter, text, alignment, false, drawn);
    EXPECT_EQ(drawn, QRect(origin, QSize(width, 5000))) << "drawing must leave the rectangle alone";
    result.fontAfter = painter.font();
    result.colorAfter = painter.pen().color();
    result.brushAfter = painter.brush().style();
    return result;
}

QImage Expected(const std::vector<TPiece>& pieces) {
    QImage image = WhiteImage(kImageWidth, kImageHeight);
    QPainter painter(&image);
    for (const TPiece& piece : pieces) {
        painter.setFont(ExtentFont(piece.font));
        painter.setPen(piece.color);
        painter.drawText(piece.x, piece.y + painter.fontMetrics().ascent(), piece.text);
    }
    return image;
}

struct TCase {
    const char* name;
    QString text;
    int width;
    TAlignment alignment;
    std::vector<TPiece> pieces;
    int height;
};

std::vector<TCase> Cases() {
    const QFont bold = Styled(true);
    const int h = H();
    const int shy = W(QStringLiteral("-"));
    QFont big = FixedTestFont();
    big.setPointSize(20);
    QFont boldIn = bold;
    std::vector<TCase> cases = {
        {"BoldSecondWord", "ab <B>cd</B>", 200, taLeftJustify, {{"ab", 0, 0}, {"cd", W("ab "), 0, bold}}, h},
        {"SoftHyphenKeptOnOneLine",
         "Trenn&shy;wort",
         200,
         taLeftJustify,
         {{"Trenn", 0, 0}, {"wort", W("Trenn-") - shy, 0}},
         h},
        {"SoftHyphenBrokenShowsHyphen",
         "Trenn&shy;wort",
         W("Trenn-") + 2,
         taLeftJustify,
         {{"Trenn-", 0, 0}, {"wort", 0, h}},
         2 * h},
        {"FourAmpersandsDrawOne", "a&&&&b", 200, taLeftJustify, {{"a&b", 0, 0}}, h},
        {"CarriageReturnLineFeedBreaks", "ab\r\ncd", 200, taLeftJustify, {{"ab", 0, 0}, {"cd", 0, h}}, 2 * h},
        {"LineFeedAloneIsRemoved", "ab\ncd", 200, taLeftJustify, {{"abcd", 0, 0}}, h},
        {"LowerCaseFontTagWithColour",
         "x <font color=#FF0000>red</font> y",
         200,
         taLeftJustify,
         {{"x", 0, 0}, {"red", W("x "), 0, FixedTestFont(), kRed}, {"y", W("x ") + W("red") + W(" "), 0}},
         h},
        {"LowerCaseFontTagWithoutBlankIsText",
         "<font>x",
         200,
         taLeftJustify,
         {{"<font>", 0, 0}, {"x", W("<font>"), 0}},
         h},
        {"SizeAfterBlankIsIgnored",
         "<FONT COLOR=#FF0000 SIZE=20>a</FONT>",
         200,
         taLeftJustify,
         {{"a", 0, 0, FixedTestFont(), kRed}},
         h},
        {"SizeAfterCommaApplies",
         "<FONT COLOR=#FF0000,SIZE=20>a</FONT>",
         200,
         taLeftJustify,
         {{"a", 0, 0, big, kRed}},
         H(big)},
        {"SizeAfterCommaAndBlankIsIgnored",
         "<FONT COLOR=#FF0000, SIZE=20>a</FONT>",
         200,
         taLeftJustify,
         {{"a", 0, 0, FixedTestFont(), kRed}},
         h},
        {"InvalidColourGroupKeepsItsByte",
         "<FONT COLOR=\"ZZ00FF\">a</FONT>",
         200,
         taLeftJustify,
         {{"a", 0, 0, FixedTestFont(), QColor(0, 0, 255)}},
         h},
        {"UnknownTagIsDrawnLiterally", "<P>x", 200, taLeftJustify, {{"<P>", 0, 0}, {"x", W("<P>"), 0}}, h},
        {"UnclosedBracketIsText", "a <b", 200, taLeftJustify, {{"a", 0, 0}, {"<b", W("a "), 0}}, h},
        {"EmptyText", "", 200, taLeftJustify, {}, 0},
        {"LineFeedsOnly", "\n\n\n", 200, taLeftJustify, {}, 0},
        {"TrailingBreakAddsNothing", "ab<BR>", 200, taLeftJustify, {{"ab", 0, 0}}, h},
        {"NoBreakSpaceDoesNotWrap",
         "ab&nbsp;cd",
         W("ab") + 2,
         taLeftJustify,
         {{QStringLiteral("ab\u00A0cd"), 0, h}},
         2 * h},
        {"HyphenIsABreak", "ab-cd", W("ab-") + 1, taLeftJustify, {{"ab-", 0, 0}, {"cd", 0, h}}, 2 * h},
        {"WordWiderThanLineLeavesFirstLineEmpty", "abcdefgh", 10, taLeftJustify, {{"abcdefgh", 0, h}}, 2 * h},
        {"UnclosedFontTagDrawsFromTheFontBeforeIt",
         "a<B><FONT COLOR=#FF0000>b",
         200,
         taLeftJustify,
         {{"a", 0, 0, boldIn}, {"b", W("a"), 0, boldIn, kRed}},
         h},
        {"Centred", "ab", 100, taCenter, {{"ab", (100 - W("ab")) / 2, 0}}, h},
        {"RightJustified", "ab", 100, taRightJustify, {{"ab", 100 - W("ab"), 0}}, h},
        {"CentredLinesIgnoreTrailingBlank",
         "ab cd",
         W("ab ") + 1,
         taCenter,
         {{"ab", (W("ab ") + 1 - W("ab")) / 2, 0}, {"cd", (W("ab ") + 1 - W("cd")) / 2, h}},
         2 * h},
    };
    return cases;
}

// The fonts exist only once the application object does, so the table is built inside the test.
TEST(DrawHtmlText, CaseTableDrawsPiecesMeasuresHeightAndRestoresTheCallersFont) {
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const TDrawn drawn = Draw(c.text, c.width, c.alignment);
        EXPECT_EQ(drawn.measuredHeight, c.height);
        EXPECT_TRUE(drawn.image == Expected(c.pieces));
        EXPECT_EQ(drawn.fontAfter, FixedTestFont());
        EXPECT_EQ(drawn.colorAfter, QColor(Qt::black));
        EXPECT_EQ(drawn.brushAfter, Qt::NoBrush);
    }
}

TEST(DrawHtmlText, RectangleOriginMovesEveryPiece) {
    const TDrawn drawn = Draw("ab cd", W("ab ") + 1, taLeftJustify, {7, 11});
    EXPECT_TRUE(drawn.image == Expected({{"ab", 7, 11}, {"cd", 7, 11 + H()}}));
    EXPECT_EQ(drawn.measuredHeight, 2 * H());
}

TEST(DrawHtmlText, FontColourTagDrawsRedPixelsOnlyInside) {
    const TDrawn drawn = Draw("<font color=#FF0000>MMM</font> MMM", 300);
    auto redIn = [&](int fromX, int toX) {
        int red = 0;
        for (int y = 0; y < H(); ++y)
            for (int x = fromX; x < toX; ++x) {
                const QColor c = drawn.image.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return red;
    };
    EXPECT_GT(redIn(0, W("MMM")), 0);
    EXPECT_EQ(redIn(W("MMM "), kImageWidth), 0);
}

TEST(DrawHtmlText, TokensKeepTheirBreakCharacters) {
    const TTextItems items = TokenizeHtmlText(PreprocessHtmlText("ab <b>cd</b>-e"));
    std::vector<std::pair<QString, int>> got;
    for (const auto& item : items)
        got.emplace_back(item->fText, item->fMode);
    const std::vector<std::pair<QString, int>> expected = {{"ab ", 0},  {"<B>", 1}, {"cd", 0},
                                                           {"</B>", 1}, {"-", 0},   {"e", 0}};
    EXPECT_EQ(got, expected);
}

TEST(DrawHtmlText, FontStackPopOnEmptyStackDoesNothing) {
    QImage image = WhiteImage(4, 4);
    QPainter painter(&image);
    painter.setFont(FixedTestFont());
    TFontStack stack(painter);
    stack.PushFont();
    QFont changed = FixedTestFont(30);
    painter.setFont(changed);
    stack.PopFont();
    EXPECT_EQ(painter.font(), FixedTestFont());
    painter.setFont(changed);
    stack.PopFont();
    EXPECT_EQ(painter.font(), changed);
}

} // namespace
} // namespace orma
