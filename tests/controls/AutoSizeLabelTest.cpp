/*
 * Compares the height, content rectangle and painting of TAutoSizeLabel with values obtained
 * another way: font metrics, a direct DrawHtmlText measurement or an image painted by hand. Many
 * tests build a label in a container through TLabelOnForm, change something, call Settle to let
 * pending layout requests run, and only then read the geometry. Screen density and class scale
 * percent outlive a single label, so the tests that change them set them back for those that
 * follow. The expected numbers rest on a border of 5 pixels at 96 dpi and 100 percent.
 */
#include "orma/controls/AutoSizeLabel.h"

#include "orma/controls/ov_Band.h"
#include "orma/platform/ImageList.h"
#include "tests/controls/ControlsTestSupport.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace orma {
namespace {

using test::FixedTestFont;
using test::Settle;
using test::WhiteImage;

// Long enough to need more than two bold lines at 614 pixels, which the wrapping tests depend on;
// a much shorter text would make them meaningless.
const QString kMainWindowCaption = QStringLiteral(
    "Melden Sie sich mit einem Adminstratorkonto ihrer Organisation bei Microsoft an, und erteilen sie ORMA "
    "die erforderlichen Berechtigungen für den Mailabruf. Wurde die Berechtigung erfolgreich erteilt, "
    "erscheint im Feld unten ihre Mandanten-ID. Übergeben Sie diese wie vereinbart, damit die Einrichtung "
    "von ORMA für den Mailabruf abgeschlossen werden kann.");

QFont Bold(QFont font = FixedTestFont()) {
    font.setBold(true);
    return font;
}

// Height of one text line, measured on a 96 dpi image so that the result does not follow the
// density of the screen the tests run on.
int TextHeight(const QFont& font = FixedTestFont()) {
    const QImage device = WhiteImage(1, 1);
    return QFontMetrics(font, &device).height();
}

// The height DrawHtmlText measures for `text` in `font` at `width`.
int MeasuredHeight(const QString& text, const QFont& font, int width) {
    QImage device = WhiteImage(1, 1);
    QPainter painter(&device);
    painter.setFont(font);
    // Only the width limits the layout here. The measurement replaces the height, so a text taller
    // than 20000 pixels still reports its full height.
    QRect r(0, 0, width, 20000);
    DrawHtmlText(painter, text, taLeftJustify, true, r);
    return r.height();
}

// A container of the given width holding one top-aligned label in the fixed test font.
struct TLabelOnForm {
    // Declared before the label because the label's initializer uses it. The form owns the label
    // as its child widget, so the raw pointer below must not be deleted and dies with the form.
    std::unique_ptr<Tov_Band> form{Tov_Band::Create<Tov_Band>(nullptr)};
    TAutoSizeLabel* label = new TAutoSizeLabel(form.get());

