// Right to left: the marked-up text laid out by Unicode's bidirectional rules in the canvas's layout
// direction, pixel for pixel as Qt's own text layout draws the same line (the word order, the place of
// the punctuation, brackets mirrored), in the fixed test font, which has Hebrew letters; and a
// right-to-left label mirrors.
#include "orma/controls/AutoSizeLabel.h"
#include "orma/controls/xprocs.DrawText.Html.h"
#include "orma/platform/ImageList.h"
#include "tests/controls/ControlsTestSupport.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <string>

namespace orma {
namespace {

using test::FixedTestFont;
using test::WhiteImage;

constexpr int kWidth = 400;
constexpr int kHeight = 40;

struct TBidiCase {
    const char* name;
    QString markedUp; // for DrawHtmlText
    QString plain;    // the same text for Qt's layout
    int boldFrom, boldLength;
    Qt::LayoutDirection direction;
    TAlignment alignment;
    Qt::Alignment qtAlignment; // what Qt's layout is asked for
};

std::ostream& operator<<(std::ostream& out, const TBidiCase& c) {
    return out << c.name;
}

QImage Drawn(const TBidiCase& c) {
    QImage image = WhiteImage(kWidth, kHeight);
    QPainter painter(&image);
    painter.setFont(FixedTestFont());
    painter.setPen(Qt::black);
    painter.setLayoutDirection(c.direction);
    QRect r(0, 0, kWidth, kHeight);
    DrawHtmlText(painter, c.markedUp, c.alignment, false, r);
    return image;
}

// The line as Qt lays it out itself: one QTextLayout with the bold part as a format, aligned in the
// rectangle's width as QLabel does (its alignment mirrored for the direction by QStyle).
QImage Reference(const TBidiCase& c) {
    QImage image = WhiteImage(kWidth, kHeight);
    QPainter painter(&image);
    const QFont font = ExtentFont(FixedTestFont());
    QTextLayout layout(c.plain, font, &image);
    QTextOption option(QStyle::visualAlignment(c.direction, c.qtAlignment));
    option.setTextDirection(c.direction);
    layout.setTextOption(option);
    QTextCharFormat bold;
    QFont boldFont = font;
    boldFont.setBold(true);
    bold.setFont(boldFont);
    bold.setForeground(Qt::black);
    QTextCharFormat plain;
    plain.setFont(font);
    plain.setForeground(Qt::black);
    layout.setFormats({{0, static_cast<int>(c.plain.size()), plain}, {c.boldFrom, c.boldLength, bold}});
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(kWidth);
    layout.endLayout();
    layout.draw(&painter, QPointF(0, 0));
    return image;
}

// The columns from the leftmost to the rightmost inked pixel, for the failure message.
std::string InkColumns(const QImage& image) {
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return std::to_string(left) + ".." + std::to_string(right);
}

int DifferingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

class RightToLeftText : public ::testing::TestWithParam<TBidiCase> {};

TEST_P(RightToLeftText, DrawsTheLineAsQtsTextLayoutDoes) {
    const QImage drawn = Drawn(GetParam());
    const QImage reference = Reference(GetParam());
    EXPECT_EQ(DifferingPixels(drawn, reference), 0)
        << "ink at " << InkColumns(drawn) << ", Qt's at " << InkColumns(reference);
    EXPECT_NE(drawn, WhiteImage(kWidth, kHeight)) << "something was drawn";
}

TEST_P(RightToLeftText, MeasuresTheSameHeightInEitherDirection) {
    QImage image = WhiteImage(kWidth, kHeight);
    QPainter painter(&image);
    painter.setFont(FixedTestFont());
    auto height = [&](Qt::LayoutDirection direction, int width) {
        painter.setLayoutDirection(direction);
        QRect r(0, 0, width, 20000);
        DrawHtmlText(painter, GetParam().markedUp, GetParam().alignment, true, r);
        return r.height();
    };
    for (const int width : {kWidth, 60})
        EXPECT_EQ(height(Qt::RightToLeft, width), height(Qt::LeftToRight, width)) << width;
}

const QString kHebrew = QStringLiteral("מזהה הדייר"); // "the tenant's ID"

INSTANTIATE_TEST_SUITE_P(
    Lines, RightToLeftText,
    ::testing::Values(
        // Latin text in a right-to-left widget: the full stop moves to the left end, as in QLabel.
        TBidiCase{"LatinRightToLeft", QStringLiteral("Tenant <B>ID</B> required."),
                  QStringLiteral("Tenant ID required."), 7, 2, Qt::RightToLeft, taLeftJustify, Qt::AlignLeft},
        TBidiCase{"LatinRightToLeftRightJustified", QStringLiteral("Tenant <B>ID</B> required."),
                  QStringLiteral("Tenant ID required."), 7, 2, Qt::RightToLeft, taRightJustify,
                  Qt::AlignRight},
        // Hebrew with Latin and brackets, in either paragraph direction.
        TBidiCase{"MixedRightToLeft", kHebrew + QStringLiteral(" (<B>Tenant ID</B>), ") + kHebrew + ".",
                  kHebrew + QStringLiteral(" (Tenant ID), ") + kHebrew + ".",
                  static_cast<int>(kHebrew.size()) + 2, 9, Qt::RightToLeft, taLeftJustify, Qt::AlignLeft},
        TBidiCase{"MixedLeftToRight",
                  QStringLiteral("Die <B>") + kHebrew + QStringLiteral("</B> (ID) fehlt."),
                  QStringLiteral("Die ") + kHebrew + QStringLiteral(" (ID) fehlt."), 4,
                  static_cast<int>(kHebrew.size()), Qt::LeftToRight, taLeftJustify, Qt::AlignLeft},
        TBidiCase{"HebrewBracketsLeftToRight",
                  QStringLiteral("<B>ID</B> required. ") + kHebrew + QStringLiteral(" (") + kHebrew + ").",
                  QStringLiteral("ID required. ") + kHebrew + QStringLiteral(" (") + kHebrew + ").", 0, 2,
                  Qt::LeftToRight, taRightJustify, Qt::AlignRight},
        TBidiCase{"MixedRightToLeftCentred", kHebrew + QStringLiteral(" <B>ID</B>: 42."),
                  kHebrew + QStringLiteral(" ID: 42."), static_cast<int>(kHebrew.size()) + 1, 2,
                  Qt::RightToLeft, taCenter, Qt::AlignHCenter}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RightToLeftLabel, MirrorsItsImageAndText) {
    TImageList images(20, 20);
    QImage red(20, 20, QImage::Format_ARGB32);
    red.fill(Qt::red);
    images.Add(red);
    QWidget form;
    form.resize(300, 100);
    auto* label = new TAutoSizeLabel(&form);
    label->setFont(FixedTestFont());
    label->SetCaption(QStringLiteral("Mandant"));
    label->SetImages(&images);
    label->SetImageIndex(0);
    label->resize(300, label->height());
    test::Settle(&form);
    const QRect leftToRight = label->CalcContentRect();
    label->setLayoutDirection(Qt::RightToLeft);
    const QRect rightToLeft = label->CalcContentRect();
    EXPECT_EQ(rightToLeft, QRect(300 - leftToRight.right() - 1, leftToRight.top(), leftToRight.width(),
                                 leftToRight.height()));
    const int b = label->BorderWidth();
    EXPECT_EQ(label->grab().toImage().pixelColor(300 - b - 10, b + 10), QColor(Qt::red))
        << "the image at the right";
    EXPECT_NE(label->grab().toImage().pixelColor(b + 10, b + 10), QColor(Qt::red));
    label->SetImages(nullptr);
}

} // namespace
} // namespace orma
