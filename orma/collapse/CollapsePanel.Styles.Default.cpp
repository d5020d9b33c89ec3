#include "orma/collapse/CollapsePanel.Styles.Default.h"

#include "orma/env/xProcs.h"
#include "orma/graphics/XGraphic.Bitmap.h"
#include "orma/platform/DevicePixels.h"
#include "orma/platform/Rounding.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

namespace orma {
namespace {

constexpr int kCaptionSideMargin = 5; // pixels, not scaled
constexpr int kGlowExpanded = 2;
constexpr int kGlowCollapsed = 1;
// The themed text: at the top of its line's start (the left, or the right in a right-to-left
// canvas), ampersand prefixes interpreted (a doubled ampersand shows as one).
int GlowTextFlags(const QPainter& canvas) {
    const int start =
        canvas.layoutDirection() == Qt::RightToLeft ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft;
    return start | Qt::AlignTop | Qt::TextShowMnemonic;
}

// Rectangles are handled as left, top and exclusive right, bottom edges.
QRect EdgeRect(int left, int top, int right, int bottom) {
    return {left, top, right - left, bottom - top};
}

int RightEdge(const QRect& r) {
    return r.left() + r.width();
}

int BottomEdge(const QRect& r) {
    return r.top() + r.height();
}

int S(int value) {
    return PanelScaler()->ScaleValue(value);
}

std::unique_ptr<TCollapsStyle> CreateStandard() {
    return std::make_unique<TCollapsStyleStandard>();
}

std::unique_ptr<TCollapsStyle> CreateInvert() {
    return std::make_unique<TCollapsStyleInvert>();
}

// The light halo of the themed text: the text's coverage widened by the glow size and blurred.
QImage GlowMask(const QImage& coverage, int glowSize) {
    QImage mask(coverage.size(), QImage::Format_BGR888);
    mask.fill(Qt::black);
    const int w = coverage.width(), h = coverage.height();
    for (int y = 0; y < h; ++y) {
        uint8_t* out = mask.scanLine(y);
        for (int x = 0; x < w; ++x) {
            int widest = 0;
            for (int dy = -glowSize; dy <= glowSize && widest < 255; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= h)
                    continue;
                const QRgb* row = reinterpret_cast<const QRgb*>(coverage.constScanLine(yy));
                for (int dx = -glowSize; dx <= glowSize; ++dx)
                    if (const int xx = x + dx; xx >= 0 && xx < w)
                        widest = std::max(widest, qAlpha(row[xx]));
            }
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = static_cast<uint8_t>(widest);
        }
    }
    BlurBitmap(mask, static_cast<float>(glowSize));
    return mask;
}

// A font set on the panel itself, by setFont or by a style sheet (which makes it differ from the
// parent's font that the panel would otherwise inherit).
bool HasOwnFont(const QWidget& panel) {
    const QWidget* parent = panel.parentWidget();
    return panel.testAttribute(Qt::WA_SetFont) || (parent && panel.font() != parent->font());
}

} // namespace

const TCollapsStyleClass TCollapsStyleStandard::Class{"TCollapsStyleStandard", &CreateStandard};
const TCollapsStyleClass TCollapsStyleInvert::Class{"TCollapsStyleInvert", &CreateInvert};

TCollapsStyleStandard::TCollapsStyleStandard()
    : fFontName(SystemMenuFontName()), fFontSize(ScaleFontSize(9)) {
    fOuterBevel = QMargins(S(6), S(3), 0, S(-2));
    fInnerBevel = QMargins(0, 0, 0, 0);
    fFrameWidth = static_cast<uint8_t>(S(3));
    fFontColor = clWhite;
    // Resolved as each panel paints, through the panel's palette: a dark palette, setPalette or a style
    // sheet's background shows, and a plain light palette paints as the button face always did.
    fBaseColor = clBtnFace;
    fFrameColor = DarkenColor(clActiveCaption, 0.33);
    fFrameColorTop = BlendColors(clActiveCaption, clWhite, 0.4);
    fHeaderHeight = S(20);
    fHeaderHeightExpandOffset = 0;
    fShadowWidth = S(9);
    fShadowColor = clBlack;
    fShadowGlobalAlpha = 96;
    fShadowCosinusFull = false;
}

TCollapsStyleStandard::~TCollapsStyleStandard() {
    std::unique_ptr<TDropShadow> shadow = std::move(fShadow);
}

int TCollapsStyleStandard::ScaleFontSize(int value) {
    return MainScaler()->IsVirtual() ? PanelScaler()->ScaleValue(value)
                                     : PanelScaler()->ScaleValueNative(value);
}

TDropShadow& TCollapsStyleStandard::Shadow() {
    if (!fShadow)
        fShadow = std::make_unique<TDropShadow>();
    return *fShadow;
}

// ---- geometry