    explicit TLabelOnForm(const QString& caption, int width = 300) {
        // The width is set before the layout settles, as it decides where the caption wraps: 300
        // pixels less a border of 5 on both sides leaves 290 for the text.
        form->resize(width, 400);
        label->setFont(FixedTestFont());
        label->SetCaption(caption);
        Settle(form.get());
    }
};

// Switches the screen density for one test; the main scaler is made again on both sides.
class TScreenDensity {
public:
    // The setter returns the function it replaces, which is kept for the destructor. Releasing the
    // scaler afterwards makes the next user build one from the new density; without it, a scaler
    // made earlier would keep the old one.
    explicit TScreenDensity(int dpi) : previous_(SetScreenDpiFunction([dpi] { return dpi; })) {
        ReleaseMainScaler();
    }
    ~TScreenDensity() {
        // The old function goes back first, so that a scaler made after the release can no longer
        // pick up the test's density.
        SetScreenDpiFunction(previous_);
        ReleaseMainScaler();
    }

private:
    TScreenDpiFunction previous_;
};

TEST(AutoSizeLabel, HeightIsTwiceTheBorderPlusTheTextHeight) {
    TLabelOnForm one("Hallo");
    EXPECT_EQ(one.label->height(), 2 * 5 + TextHeight());
    EXPECT_EQ(one.label->geometry(), QRect(0, 0, 300, 2 * 5 + TextHeight()));
    EXPECT_EQ(one.label->CalcContentRect().topLeft(), QPoint(5, 5));

    TLabelOnForm wrapped(kMainWindowCaption, 624);
    wrapped.label->setFont(Bold());
    // The constructor settled the layout with the plain font, so the change to bold needs another
    // pass before the height is read.
    Settle(wrapped.form.get());
    // 624 pixels of label width less 2 * 5 of border.
    const int textHeight = MeasuredHeight(kMainWindowCaption, Bold(), 614);
    EXPECT_GT(textHeight, 2 * TextHeight(Bold())) << "the caption wraps";
    EXPECT_EQ(wrapped.label->height(), 2 * 5 + textHeight);
}

// A 10 MB caption takes the height of all its lines and shows them where they are: wherever the label is
// painted, far down in the text too, it looks as the caption's first lines look.
TEST(AutoSizeLabel, TenMegabyteCaptionTakesItsWholeHeightAndShowsWhereverItIsPainted) {
    const QString line = QStringLiteral("Eine Zeile mit <B>fettem</B> Wort&shy;teil.<BR>");
    // A line has 47 characters: 10,000,000 / 47 gives 212,765, and the added one rounds up to
    // 212,766 lines, just over ten million characters.
    const QString huge = line.repeated(10 * 1000 * 1000 / line.size() + 1);
    TLabelOnForm big(huge);
    const TLabelOnForm few(line.repeated(10));
    // Each line contains a bold word, so the bold height is taken as the distance between lines.
    // The grabs below match only if that distance is exact, since an error of one pixel would add
    // up over the skipped lines.
    const int lineHeight = TextHeight(Bold());
    EXPECT_EQ(big.label->height(), 2 * 5 + MeasuredHeight(huge, FixedTestFont(), 290));
    // Starts below the border of 5 and covers five of the ten lines, so the reference shows text
    // from top to bottom.
    const QImage top = few.label->grab(QRect(0, 5, 300, 5 * lineHeight)).toImage();
    EXPECT_EQ(big.label->grab(QRect(0, 5, 300, 5 * lineHeight)).toImage(), top);
    // With 100000 lines skipped the offset is far beyond what a 16-bit coordinate holds, yet still
    // within the 212,766 lines.
    for (const int skipped : {1, 1000, 100000}) {
        SCOPED_TRACE(skipped);
        EXPECT_EQ(big.label->grab(QRect(0, 5 + skipped * lineHeight, 300, 5 * lineHeight)).toImage(), top);
    }
}

TEST(AutoSizeLabel, At144DpiTheBorderIsEightAndTheFontKeepsItsHeight) {
    // Must come before the label, which is then built at 144 dpi and destroyed before the density
    // is set back. The border becomes 5 * 144 / 96 = 7.5, expected as 8.
    TScreenDensity density(144);
    TLabelOnForm on("Hallo");
    EXPECT_EQ(on.label->CalcContentRect().topLeft(), QPoint(8, 8));
    EXPECT_EQ(on.label->height(), 2 * 8 + TextHeight());
}

TEST(AutoSizeLabel, EmptyLabelTakesNoRoomExceptAtDesignTime) {
    // A caption of blanks counts as empty: the label gives up its border too and not just the text
    // line.
    for (const QString& caption : {QString(), QStringLiteral("   ")}) {
        TLabelOnForm on(caption);
        EXPECT_EQ(on.label->height(), 0);
        on.label->SetDesignMode(true);
        Settle(on.form.get());
        EXPECT_EQ(on.label->height(), 16);
    }
}

TEST(AutoSizeLabel, CaptionIsABoldTitleOverThePlainDescription) {
    TLabelOnForm on("Titel");
    on.label->SetDescription("Text");
    Settle(on.form.get());
    const int b = 5, space = 3;
    EXPECT_EQ(on.label->height(), 2 * b + TextHeight(Bold()) + space + TextHeight());

    QImage expected(on.label->size(), QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is compared.
        QPainter painter(&expected);
        painter.fillRect(expected.rect(), ToQColor(clBtnFace));
        painter.setPen(on.label->palette().color(QPalette::WindowText));
        painter.setFont(ExtentFont(Bold()));
        // drawText takes the baseline, not the top of the line, hence the added ascent. It is read
        // after setFont, so it belongs to the font in use.
        painter.drawText(b, b + painter.fontMetrics().ascent(), "Titel");
        painter.setFont(ExtentFont(FixedTestFont()));
        painter.drawText(b, b + TextHeight(Bold()) + space + painter.fontMetrics().ascent(), "Text");
    }
    // QImages of different formats never compare equal, so the grab is converted to the format of
    // the expected image first.
    EXPECT_TRUE(on.label->grab().toImage().convertToFormat(QImage::Format_RGB32) == expected);
}

TEST(AutoSizeLabel, DescriptionWithoutCaptionStartsAtTheTop) {
    TLabelOnForm on("");
    on.label->SetDescription("Text");
    Settle(on.form.get());
    // Neither a title line nor the gap of 3 pixels is reserved when the caption is empty.
    EXPECT_EQ(on.label->height(), 2 * 5 + TextHeight());
}

TEST(AutoSizeLabel, ImageTallerThanTheTextSetsTheHeightAndMovesTheText) {
    TImageList images(40, 40);
    QImage red(40, 40, QImage::Format_ARGB32);
    red.fill(Qt::red);
    images.Add(red);
    TLabelOnForm on("x");
    on.label->SetImages(&images);
    on.label->SetImageIndex(0);
    Settle(on.form.get());
    EXPECT_EQ(on.label->height(), 2 * 5 + 40);
    // Border, image and another 5 pixels of distance come before the text: 5 + 40 + 5 = 50.
    EXPECT_EQ(on.label->CalcContentRect().left(), 5 + 5 + 40);
    EXPECT_EQ(on.label->grab().toImage().pixelColor(5 + 20, 5 + 20), QColor(Qt::red));
    on.label->SetImages(nullptr);
}

TEST(AutoSizeLabel, ClientAlignmentBecomesTopAndSideAlignmentKeepsTheGivenHeight) {
    TLabelOnForm on("Hallo");
    on.label->SetAlign(TAlign::alClient);
    EXPECT_EQ(on.label->Align(), TAlign::alTop);

    QWidget plain;
    auto* side = new TAutoSizeLabel(&plain);
    side->SetAlign(TAlign::alLeft);
    side->setGeometry(0, 0, 100, 33);
    side->SetCaption("Hallo Welt, ein längerer Text");
    // Read without settling: setting the caption must not change the height of a side-aligned
    // label even for a moment.
    EXPECT_EQ(side->height(), 33);
}

TEST(AutoSizeLabel, WithoutAutoHeightTheHeightStaysUntilSwitchedOnAgain) {
    QWidget plain;
    auto* label = new TAutoSizeLabel(&plain);
    label->setFont(FixedTestFont());
    // Switched off before the geometry is set, so that the 99 pixels are not replaced by a
    // computed height.
    label->SetAutoHeight(false);
    label->setGeometry(0, 0, 200, 99);
    label->SetCaption("Hallo");
    EXPECT_EQ(label->height(), 99);
    label->SetAutoHeight(true);
    // Switching it on again recomputes the height within the call, with no Settle in between.
    EXPECT_EQ(label->height(), 2 * 5 + TextHeight());
}

TEST(AutoSizeLabel, NarrowerContainerWrapsIntoMoreLines) {
    TLabelOnForm on(kMainWindowCaption, 600);
    const int wide = on.label->height();
    on.form->resize(300, 400);
    Settle(on.form.get());
    EXPECT_EQ(on.label->height(), 2 * 5 + MeasuredHeight(kMainWindowCaption, FixedTestFont(), 290));
    EXPECT_GT(on.label->height(), wide);
}

TEST(AutoSizeLabel, ClassPercentChangeRelaysOutEveryLabelEvenWhenOneFails) {
    ASSERT_NE(AutoSizeLabelScaler(), nullptr);
    EXPECT_EQ(ScaleClasses()->Value(&TAutoSizeLabel::staticMetaObject), AutoSizeLabelScaler());
    EXPECT_EQ(AutoSizeLabelScaler()->GetRegistryValueName(), "{DD5602F9-0055-4247-8C0A-E92D0EB1A487}");

    TLabelOnForm failing("Eins"), second("Zwei");
    int calls = 0;
    // Counts first and then throws. The exception must not leave SetScalePercent, or the test
    // would end there and the second label would go unchecked.
    failing.label->OnResize = [&](QObject*) {
        ++calls;
        throw std::runtime_error("handler failed");
    };
    AutoSizeLabelScaler()->SetScalePercent(200);
    EXPECT_EQ(calls, 1);
    // At 200 percent the border doubles from 5 to 10 and the font from 12 to 24 pixels, also for
    // the label whose handler threw.
    EXPECT_EQ(failing.label->height(), 2 * 10 + TextHeight(FixedTestFont(24)));
    EXPECT_EQ(second.label->height(), 2 * 10 + TextHeight(FixedTestFont(24)));
    // Removed before the scale goes back to 100, as the resize would call it and throw again.
    failing.label->OnResize = nullptr;
    AutoSizeLabelScaler()->SetScalePercent(100);
    EXPECT_EQ(second.label->height(), 2 * 5 + TextHeight());
}

TEST(AutoSizeLabel, BackgroundHandlerCanReplaceTheFill) {
    TLabelOnForm on("Hallo");
    on.label->SetOnDrawBackground([](QObject*, QPainter& canvas, bool& defaultDraw) {
        canvas.fillRect(QRect(0, 0, 1000, 1000), Qt::green);
        defaultDraw = false;
    });
    // Pixel (1, 1) lies within the border, where no text can cover the background.
    EXPECT_EQ(on.label->grab().toImage().pixelColor(1, 1), QColor(Qt::green));
    on.label->SetOnDrawBackground(nullptr);
    EXPECT_EQ(on.label->grab().toImage().pixelColor(1, 1), ToQColor(clBtnFace));
}

// What a background handler leaves to the label: DefaultDraw = false suppresses only the label's
// own fill with the canvas brush. Under it lies the panel's own painting: the parent's background,
// or with ParentBackground off the label's colour. No pixel is left as it was before the paint.
TEST(AutoSizeLabel, BackgroundHandlerSuppressesOnlyTheLabelsOwnFill) {
    const QColor parentColour(0, 160, 0);
    const QColor ownColour(0, 0, 200);
    const struct {
        const char* name;
        bool parentBackground;
        std::function<void(QPainter&, bool&)> handler;
        QColor topLeft;     // inside the quarter a handler may paint
        QColor bottomRight; // elsewhere
    } cases[] = {
        {"nothing painted, parent's background", true, [](QPainter&, bool& d) { d = false; }, parentColour,
         parentColour},
        {"nothing painted, own colour", false, [](QPainter&, bool& d) { d = false; }, ownColour, ownColour},
        {"a quarter painted", true,
         [](QPainter& canvas, bool& d) {
             // Covers the label's pixel (1, 1) but not (38, 28), the two points sampled below.
             canvas.fillRect(QRect(0, 0, 10, 5), Qt::yellow);
             d = false;
         },
         QColor(Qt::yellow), parentColour},
        {"another brush for the label's fill", true,
         [](QPainter& canvas, bool&) { canvas.setBrush(QColor(Qt::red)); }, QColor(Qt::red), QColor(Qt::red)},
        {"no handler", true, nullptr, ownColour, ownColour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.resize(100, 60);
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, parentColour);
        parent.setPalette(palette);
        parent.setAutoFillBackground(true);
        auto* label = new TAutoSizeLabel(&parent);
        label->setGeometry(20, 10, 40, 30);
        // An empty label with automatic height shrinks to nothing; this keeps the 30 pixels that
        // the samples need.
        label->SetAutoHeight(false);
        label->SetColor(FromQColor(ownColour));
        label->SetParentBackground(c.parentBackground);
        // The case without a handler holds an empty std::function, and calling that through the
        // wrapper would throw.
        if (c.handler)
            label->SetOnDrawBackground(
                [&c](QObject*, QPainter& canvas, bool& defaultDraw) { c.handler(canvas, defaultDraw); });
        QImage image(parent.size(), QImage::Format_RGB32);
        // No case expects magenta, so a pixel that nobody painted shows up as a failure.
        image.fill(Qt::magenta); // stale pixels
        parent.render(&image);
        // The label sits at (20, 10), so this is its own pixel (1, 1), and (58, 38) is its (38,
        // 28).
        EXPECT_EQ(image.pixelColor(21, 11), c.topLeft);
        EXPECT_EQ(image.pixelColor(58, 38), c.bottomRight);
        EXPECT_EQ(image.pixelColor(5, 5), parentColour);
    }
}

// On the screen: a label painted once, then given a handler that paints nothing, shows what lies
// under it, not the fill of the earlier paint.
TEST(AutoSizeLabel, RepaintWithAHandlerThatPaintsNothingLeavesNoStalePixels) {
    QWidget parent;
    parent.resize(100, 60);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(0, 160, 0));
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    auto* label = new TAutoSizeLabel(&parent);
    label->setGeometry(20, 10, 40, 30);
    label->SetAutoHeight(false);
    label->SetColor(clRed);
    Settle(&parent);
    auto onScreen = [&] {
        // repaint paints at once instead of waiting for the event loop, so the grab sees the
        // finished picture.
        parent.repaint();
        return parent.screen()->grabWindow(parent.winId()).toImage().pixelColor(30, 20);
    };
    // An assertion, because the second check proves nothing unless the red fill was on the screen
    // before.
    ASSERT_EQ(onScreen(), QColor(Qt::red));
    label->SetOnDrawBackground([](QObject*, QPainter&, bool& defaultDraw) { defaultDraw = false; });
    EXPECT_EQ(onScreen(), QColor(0, 160, 0));
}

