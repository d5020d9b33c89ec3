// The holder and style registry, and the standard style's geometry checked in rendered pixels.
#include "orma/collapse/CollapsePanel.Styles.Default.h"
#include "orma/collapse/CollapsePanel.h"
#include "orma/graphics/XGraphic.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace orma {
namespace {

// ---- holder and registry (the start-up state first: these run in the order written)

TEST(CollapseHolder, StartUpState) {
    ASSERT_NE(CollapseHolder(), nullptr);
    EXPECT_EQ(CollapseHolder()->CollapsStyle(), QString());
    EXPECT_EQ(CollapseHolder()->CollapsStyleObj()->ClassType(), &TCollapsStyleInvert::Class);
    const std::vector<TCollapsStyleEntry> styles = CollapseHolder()->RegisteredStyles();
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0].name, QStringLiteral("Standard"));
    EXPECT_EQ(styles[0].styleClass, &TCollapsStyleStandard::Class);
    EXPECT_TRUE(CollapseAnimationEnabled);
    EXPECT_TRUE(CollapseAnimationAllowed);
    EXPECT_EQ(PanelScaler(), CollapsePanelScaler());
    EXPECT_EQ(ScaleClasses()->Value(&TCollapsePanel::staticMetaObject), CollapsePanelScaler());
    EXPECT_EQ(CollapsePanelScaler()->GetRegistryValueName(),
              QStringLiteral("{5DBF3177-2536-4093-BDDF-CAB96415D72E}"));
}

class HolderTest : public ::testing::Test {
protected:
    void TearDown() override {
        CollapseHolder()->SetCollapsStyleObj(std::make_unique<TCollapsStyleInvert>());
    }
};

TEST_F(HolderTest, ChoosingStandardInAnyCaseRestylesEveryPanel) {
    QWidget form;
    auto* panel = new TCollapsePanel(&form);
    auto* child = new QWidget(panel);
    child->setGeometry(10, 40, 20, 20);
    form.show();
    panel->SetHeight(300); // out of place until the next re-expansion
    for (const QString& name : {QStringLiteral("standard"), QStringLiteral("STANDARD")}) {
        TCollapsStyle* old = CollapseHolder()->CollapsStyleObj();
        panel->SetHeight(300);
        CollapseHolder()->SetCollapsStyle(name);
        EXPECT_NE(CollapseHolder()->CollapsStyleObj(), old);
        EXPECT_EQ(CollapseHolder()->CollapsStyleObj()->ClassType(), &TCollapsStyleStandard::Class);
        EXPECT_EQ(CollapseHolder()->CollapsStyle(), QStringLiteral("Standard"));
        EXPECT_EQ(panel->Height(), panel->HeightExpanded());
    }
}

TEST_F(HolderTest, UnknownNameIsIgnoredAndCreateStyleObjectRaises) {
    TCollapsStyle* current = CollapseHolder()->CollapsStyleObj();
    CollapseHolder()->SetCollapsStyle(QStringLiteral("Kachel"));
    EXPECT_EQ(CollapseHolder()->CollapsStyleObj(), current);
    EXPECT_THROW((void)CollapsStyles()->CreateStyleObject(QStringLiteral("Kachel")), std::out_of_range);
}

TEST_F(HolderTest, InvalidateStyleMakesANewObjectOnlyForARegisteredStyle) {
    TCollapsStyle* invert = CollapseHolder()->CollapsStyleObj();
    CollapseHolder()->InvalidateStyle(); // not registered: nothing
    EXPECT_EQ(CollapseHolder()->CollapsStyleObj(), invert);
    CollapseHolder()->SetCollapsStyle(QStringLiteral("Standard"));
    TCollapsStyle* standard = CollapseHolder()->CollapsStyleObj();
    CollapseHolder()->InvalidateStyle();
    EXPECT_NE(CollapseHolder()->CollapsStyleObj(), standard);
    EXPECT_EQ(CollapseHolder()->CollapsStyle(), QStringLiteral("Standard"));
}

TEST_F(HolderTest, HandingTheCurrentObjectAgainKeepsIt) {
    TCollapsStyle* current = CollapseHolder()->CollapsStyleObj();
    CollapseHolder()->SetCollapsStyleObj(current);
    CollapseHolder()->SetCollapsStyleObj(static_cast<TCollapsStyle*>(nullptr));
    EXPECT_EQ(CollapseHolder()->CollapsStyleObj(), current);
    EXPECT_EQ(current->GetCollapsePanelHeaderHeight(nullptr), 20); // still usable
}