int TCollapsStyleStandard::GetCollapsePanelHeaderHeight(const TCollapsePanel* collapsePanel) const {
    if (fHeaderHeightExpandOffset == 0)
        return fHeaderHeight;
    return fHeaderHeight +
           static_cast<int>(RoundHalfEven(static_cast<long double>(collapsePanel->ExpandSingle()) *
                                          fHeaderHeightExpandOffset));
}

int TCollapsStyleStandard::GetCollapsePanelBottomSpace(const TCollapsePanel* collapsePanel) const {
    if (collapsePanel->AsPanel())
        return fOuterBevel.bottom();
    return fInnerBevel.bottom() + fFrameWidth + fShadowWidth + fOuterBevel.bottom();
}

QRect TCollapsStyleStandard::GetCollapsePanelHeaderRect(const TCollapsePanel* collapsePanel) const {
    const int top = fOuterBevel.top();
    return EdgeRect(fOuterBevel.left(), top, collapsePanel->width() - fShadowWidth - fOuterBevel.right(),
                    top + GetCollapsePanelHeaderHeight(collapsePanel));
}

QRect TCollapsStyleStandard::GetClientRect(const TCollapsePanel* collapsePanel) const {
    const int hh = GetCollapsePanelHeaderHeight(collapsePanel);
    const int left = fInnerBevel.left() + fOuterBevel.left() + fFrameWidth;
    const int top = hh + fInnerBevel.top() + fOuterBevel.top();
    const int width = collapsePanel->width() - fInnerBevel.left() - fInnerBevel.right() - fOuterBevel.left() -
                      fOuterBevel.right() - 2 * fFrameWidth - fShadowWidth;
    const int height = collapsePanel->height() - fInnerBevel.top() - fOuterBevel.top() - hh -
                       GetCollapsePanelBottomSpace(collapsePanel);
    return {left, top, width, height};
}

// ---- painting

void TCollapsStyleStandard::Paint(TCollapsePanel* collapsePanel) {
    TCollapsePanel& panel = *collapsePanel;
    QPainter& canvas = *panel.Canvas();
    const TColor baseColor = ColorToRGB(fBaseColor, panel.palette());
    const QColor base = ToQColor(baseColor);
    panel.SetColor(baseColor);
    canvas.setBrush(base);
    if (panel.AsPanel()) {
        canvas.fillRect(panel.FullRect(), base);
        return;
    }
    QRegion rest(canvas.hasClipping() ? canvas.clipBoundingRect().toAlignedRect() : panel.FullRect());

    const QRect hr = GetCollapsePanelHeaderRect(&panel);
    if (const QRect device = DeviceRect(canvas, hr); hr.width() > 0 && hr.height() > 0 && !device.isEmpty())
        DrawAtDevicePixels(canvas, device.topLeft(),
                           HeaderBitmap(panel, hr.size(), device.size(), DevicePixelRatio(canvas)));
    rest -= hr;

    const QRect client = GetClientRect(&panel);
    const QRect fr =
        EdgeRect(client.left() - fInnerBevel.left(), client.top() - fInnerBevel.top(),
                 RightEdge(client) + fInnerBevel.right(), BottomEdge(client) + fInnerBevel.bottom());
    const QRegion frame = FrameRegion(panel, fr);
    if (!frame.isEmpty()) {
        const QColor faded = ToQColor(BlendColors(fFrameColor, baseColor, panel.ExpandSingle()));
        for (const QRect& r : frame)
            canvas.fillRect(r, faded);
        rest -= frame;
    }

    if (fShadowWidth > 0) {
        TDropShadow& shadow = Shadow();
        shadow.SetRadius(fShadowWidth);
        shadow.SetCosinusFull(fShadowCosinusFull);
        shadow.SetGlobalAlpha(fShadowGlobalAlpha);
        shadow.SetColor(fShadowColor);
        const QRect sr = EdgeRect(fOuterBevel.left() + fShadowWidth, fOuterBevel.top() + fShadowWidth,
                                  RightEdge(fr) + fShadowWidth, BottomEdge(fr) + fFrameWidth);
        shadow.DropShadow(canvas, sr, true, baseColor, &rest);
    }

    for (const QRect& r : rest)
        canvas.fillRect(r, base);
}

QRegion TCollapsStyleStandard::FrameRegion(const TCollapsePanel& panel, const QRect& fr) const {
    const int fw = fFrameWidth;
    if ((panel.Collapse() && !panel.Sizeing()) || fw <= 0 || fr.height() <= fw)
        return {};
    const int l = fr.left(), t = fr.top(), r = RightEdge(fr), b = BottomEdge(fr);
    const QPolygon band({{l - fw, t},
                         {l, t},
                         {l, b},
                         {r, b},
                         {r, t},
                         {r + fw, t},
                         {r + fw, b + fw},
                         {l - fw, b + fw},
                         {l - fw, t}});
    return QRegion(band, Qt::OddEvenFill);
}