TEST(AutoSizeLabel, MainWindowNestStacksLabelButtonBandAndEdit) {
    TAlignPanel form;
    form.resize(624, 10);
    Tov_Band* outer = Tov_Band::Create<Tov_Band>(&form);
    outer->SetAutoSize(true);
    SetWidgetAlign(outer, TAlign::alTop);
    // Gets no explicit alignment, yet is expected to stack at the top across the full width like
    // its aligned siblings.
    auto* label = new TAutoSizeLabel(outer);
    label->setFont(Bold());
    label->SetCaption(kMainWindowCaption);
    Tov_Band* buttonRow = Tov_Band::Create<Tov_Band>(outer);
    buttonRow->SetAutoSize(true);
    buttonRow->SetBorderWidth(6);
    SetWidgetAlign(buttonRow, TAlign::alTop);
    Tov_Band* buttonBand = Tov_Band::Create<Tov_Band>(buttonRow);
    buttonBand->SetAutoSize(true);
    buttonBand->SetBorderWidth(5);
    buttonBand->move(8, 6);
    (new QPushButton(buttonBand))->setGeometry(5, 5, 215, 41);
    auto* edit = new QLineEdit(outer);
    edit->resize(624, 38);
    SetWidgetAlign(edit, TAlign::alTop);
    Settle(&form);

    const int labelHeight = 2 * 5 + MeasuredHeight(kMainWindowCaption, Bold(), 614);
    EXPECT_EQ(label->geometry(), QRect(0, 0, 624, labelHeight));
    // Sizes grow from the inside out: the button of 215 x 41 plus a border of 5 gives 225 x 51,
    // and the row's border of 6 makes 51 + 12 = 63.
    EXPECT_EQ(buttonBand->size(), QSize(225, 51));
    EXPECT_EQ(buttonRow->geometry(), QRect(0, labelHeight, 624, 63));
    EXPECT_EQ(edit->geometry(), QRect(0, labelHeight + 63, 624, 38));
    EXPECT_EQ(outer->height(), labelHeight + 63 + 38);
}

} // namespace
} // namespace orma