TEST_F(HolderTest, SkinNameIsStoredAndPanelsRepaint) {
    CollapseHolder()->SetSkinName(QStringLiteral("Blau"));
    EXPECT_EQ(CollapseHolder()->SkinName(), QStringLiteral("Blau"));
    EXPECT_FALSE(CollapseHolder()->SkinLoading());
    CollapseHolder()->SetSkinName(QString());
}

TEST_F(HolderTest, RegistrationKeepsTheFirstClassAndCanInsertFirst) {
    RegisterCollapsStyle(QStringLiteral("STANDARD"), &TCollapsStyleInvert::Class, false);
    std::vector<TCollapsStyleEntry> styles = CollapseHolder()->RegisteredStyles();
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0].styleClass, &TCollapsStyleStandard::Class);
    RegisterCollapsStyle(QStringLiteral("Umgekehrt"), &TCollapsStyleInvert::Class, true);
    styles = CollapseHolder()->RegisteredStyles();
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles[0].name, QStringLiteral("Umgekehrt"));
    // The initial object's class now has a name.
    EXPECT_EQ(CollapseHolder()->CollapsStyle(), QStringLiteral("Umgekehrt"));
}

TEST_F(HolderTest, LoopsSurviveHandlersThatDestroyPanels) {
    QWidget form;
    auto* first = new TCollapsePanel(&form);
    auto* second = new TCollapsePanel(&form);
    (void)new QWidget(first);
    (void)new QWidget(second);
    form.show();
    // Restyling resizes the first panel, whose handler destroys the second.
    struct TKiller : QObject {
        QWidget* victim;
        explicit TKiller(QWidget* v) : victim(v) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Resize && victim) {
                delete victim;
                victim = nullptr;
            }
            return false;
        }
    } killer(second);
    first->SetHeight(200);
    first->installEventFilter(&killer);
    CollapseHolder()->SetCollapsStyle(QStringLiteral("Standard"));
    EXPECT_EQ(killer.victim, nullptr);
    EXPECT_EQ(CollapseHolder()->IndexOf(first), CollapseHolder()->Count() - 1);
    first->removeEventFilter(&killer);
}

// ---- the standard style in pixels, at 100 %

class StandardStyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(PanelScaler()->EffectiveScalePercent(), 100);
        CollapseHolder()->SetCollapsStyle(QStringLiteral("Standard"));
        style = static_cast<TCollapsStyleStandard*>(CollapseHolder()->CollapsStyleObj());
        panel = new TCollapsePanel(&form);
        panel->SetCaption(QStringLiteral("Kopf"));
        auto* child = new QWidget(panel);
        child->setGeometry(20, 70, 20, 19); // bottom edge 89: the panel rests at 100
        panel->setGeometry(0, 0, 200, 100);
        form.resize(300, 300);
        form.show();
    }
    void TearDown() override {
        CollapseHolder()->SetCollapsStyleObj(std::make_unique<TCollapsStyleInvert>());
    }

    QImage Render() const {
        QImage image(panel->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        panel->render(&image);
        return image;
    }
    static TColor At(const QImage& image, int x, int y) { return FromQColor(QColor(image.pixel(x, y))); }
    TColor Base() const { return ColorToRGB(style->BaseColor()) & 0xFFFFFF; }
    TColor Frame() const { return ColorToRGB(style->FrameColor()) & 0xFFFFFF; }

    QWidget form;
    TCollapsePanel* panel = nullptr;
    TCollapsStyleStandard* style = nullptr;
};

TEST_F(StandardStyleTest, GeometryOfA200By100Panel) {
    ASSERT_EQ(panel->Height(), 100);
    EXPECT_EQ(style->GetCollapsePanelHeaderRect(panel), QRect(QPoint(6, 3), QPoint(190, 22)));
    EXPECT_EQ(style->GetClientRect(panel), QRect(QPoint(9, 23), QPoint(187, 89)));
    EXPECT_EQ(style->GetCollapsePanelBottomSpace(panel), 10);
    EXPECT_EQ(style->GetCollapsePanelCollapseHeight(panel), 30);
    EXPECT_EQ(panel->ClientRect(), QRect(QPoint(10, 24), QPoint(186, 88)));
    EXPECT_EQ(panel->HeightExpanded(), 100); // child bottom 89 + 11
}

