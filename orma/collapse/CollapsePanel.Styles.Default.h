#pragma once
// The standard look of the collapse panels: a glossy gradient header with a bold caption, a frame
// along the left, bottom and right of the client area that fades with the expand progress, a soft
// drop shadow along the right and bottom, and the base colour everywhere else.
#include "orma/collapse/CollapsePanel.h"
#include "orma/graphics/XGraphic.h"

#include <QFont>
#include <QImage>
#include <memory>

namespace orma {

// The standard style, registered as "Standard".
class TCollapsStyleStandard : public TCollapsStyle {
public:
    static const TCollapsStyleClass Class;

    // Colours from the system's active-caption and button-face colours, sizes through PanelScaler.
    TCollapsStyleStandard();
    ~TCollapsStyleStandard() override;

    [[nodiscard]] const TCollapsStyleClass* ClassType() const override { return &Class; }
    [[nodiscard]] QRect GetClientRect(const TCollapsePanel* collapsePanel) const override;
    void Paint(TCollapsePanel* collapsePanel) override;
    [[nodiscard]] int GetCollapsePanelHeaderHeight(const TCollapsePanel* collapsePanel) const override;
    [[nodiscard]] int GetCollapsePanelBottomSpace(const TCollapsePanel* collapsePanel) const override;
    [[nodiscard]] QRect GetCollapsePanelHeaderRect(const TCollapsePanel* collapsePanel) const override;

    // A font size scaled like the panel's other sizes (virtual scaling) or by the own percent only.
    [[nodiscard]] static int ScaleFontSize(int value);

    [[nodiscard]] const QString& FontName() const { return fFontName; }
    void SetFontName(const QString& value) { fFontName = value; }
    // The caption's size in points as drawn: the class percent is in it already (ScaleFontSize).
    [[nodiscard]] int FontSize() const { return fFontSize; }
    void SetFontSize(int value) { fFontSize = value; }
    [[nodiscard]] TColor FrameColorTop() const { return fFrameColorTop; }
    void SetFrameColorTop(TColor value) { fFrameColorTop = value; }
    [[nodiscard]] TColor BaseColor() const { return fBaseColor; }
    void SetBaseColor(TColor value) { fBaseColor = value; }
    [[nodiscard]] TColor FontShadowColor() const { return fFontShadowColor; }
    void SetFontShadowColor(TColor value) { fFontShadowColor = value; }
    [[nodiscard]] TColor FontColor() const { return fFontColor; }
    void SetFontColor(TColor value) { fFontColor = value; }
    [[nodiscard]] const QMargins& InnerBevel() const { return fInnerBevel; }
    void SetInnerBevel(const QMargins& value) { fInnerBevel = value; }
    [[nodiscard]] const QMargins& OuterBevel() const { return fOuterBevel; }
    void SetOuterBevel(const QMargins& value) { fOuterBevel = value; }
    [[nodiscard]] uint8_t FrameWidth() const { return fFrameWidth; }
    void SetFrameWidth(uint8_t value) { fFrameWidth = value; }
    [[nodiscard]] TColor FrameColor() const { return fFrameColor; }
    void SetFrameColor(TColor value) { fFrameColor = value; }
    [[nodiscard]] int ShadowWidth() const { return fShadowWidth; }
    void SetShadowWidth(int value) { fShadowWidth = value; }
    [[nodiscard]] TColor ShadowColor() const { return fShadowColor; }
    void SetShadowColor(TColor value) { fShadowColor = value; }
    [[nodiscard]] uint8_t ShadowGlobalAlpha() const { return fShadowGlobalAlpha; }
    [[nodiscard]] bool ShadowCosinusFull() const { return fShadowCosinusFull; }
    // The shadow painter, made with its own defaults on first use.
    [[nodiscard]] TDropShadow& Shadow();

    // Themed text with a light glow of glowSize pixels behind it, at the start of the canvas's layout
    // direction (the right for right to left); ampersand prefixes are interpreted.
    static void DrawGlowText(QPainter& canvas, const QRect& rect, const QString& text, TColor color,
                             int glowSize);

private:
    // The header of logical size, made at device size for a device of the given pixel ratio.
    [[nodiscard]] QImage HeaderBitmap(const TCollapsePanel& panel, const QSize& logical, const QSize& device,
                                      qreal ratio) const;
    // The caption's font: the panel's own where it has one, else the style's face and size, bold.
    [[nodiscard]] QFont CaptionFont(const TCollapsePanel& panel) const;
    // The caption's colour: the panel's own text colour where it has one, else FontColor.
    [[nodiscard]] TColor CaptionColor(const TCollapsePanel& panel) const;
    void DrawCaption(QImage& bitmap, const QSize& logical, const TCollapsePanel& panel) const;
    // The frame band around fr, open at the top; an empty region when there is no frame to draw.
    [[nodiscard]] QRegion FrameRegion(const TCollapsePanel& panel, const QRect& fr) const;

    std::unique_ptr<TDropShadow> fShadow;
    QString fFontName;
    int fFontSize = 0;
};

// The holder's initial style: the standard look under a class of its own, registered under no name.
class TCollapsStyleInvert : public TCollapsStyleStandard {
public:
    static const TCollapsStyleClass Class;
    [[nodiscard]] const TCollapsStyleClass* ClassType() const override { return &Class; }
};

} // namespace orma