QImage TCollapsStyleStandard::HeaderBitmap(const TCollapsePanel& panel, const QSize& logical,
                                           const QSize& device, qreal ratio) const {
    // Made at the device pixels the header covers, so that the gradient has a row per device pixel
    // and the caption is as crisp as the text of the child controls.
    QImage bitmap(device, QImage::Format_BGR888);
    {
        QPainter painter(&bitmap);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(fFrameColor));
        DrawGlossGradient(painter, bitmap.rect(), fFrameColorTop, 1.0f);
    }
    bitmap.setDevicePixelRatio(ratio);
    if (panel.Caption().isEmpty())
        return bitmap;
    DrawCaption(bitmap, logical, panel);
    if (!panel.isRightToLeft())
        return bitmap;
    // A right-to-left panel paints as a left-to-right one and is shown mirrored (the panel's paintEvent):
    // the caption, drawn as it must read, is mirrored here once so that it reads right in the end. The
    // gradient runs from top to bottom and stays as it is.
    QImage mirrored = bitmap.mirrored(true, false);
    mirrored.setDevicePixelRatio(ratio);
    return mirrored;
}

QFont TCollapsStyleStandard::CaptionFont(const TCollapsePanel& panel) const {
    QFont font = panel.font();
    if (HasOwnFont(panel))
        return font; // set on the panel, by code or by a style sheet
    font.setFamily(fFontName);
    font.setBold(true);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    // FontSize holds the class percent already (ScaleFontSize at creation): not scaled again.
    font.setPointSize(std::max(1, fFontSize));
    return font;
}

TColor TCollapsStyleStandard::CaptionColor(const TCollapsePanel& panel) const {
    // A text colour of the panel's own (a style sheet's color, setPalette) rather than the style's.
    const QColor own = panel.palette().color(QPalette::WindowText);
    const QWidget* parent = panel.parentWidget();
    const QColor inherited =
        (parent ? parent->palette() : QGuiApplication::palette()).color(QPalette::WindowText);
    return own != inherited ? FromQColor(own) : ColorToRGB(fFontColor);
}

void TCollapsStyleStandard::DrawCaption(QImage& bitmap, const QSize& logical,
                                        const TCollapsePanel& panel) const {
    const QFont font = CaptionFont(panel);
    const QFontMetrics metrics(font, &bitmap); // of the device the caption is drawn on
    const QString text = panel.CaptionDoubleAmpersand();
    const int inset = (logical.height() - metrics.height()) / 2; // truncates toward zero
    QRect tr =
        EdgeRect(kCaptionSideMargin, inset, logical.width() - kCaptionSideMargin, logical.height() - inset);

    QPainter painter(&bitmap);
    painter.setFont(font);
    painter.setLayoutDirection(panel.layoutDirection());
    if (fFontShadowColor != clNone) {
        // The shadow of what the caption shows: a doubled ampersand as one, as the themed text
        // draws it, so that no character of the shadow stands out past the caption.
        painter.setPen(ToQColor(fFontShadowColor));
        painter.drawText(tr.translated(1, 1), GlowTextFlags(painter), text);
    }
    tr.setBottom(GetCollapsePanelHeaderHeight(&panel) - 1);
    const int glow = panel.Expand() ? kGlowExpanded : kGlowCollapsed;
    DrawGlowText(painter, tr, text, CaptionColor(panel), glow);
}

void TCollapsStyleStandard::DrawGlowText(QPainter& canvas, const QRect& rect, const QString& text,
                                         TColor color, int glowSize) {
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // The text's coverage, with room around it for the halo, at the canvas's device pixels.
    const qreal ratio = DevicePixelRatio(canvas);
    const QRect area = rect.adjusted(-glowSize, -glowSize, glowSize, glowSize);
    QImage coverage(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    coverage.setDevicePixelRatio(ratio);
    coverage.fill(Qt::transparent);
    {
        QPainter p(&coverage);
        p.setFont(canvas.font());
        p.setLayoutDirection(canvas.layoutDirection());
        p.setPen(Qt::white);
        p.drawText(rect.translated(-area.topLeft()), GlowTextFlags(canvas), text);
    }
    const QImage mask = GlowMask(coverage, static_cast<int>(RoundHalfEven(glowSize * ratio)));
    QImage halo(coverage.size(), QImage::Format_ARGB32);
    halo.setDevicePixelRatio(ratio);
    for (int y = 0; y < halo.height(); ++y) {
        const uint8_t* m = mask.constScanLine(y);
        QRgb* out = reinterpret_cast<QRgb*>(halo.scanLine(y));
        for (int x = 0; x < halo.width(); ++x)
            out[x] = qRgba(255, 255, 255, m[3 * x] / 2); // a soft halo: half opaque at most
    }
    canvas.save();
    canvas.drawImage(area.topLeft(), halo);
    canvas.setPen(ToQColor(color));
    canvas.drawText(rect, GlowTextFlags(canvas), text);
    canvas.restore();
}

} // namespace orma