TEST_F(StandardStyleTest, PixelsOfHeaderFrameClientAndShadow) {
    const QImage image = Render();
    // Nothing left unpainted.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_NE(image.pixel(x, y), QColor(Qt::magenta).rgb()) << x << "," << y;
    // Header band (6, 3)-(191, 23): its lower half is the flat frame colour.
    EXPECT_EQ(At(image, 6, 20), Frame());
    EXPECT_EQ(At(image, 190, 20), Frame());
    EXPECT_EQ(At(image, 5, 20), Base());
    EXPECT_EQ(At(image, 100, 2), Base());
    EXPECT_NE(At(image, 100, 4), Frame()); // the gloss at the top
    // Frame bands x 6..9 and 188..191 from y 23 down to 93, bottom band y 90..93.
    for (const int x : {6, 8, 188, 190}) {
        EXPECT_EQ(At(image, x, 23), Frame()) << x;
        EXPECT_EQ(At(image, x, 92), Frame()) << x;
    }
    EXPECT_EQ(At(image, 100, 90), Frame());
    EXPECT_EQ(At(image, 100, 92), Frame());
    EXPECT_EQ(At(image, 9, 50), Base());   // client starts
    EXPECT_EQ(At(image, 187, 50), Base()); // client ends
    EXPECT_EQ(At(image, 100, 89), Base());
    EXPECT_EQ(At(image, 191, 50), Base()); // between frame and shadow
    // Shadow rectangle (15, 12)-(197, 93): its right band from x 197, its bottom band from y 93.
    EXPECT_EQ(At(image, 196, 50), Base());
    EXPECT_LT(ColorBrightness(At(image, 197, 50)), ColorBrightness(Base()));
    EXPECT_LT(ColorBrightness(At(image, 100, 93)), ColorBrightness(Base()));
    EXPECT_EQ(At(image, 5, 95), Base());
}

TEST_F(StandardStyleTest, CaptionIsDrawnOnlyWhenNotEmpty) {
    auto headerDiffersFromGradient = [&] {
        const QImage image = Render();
        int differing = 0;
        for (int y = 14; y < 23; ++y) // the flat lower half of the gradient (rows 11 on)
            for (int x = 6; x < 191; ++x)
                differing += At(image, x, y) != Frame();
        return differing;
    };
    EXPECT_GT(headerDiffersFromGradient(), 0);
    panel->SetCaption(QString());
    EXPECT_EQ(headerDiffersFromGradient(), 0);
}

TEST_F(StandardStyleTest, FrameFadesWithTheProgressAndIsAbsentWhenCollapsedAtRest) {
    panel->SetExpandSteps(4);
    panel->SetCollapse(true);
    EXPECT_EQ(At(Render(), 7, 50), Frame()); // progress 1 before the first tick
    TriggerThread()->DoTriggers();
    ASSERT_TRUE(panel->Sizeing());
    const TColor faded = BlendColors(style->FrameColor(), style->BaseColor(), panel->ExpandSingle());
    const QImage image = Render();
    EXPECT_EQ(At(image, 7, panel->Height() - 9), faded & 0xFFFFFF);
    while (!TriggerThread()->Triggers().empty())
        TriggerThread()->DoTriggers();
    ASSERT_EQ(panel->Height(), 30);
    const QImage collapsed = Render();
    for (int y = 23; y < 30; ++y) // only the shadow's corner lies there
        EXPECT_NE(At(collapsed, 7, y), Frame()) << y;
}

TEST_F(StandardStyleTest, NoShadowWithShadowWidthZero) {
    style->SetShadowWidth(0);
    const QImage image = Render();
    const TColor base = Base();
    // Header to x 200, frame band to x 200: every other pixel is the base colour.
    const QRect header = style->GetCollapsePanelHeaderRect(panel);
    EXPECT_EQ(header.right(), 199);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const TColor c = At(image, x, y);
            if (!header.contains(x, y) && c != Frame()) {
                ASSERT_EQ(c, base) << x << "," << y;
            }
        }
}

TEST_F(StandardStyleTest, PaintingSetsThePanelColourWithoutAnotherPaint) {
    auto* fresh = new TCollapsePanel(&form);
    fresh->setGeometry(0, 110, 200, 60);
    int paints = 0;
    struct TCounter : QObject {
        int* count;
        explicit TCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            *count += e->type() == QEvent::Paint;
            return false;
        }
    } counter(&paints);
    fresh->installEventFilter(&counter);
    EXPECT_TRUE(fresh->ParentColor());
    fresh->show();
    for (int i = 0; i < 50 && paints == 0; ++i)
        QCoreApplication::processEvents();
    ASSERT_GE(paints, 1);
    EXPECT_FALSE(fresh->ParentColor());
    EXPECT_EQ(ColorToRGB(fresh->Color()) & 0xFFFFFF, Base());
    const int painted = paints;
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(paints, painted); // nothing scheduled by the colour change
    fresh->removeEventFilter(&counter);
}

