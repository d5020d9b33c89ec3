/*
 * Feeds the HTML text routine with random and with very long mark-up and expects no broken
 * promise. RunHtmlTextCase does the checking and returns a description of what failed, or an empty
 * string. The random test joins entries of kPieces into short texts, while the second test repeats
 * one piece many times.
 */
#include "tests/controls/HtmlTextFuzzCase.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <random>

namespace orma::test {
namespace {

// Pieces that random mark-up is made of: every tag, entity and separator the routine knows,
// broken and unbalanced forms, and plain words.
const QStringList kPieces = {"<B>",
                             "</B>",
                             "<i>",
                             "</I>",
                             "<U>",
                             "</u>",
                             "<S>",
                             "</S>",
                             "<BR>",
                             "<br>",
                             "</FONT>",
                             "</font>",
                             "<FONT COLOR=#FF0000>",
                             "<font color=\"00ff00\";size=30>",
                             "<FONT SIZE=-40>",
                             "<FONT SIZE=0>",
                             "<FONT SIZE=2000>",
                             "<FONT FACE=No Such Face,SIZE=7>",
                             "<FONT COLOR=#GGHHII>",
                             "<FONT ,;,;=>",
                             "<FONT",
                             "<FONTX>",
                             "<",
                             ">",
                             "<<",
                             ">>",
                             "<P>",
                             "&",
                             "&&",
                             "&&&",
                             "&shy;",
                             "&SHY;",
                             "&nbsp;",
                             "&nb",
                             "\r",
                             "\n",
                             "\r\n",
                             " ",
                             "  ",
                             "-",
                             "--",
                             "\t",
                             "Wort",
                             "x",
                             "Überlänge",
                             "\u00AD",
                             "\u00A0",
                             "\"",
                             "=",
                             ",",
                             ";",
                             "#",
                             "0123456789"};

// Draws 0 to 40 pieces. Both distributions include their upper bound, hence the size less one for
// the index. The generator comes in by reference, so each call continues its sequence.
QString RandomMarkup(std::mt19937& random) {
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<qsizetype> piece(0, kPieces.size() - 1);
    QString text;
    for (int i = length(random); i > 0; --i)
        text += kPieces.at(piece(random));
    return text;
}

TEST(DrawHtmlTextFuzz, RandomMarkupKeepsThePromises) {
    // The fixed seed makes each run produce the same texts, so a failure can be repeated. Changing
    // kPieces, even its order, changes the texts.
    std::mt19937 random(20261215);
    constexpr int kRuns = 1500;
    for (int run = 0; run < kRuns; ++run) {
        const QString text = RandomMarkup(random);
        const QString broken = RunHtmlTextCase(text);
        // Stops at the first failure and prints the mark-up, which can then be tried on its own.
        ASSERT_TRUE(broken.isEmpty()) << broken.toStdString() << " for: " << text.toStdString();
    }
}

TEST(DrawHtmlTextFuzz, HugeUnbalancedInputs) {
    // Opening tags without an end, closing tags without a start and bare brackets, 100000 times
    // each: stack depth, recursion or running time that grows badly with the input would show
    // here.
    for (const char* piece : {"<FONT COLOR=#FF0000>", "<", "</FONT>", "<B>x ", "&&", "&shy;"}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(RunHtmlTextCase(QString(piece).repeated(100000)), QString());
    }
}

} // namespace
} // namespace orma::test
