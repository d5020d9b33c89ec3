/*
 * Compares what DrawHtmlText paints with pictures built from plain drawText calls, pixel by pixel.
 * Draw runs the routine twice, first to measure and then to paint, and records the painter's state
 * afterwards; Expected paints a list of pieces at positions worked out with W and H. Both sides
 * use the same kind of image and pass fonts through ExtentFont, without which equal text would not
 * give equal pixels. Further tests cover fractional pixel ratios, the SIZE attribute, the tokens
 * and the font stack.
 */
#include "orma/controls/xprocs.DrawText.Html.h"
#include "tests/controls/ControlsTestSupport.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace orma {
namespace {

using test::FixedTestFont;
using test::WhiteImage;

constexpr int kImageWidth = 320;
constexpr int kImageHeight = 120;
const QColor kRed(255, 0, 0);

// A point size of 0 keeps the fixed font's pixel height; a positive one replaces it.
QFont Styled(bool bold, int pointSize = 0) {
    QFont font = FixedTestFont();
    font.setBold(bold);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

// Metrics on the same kind of device the tests draw on.
QFontMetricsF Metrics(const QFont& font) {
    static const QImage device = WhiteImage(1, 1);
    return QFontMetricsF(ExtentFont(font), &device);
}

// Widths are not rounded: pieces sit where the whole line would put them.
qreal W(const QString& text, const QFont& font = FixedTestFont()) {
    return Metrics(font).horizontalAdvance(text);
}

// A rectangle width that just holds a text of width w.
int Whole(qreal w) {
    // Rounds up, since a rectangle cut down to whole pixels could be a fraction too narrow and
    // make the text wrap.
    return static_cast<int>(std::ceil(w));
}

// The line height in whole pixels, as the expected rows are counted: line two starts at H(), line
// three at 2 * H().
int H(const QFont& font = FixedTestFont()) {
    static const QImage device = WhiteImage(1, 1);
    return QFontMetrics(ExtentFont(font), &device).height();
}

// What the routine should have drawn: a piece of text with its top-left corner at (x, y).
struct TPiece {
    // x is fractional because a piece starts where the unrounded width of the text before it ends;
    // y is the top of the line, not the baseline.
    QString text;
    qreal x;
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

// Measures and then draws with one painter, so state left behind by the first call would show in
// the second.
TDrawn Draw(const QString& text, int width, TAlignment alignment = taLeftJustify, QPoint origin = {}) {
    TDrawn result{WhiteImage(kImageWidth, kImageHeight), 0, {}, {}, Qt::SolidPattern};
    QPainter painter(&result.image);
    painter.setFont(FixedTestFont());
    painter.setPen(Qt::black);
    // A brush that the routine would not set itself, so that the state read afterwards shows what
    // the routine did to it.
    painter.setBrush(Qt::yellow);
    // The height of 5000 is only a start value: measuring replaces it with the text's height.
    QRect measured(origin, QSize(width, 5000));
    DrawHtmlText(painter, text, alignment, true, measured);
    result.measuredHeight = measured.height();
    // A fresh rectangle, because the first one now holds the measured height. Drawing must leave
    // this one unchanged.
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
        // drawText expects the baseline, so the ascent of the font just set is added to the top of
        // the line.
        painter.drawText(QPointF(piece.x, piece.y + painter.fontMetrics().ascent()), piece.text);
    }
    return image;
}

// One row of the table: input and rectangle width, then the pieces that should be visible and the
// height that should be measured.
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
    // 20 points, for the cases where SIZE is accepted. Their expected height is H(big), which
    // shows that a larger font also makes its line higher.
    QFont big = FixedTestFont();
    big.setPointSize(20);
    QFont boldIn = bold;
    // Blanks leave no ink, so they do not appear as pieces but only in the x of the next one, as
    // in W("ab ") for "cd". Widths such as Whole(W("Trenn-")) + 2 are chosen so that the first
    // part just fits and the rest must wrap. In the colour cases an unreadable pair of digits
    // keeps that byte of the current pen: "ZZ00FF" on black gives (0, 0, 255).
    std::vector<TCase> cases = {
        {"BoldSecondWord", "ab <B>cd</B>", 200, taLeftJustify, {{"ab", 0, 0}, {"cd", W("ab "), 0, bold}}, h},
        {"SoftHyphenKeptOnOneLine", "Trenn&shy;wort", 200, taLeftJustify, {{"Trennwort", 0, 0}}, h},
        {"SoftHyphenBrokenShowsHyphen",
         "Trenn&shy;wort",
         Whole(W("Trenn-")) + 2,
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
        {"SignedColourGroupKeepsItsByte",
         "<FONT COLOR=+F00FF>a</FONT>",
         200,
         taLeftJustify,
         {{"a", 0, 0, FixedTestFont(), QColor(0, 0, 255)}},
         h},
        {"ColourGroupWithABlankKeepsItsByte",
         "<FONT COLOR=F 00FF>a</FONT>",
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
         Whole(W("ab")) + 2,
         taLeftJustify,
         {{QStringLiteral("ab\u00A0cd"), 0, h}},
         2 * h},
        {"HyphenIsABreak", "ab-cd", Whole(W("ab-")) + 1, taLeftJustify, {{"ab-", 0, 0}, {"cd", 0, h}}, 2 * h},
        {"WordWiderThanLineLeavesFirstLineEmpty", "abcdefgh", 10, taLeftJustify, {{"abcdefgh", 0, h}}, 2 * h},
        {"UnclosedFontTagDrawsFromTheFontBeforeIt",
         "a<B><FONT COLOR=#FF0000>b",
         200,
         taLeftJustify,
         {{"a", 0, 0, boldIn}, {"b", W("a"), 0, boldIn, kRed}},
         h},
        {"Centred", "ab", 100, taCenter, {{"ab", std::trunc((100 - W("ab")) / 2), 0}}, h},
        {"RightJustified", "ab", 100, taRightJustify, {{"ab", 100 - W("ab"), 0}}, h},
        {"CentredLinesIgnoreTrailingBlank",
         "ab cd",
         Whole(W("ab ")) + 1,
         taCenter,
         {{"ab", std::trunc((Whole(W("ab ")) + 1 - W("ab")) / 2), 0},
          {"cd", std::trunc((Whole(W("ab ")) + 1 - W("cd")) / 2), h}},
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
        // Holds for the unclosed FONT tag as well: font and pen are the caller's again although no
        // end tag took them back.
        EXPECT_EQ(drawn.fontAfter, FixedTestFont());
        EXPECT_EQ(drawn.colorAfter, QColor(Qt::black));
        // The brush is not put back: the yellow one set in Draw ends up as no brush, and callers
        // have to reckon with that.
        EXPECT_EQ(drawn.brushAfter, Qt::NoBrush);
    }
}

// A word whose halves stay on one line draws as the whole word, also where a logical pixel covers
// 1.5 or 2 device pixels and a rounded piece width would show as a gap.
TEST(DrawHtmlText, SoftHyphenHalvesJoinAsTheWholeWordAtEveryPixelRatio) {
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
        for (const QString& word :
             {QStringLiteral("Tren&shy;nern"), QStringLiteral("Trenn&shy;wort"),
              QStringLiteral("Sil&shy;ben&shy;tren&shy;nung"), QStringLiteral("wei&shy;chen Tren&shy;ner")}) {
            SCOPED_TRACE(testing::Message() << ratio << " " << word.toStdString());
            auto canvas = [ratio] {
                // The image grows with the ratio, so the logical area stays 320 x 120. At 1.25 it
                // has 400 x 150 device pixels.
                QImage image =
                    WhiteImage(static_cast<int>(kImageWidth * ratio), static_cast<int>(kImageHeight * ratio));
                image.setDevicePixelRatio(ratio);
                return image;
            };
            QImage drawn = canvas();
            {
                // The inner block ends the painter before the image is compared.
                QPainter painter(&drawn);
                painter.setFont(FixedTestFont());
                painter.setPen(Qt::black);
                // 300 is wide enough to keep these words on one line, so no soft hyphen may become
                // visible.
                QRect rect(3, 2, 300, 100);
                DrawHtmlText(painter, word, taLeftJustify, false, rect);
            }
            QImage whole = canvas();
            {
                QPainter painter(&whole);
                painter.setFont(ExtentFont(FixedTestFont()));
                painter.setPen(Qt::black);
                // The reference is drawn in one call without the marks. A half placed on a rounded
                // position would differ from it by a fraction of a pixel at ratios such as 1.5.
                const QString text = QString(word).remove(QStringLiteral("&shy;"));
                painter.drawText(QPointF(3, 2 + painter.fontMetrics().ascent()), text);
            }
            EXPECT_TRUE(drawn == whole);
        }
    }
}

// SIZE= takes an integer: points, a negative pixel height, or 0 for the default height (that of
// the application's default font); anything else leaves the size alone.
TEST(DrawHtmlText, FontSizeAttribute) {
    // 30 pixels differs from the sizes asked for below, so an ignored attribute cannot pass as an
    // applied one.
    const QFont caller = FixedTestFont(30);
    QFont defaultHeight = caller;
    defaultHeight.setPointSizeF(QGuiApplication::font().pointSizeF());
    // pointSizeF is -1 for a font sized in pixels, and the case for 0 would then have nothing to
    // compare with.
    ASSERT_GT(QGuiApplication::font().pointSizeF(), 0) << "the default font is sized in points";
    QFont points = caller;
    points.setPointSize(14);
    const struct {
        const char* size;
        // "14" means points, "-20" a height of 20 pixels, and "x" is no integer, so the caller's
        // 30 pixels remain.
        QFont font;
    } cases[] = {{"0", defaultHeight}, {"14", points}, {"-20", FixedTestFont(20)}, {"x", caller}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        QImage drawn = WhiteImage(kImageWidth, kImageHeight);
        QPainter painter(&drawn);
        painter.setFont(caller);
        painter.setPen(Qt::black);
        const QString text = QStringLiteral("<FONT SIZE=%1>Ag</FONT>").arg(QLatin1String(c.size));
        QRect measured(0, 0, 200, 100);
        DrawHtmlText(painter, text, taLeftJustify, true, measured);
        QRect rect(0, 0, 200, 100);
        DrawHtmlText(painter, text, taLeftJustify, false, rect);
        // Ends painting before the image is read for the comparison.
        painter.end();
        EXPECT_EQ(measured.height(), H(c.font));
        EXPECT_TRUE(drawn == Expected({{"Ag", 0, 0, c.font}}));
    }
}

TEST(DrawHtmlText, RectangleOriginMovesEveryPiece) {
    // The width holds "ab " but not "cd" as well, so there are two lines. Both start at x = 7, the
    // second at y = 11 + H(), while the measured height stays free of the origin.
    const TDrawn drawn = Draw("ab cd", Whole(W("ab ")) + 1, taLeftJustify, {7, 11});
    EXPECT_TRUE(drawn.image == Expected({{"ab", 7, 11}, {"cd", 7, 11 + H()}}));
    EXPECT_EQ(drawn.measuredHeight, 2 * H());
}

TEST(DrawHtmlText, FontColourTagDrawsRedPixelsOnlyInside) {
    const TDrawn drawn = Draw("<font color=#FF0000>MMM</font> MMM", 300);
    // Counts clearly red pixels from fromX up to but not including toX. The limits leave out the
    // pale edge pixels that smoothing produces.
    auto redIn = [&](int fromX, int toX) {
        int red = 0;
        for (int y = 0; y < H(); ++y)
            for (int x = fromX; x < toX; ++x) {
                const QColor c = drawn.image.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return red;
    };
    EXPECT_GT(redIn(0, Whole(W("MMM"))), 0);
    // Starts behind the blank and runs to the image's edge, so red that outlasts the end tag would
    // be found anywhere in the second word.
    EXPECT_EQ(redIn(Whole(W("MMM ")), kImageWidth), 0);
}

TEST(DrawHtmlText, TokensKeepTheirBreakCharacters) {
    // Preprocessing comes first and the tokenizer works on its result. Tags come out in capitals
    // with mode 1 and text with mode 0. A blank stays at the end of its word, as in "ab ", while
    // the hyphen is a token of its own.
    const TTextItems items = TokenizeHtmlText(PreprocessHtmlText("ab <b>cd</b>-e"));
    std::vector<std::pair<QString, int>> got;
    // Copied into pairs so that text and mode are compared together and in order.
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
    // A font unlike the saved one, so that it shows whether a pop put anything back.
    QFont changed = FixedTestFont(30);
    painter.setFont(changed);
    stack.PopFont();
    EXPECT_EQ(painter.font(), FixedTestFont());
    painter.setFont(changed);
    // The stack is empty by now, so the painter must keep the changed font. This is what a closing
    // tag without an opening one relies on.
    stack.PopFont();
    EXPECT_EQ(painter.font(), changed);
}

} // namespace
} // namespace orma