// The pixels a change of the panel's look changes, as a bounding box.
QRect ChangedBox(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Where a logical pixel covers 2 device pixels, the header is made at device pixels: the caption's
// edges and the gradient's rows are not 2 x 2 blocks of one colour, as a stretched bitmap's would
// be. At 1.5 the header, frame, shadow and the rest meet without a gap.
TEST_F(StandardStyleTest, HeaderIsMadeAtDevicePixels) {
    for (const qreal ratio : {2.0, 1.5}) {
        SCOPED_TRACE(ratio);
        QImage image(panel->size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        panel->render(&image);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_NE(image.pixel(x, y), QColor(Qt::magenta).rgb()) << x << "," << y;
        if (ratio != 2)
            continue;
        const QRect header = style->GetCollapsePanelHeaderRect(panel);
        int mixedBlocks = 0;
        for (int y = 2 * header.top(); y < 2 * (header.bottom() + 1); y += 2)
            for (int x = 2 * header.left(); x < 2 * (header.right() + 1); x += 2) {
                const QRgb c = image.pixel(x, y);
                mixedBlocks += image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c ||
                               image.pixel(x + 1, y + 1) != c;
            }
        EXPECT_GT(mixedBlocks, 100);
    }
}

// At a class percent of 150 the caption's size holds the percent once (9 points become 14): the
// caption is as wide as its text in that size, and the text's height fits the 30-pixel header.
TEST_F(StandardStyleTest, CaptionAtClassPercent150IsScaledOnce) {
    const int percent = CollapsePanelScaler()->ScalePercent();
    CollapsePanelScaler()->SetScalePercent(150); // remakes the style at the new percent
    auto* scaled = static_cast<TCollapsStyleStandard*>(CollapseHolder()->CollapsStyleObj());
    const QString text = QStringLiteral("Kopfzeile");
    panel->setFixedSize(300, 150);
    panel->SetCaption(text);
    const QImage withCaption = Render();
    panel->SetCaption(QString());
    const QImage without = Render();
    const QRect header = scaled->GetCollapsePanelHeaderRect(panel);
    QFont font(scaled->FontName(), scaled->FontSize(), QFont::Bold);
    CollapsePanelScaler()->SetScalePercent(percent);
    style = static_cast<TCollapsStyleStandard*>(CollapseHolder()->CollapsStyleObj());
    EXPECT_EQ(header.height(), 30);
    EXPECT_EQ(font.pointSize(), 14);
    const QImage device = withCaption;
    const QFontMetrics metrics(font, &device);
    EXPECT_LE(metrics.height(), header.height());
    const QRect ink = ChangedBox(withCaption, without);
    // The ink is the glyphs with the glow (2 pixels) on both sides and the shadow (1 pixel).
    EXPECT_NEAR(ink.width(), metrics.boundingRect(text).width() + 2 * 2, 4);
}

// The caption's 1-pixel shadow is drawn from the text the caption shows, so with a doubled
// ampersand it ends where the caption ends instead of one ampersand further right.
TEST_F(StandardStyleTest, CaptionShadowEndsWithTheCaption) {
    for (const QString& text : {QStringLiteral("A & B"), QStringLiteral("A && B")}) {
        SCOPED_TRACE(text.toStdString());
        panel->SetCaption(QString());
        const QImage gradient = Render();
        panel->SetCaption(text);
        style->SetFontShadowColor(clNone);
        const QImage captionOnly = Render();
        style->SetFontShadowColor(clBlack);
        const QImage withShadow = Render();
        const QRect caption = ChangedBox(gradient, captionOnly);
        const QRect shadow = ChangedBox(captionOnly, withShadow);
        ASSERT_FALSE(shadow.isEmpty());
        EXPECT_LE(shadow.right(), caption.right() + 1);
    }
}

TEST_F(StandardStyleTest, AsPanelIsFilledWithTheBaseColour) {
    panel->SetAsPanel(true);
    EXPECT_EQ(style->GetCollapsePanelBottomSpace(panel), -2);
    const QImage image = Render();
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_EQ(At(image, x, y), Base()) << x << "," << y;
}

} // namespace
} // namespace orma
