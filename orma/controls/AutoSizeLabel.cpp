/*
 * Draws a title, a description and an image, and keeps the widget's height at what they need for
 * its current width. Changes of content, font or scale lead to AdjustHeight, which measures
 * through ContentRectFor and resizes the widget. Painting lays out the same pieces again in
 * DrawContent with the same scaled font, border and spaces, so measuring and drawing must be
 * changed together. Two process-wide objects, the list of live labels and their scaler, are
 * started on first use, and a new scale percent walks through that list so that the labels measure
 * themselves again.
 */
#include "orma/controls/AutoSizeLabel.h"

#include "orma/controls/ControlsAccessibility.h"
#include "orma/controls/ov_Band.h"
#include "orma/graphics/XGraphic.Bitmap.h"
#include "orma/graphics/XGraphic.h"
#include "orma/platform/ControlColor.h"
#include "orma/platform/ImageList.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <memory>

namespace orma {
namespace {

// Both objects are owned here and are null before InitializeAutoSizeLabel and again after
// FinalizeAutoSizeLabel, so code that reads them directly tests them first.
std::unique_ptr<TAutoSizeLabel::TAutoSizeLabels> gAutoSizeLabels;
std::unique_ptr<TAutoSizeLabel::TAutoSizeLabelScaler> gAutoSizeLabelScaler;

// Height of the start rectangle; the text layout does not clip at it.
constexpr int kLayoutHeight = 20000;
// Height an empty label keeps at design time, so that it can still be found and selected.
constexpr int kEmptyDesignHeight = 16;
const QColor kDesignOutline(0x80, 0x80, 0x80);

// Sets the height of a rectangle from its top to `bottom` (exclusive), the toolkit's way.
void SetBottom(QRect& r, int bottom) {
    // QRect::bottom() is the last row inside, one less than this bound: top 5 and bottom 25 give a
    // height of 20, covering rows 5 to 24.
    r.setHeight(bottom - r.top());
}

int Scaled(int value) {
    return LabelScaler()->ScaleValue(value);
}

void SetBold(QPainter& painter, bool bold) {
    QFont font = painter.font();
    font.setBold(bold);
    painter.setFont(font);
}

// A device with the widget's density, for measuring outside of painting.
QImage MeasuringDevice(const QWidget* widget) {
    // Converts dots per inch to the dots per metre that QImage expects: 96 dpi becomes 3780. One
    // pixel is enough, since the painter on this image only measures.
    constexpr double kInchesPerMeter = 39.37007874;
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(qRound(widget->logicalDpiX() * kInchesPerMeter));
    device.setDotsPerMeterY(qRound(widget->logicalDpiY() * kInchesPerMeter));
    return device;
}

} // namespace

TAutoSizeLabel::TAutoSizeLabels* AutoSizeLabels() {
    // Starts the module only while the list is missing. The result can still be null, which the
    // constructor tests for.
    if (!gAutoSizeLabels)
        StartModulesOnFirstUse(AutoSizeLabelModules());
    return gAutoSizeLabels.get();
}

TAutoSizeLabel::TAutoSizeLabelScaler* AutoSizeLabelScaler() {
    if (!gAutoSizeLabelScaler)
        StartModulesOnFirstUse(AutoSizeLabelModules());
    return gAutoSizeLabelScaler.get();
}

Tov_Scaler* LabelScaler() {
    if (Tov_Scaler* scaler = AutoSizeLabelScaler())
        return scaler;
    // Without a scaler of their own the labels follow the main one, so the measuring code can use
    // the result without choosing between them.
    return MainScaler();
}

void InitializeAutoSizeLabel() {
    gAutoSizeLabels = std::make_unique<TAutoSizeLabel::TAutoSizeLabels>();
    auto scaler = Tov_ScalerWork::Create<TAutoSizeLabel::TAutoSizeLabelScaler>(false);
    // The scale classes get a plain pointer while the global below keeps ownership, so the entry
    // has to be removed before the scaler is destroyed.
    ScaleClasses()->Add(&TAutoSizeLabel::staticMetaObject, scaler.get());
    gAutoSizeLabelScaler = std::move(scaler);
}

void FinalizeAutoSizeLabel() {
    // Emptying the global first means that nobody can reach the scaler through it while its entry
    // is removed and it is destroyed.
    std::unique_ptr<TAutoSizeLabel::TAutoSizeLabelScaler> scaler = std::move(gAutoSizeLabelScaler);
    if (scaler && ScaleClasses())
        ScaleClasses()->Remove(&TAutoSizeLabel::staticMetaObject);
    scaler.reset();
    // The global is null from here on, so labels that outlive the module skip their Remove call in
    // the destructor.
    std::unique_ptr<TAutoSizeLabel::TAutoSizeLabels> labels = std::move(gAutoSizeLabels);
}

std::vector<TModuleStep> AutoSizeLabelModules() {
    // The label's own step comes last because InitializeAutoSizeLabel already uses ScaleClasses().
    return JoinModules({GraphicsModules(),
                        ScaleModules(),
                        {{QStringLiteral("AutoSizeLabel"), InitializeAutoSizeLabel, FinalizeAutoSizeLabel}}});
}

// ---- TAutoSizeLabelScaler ----

void TAutoSizeLabel::TAutoSizeLabelScaler::SetScalePercent(int value) {
    // The new percent must be in place before the labels are notified, because they read it
    // through LabelScaler() while measuring.
    Tov_ScalerWork::SetScalePercent(value);
    if (!gAutoSizeLabels)
        return;
    // A copy: an event handler may create or destroy labels.
    const QList<TAutoSizeLabel*> labels = gAutoSizeLabels->Items();
    for (TAutoSizeLabel* label : labels) {
        try {
            label->ResizeNotification();
        } catch (...) {
            // One label's failure must not keep the others at the old scale.
        }
    }
}

QString TAutoSizeLabel::TAutoSizeLabelScaler::GetRegistryValueName() const {
    return QStringLiteral("{DD5602F9-0055-4247-8C0A-E92D0EB1A487}");
}

// ---- TAutoSizeLabel ----

TAutoSizeLabel::TAutoSizeLabel(QWidget* parent) : QWidget(parent) {
    InstallControlsAccessibility();
    // With the parent's background Qt paints the parent underneath first; otherwise paintEvent fills
    // every pixel itself and nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent, !fParentBackground);
    SetWidgetAlign(this, TAlign::alTop);
    // Through the accessor: the first label of an application brings the module up.
    if (TAutoSizeLabels* labels = AutoSizeLabels())
        labels->Add(this);
}

// Reads the global instead of calling AutoSizeLabels(), so that destroying a label after the
// module's end does not start the module again.
TAutoSizeLabel::~TAutoSizeLabel() {
    if (gAutoSizeLabels)
        gAutoSizeLabels->Remove(this);
}

void TAutoSizeLabel::SetCaption(const QString& value) {
    if (fCaption == value)
        return;
    // The label is laid out again before the notifications go out, so receivers of the signal
    // already see the new height. An equal value stops above, which also ends loops between
    // connected properties.
    fCaption = value;
    ContentChanged();
    NotifyAccessibleTextChanged(this, QAccessible::NameChanged);
    emit CaptionChanged(value);
}

void TAutoSizeLabel::SetDescription(const QString& value) {
    if (fDescription == value)
        return;
    fDescription = value;
    ContentChanged();
    NotifyAccessibleTextChanged(this, QAccessible::DescriptionChanged);
    emit DescriptionChanged(value);
}

void TAutoSizeLabel::SetDescriptionSpace(int value) {
    if (fDescriptionSpace == value)
        return;
    fDescriptionSpace = value;
    ContentChanged();
}

void TAutoSizeLabel::SetImages(TImageList* value) {
    // Only the pointer is compared: images changed inside the same list do not cause a new layout
    // here.
    if (fImages == value)
        return;
    fImages = value;
    ContentChanged();
}

void TAutoSizeLabel::SetImageIndex(int value) {
    if (fImageIndex == value)
        return;
    fImageIndex = value;
    ContentChanged();
}

void TAutoSizeLabel::SetImageSpace(int value) {
    if (fImageSpace == value)
        return;
    fImageSpace = value;
    ContentChanged();
}

void TAutoSizeLabel::SetAlignment(TAlignment value) {
    if (fAlignment == value)
        return;
    fAlignment = value;
    ContentChanged();
}

Qt::Alignment TAutoSizeLabel::alignment() const {
    return AlignmentToQt(fAlignment) | Qt::AlignTop;
}

void TAutoSizeLabel::setAlignment(Qt::Alignment value) {
    SetAlignment(AlignmentFromQt(value));
}

void TAutoSizeLabel::SetBorderWidth(int value) {
    if (fBorderWidth == value)
        return;
    fBorderWidth = value;
    ContentChanged();
}

void TAutoSizeLabel::SetAutoHeight(bool value) {
    if (fAutoHeight == value)
        return;
    fAutoHeight = value;
    // ManagesHeight depends on this flag, so layouts must ask again whether the height follows the
    // width. Switching it off leaves the label at its present height.
    updateGeometry();
    if (value)
        AdjustHeight(false);
}

TColor TAutoSizeLabel::Color() const {
    // The label's own colour is kept while the parent's is in use, and it also serves a label that
    // has no parent.
    return fParentColor && parentWidget() ? ParentControlColor(parentWidget()) : fColor;
}

void TAutoSizeLabel::SetColor(TColor value) {
    fParentColor = false;
    if (fColor == value)
        return;
    fColor = value;
    update();
}

void TAutoSizeLabel::SetParentColor(bool value) {
    if (fParentColor == value)
        return;
    fParentColor = value;
    update();
}

void TAutoSizeLabel::SetParentBackground(bool value) {
    if (fParentBackground == value)
        return;
    fParentBackground = value;
    // Keeps the attribute in step with the flag: Qt erases nothing for an opaque widget, and
    // paintEvent fills the whole rectangle up front only while the flag is off.
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    update();
}

void TAutoSizeLabel::SetDesignMode(bool value) {
    if (fDesignMode == value)
        return;
    fDesignMode = value;
    // The height can change as well as the outline, since an empty label is 16 high at design time
    // and 0 otherwise.
    ContentChanged();
}

void TAutoSizeLabel::SetAlign(TAlign value) {
    // A client-aligned label would have its height dictated by the space left over, so that
    // alignment is replaced by alTop.
    SetWidgetAlign(this, value == TAlign::alClient ? TAlign::alTop : value);
    AdjustHeight(true);
}

void TAutoSizeLabel::SetOnDrawBackground(TAutoSizeLabelDrawBackgroundEventEvent handler) {
    fOnDrawBackground = std::move(handler);
    update();
}

bool TAutoSizeLabel::HasCaption() const {
    // A caption of blanks counts as none: it takes no height, and the description is then placed
    // without the space that separates it from a title.
    return !TrimBlanks(fCaption).isEmpty();
}

bool TAutoSizeLabel::HasImage() const {
    return fImages && fImageIndex >= 0;
}

bool TAutoSizeLabel::ManagesHeight() const {
    const TAlign align = Align();
    // Aligned left, right or client, a label gets its height from its surroundings; resizing it
    // here would work against them.
    return fAutoHeight && align != TAlign::alLeft && align != TAlign::alRight && align != TAlign::alClient;
}

int TAutoSizeLabel::ScaledBorder() const {
    return Scaled(fBorderWidth);
}

QFont TAutoSizeLabel::ScaledFont() const {
    QFont result = font();
    // Qt reports -1 as the pixel size of a font that was set in points, which leads to the other
    // branch. There 9 points at 96 dpi become 12 pixels before scaling, and the lower bound of 1
    // keeps the size valid for Qt.
    if (result.pixelSize() > 0) {
        result.setPixelSize(LabelScaler()->ScaleValueNative(result.pixelSize()));
    } else {
        // A size in points: its character height on this screen, as the toolkit keeps font heights.
        const int pixels = qRound(result.pointSizeF() * logicalDpiY() / 72.0);
        result.setPixelSize(std::max(1, LabelScaler()->ScaleValueNative(pixels)));
    }
    return result;
}

// Works in left-to-right coordinates without the border and adds border and mirroring at the end.
// With a width of 200, a scaled border of 4, an image 16 wide and a scaled space of 6, the text
// runs from x 22 to 191, and from 26 to 195 after the shift. Right to left that becomes 4 to 173.
// The result spans the full text width and has the measured height.
QRect TAutoSizeLabel::ContentRectFor(int width) const {
    const int b = ScaledBorder();
    QRect r(0, 0, width - 2 * b, kLayoutHeight);
    // With nothing to show the height is 0, which HeightFor and paintEvent take as the sign of an
    // empty label.
    if (fCaption.isEmpty() && fDescription.isEmpty() && !HasImage()) {
        SetBottom(r, r.top());
        return r;
    }
    if (HasImage())
        r.setLeft(r.left() + Scaled(fImageSpace) + fImages->Width());

    QImage device = MeasuringDevice(this);
    QPainter painter(&device);
    painter.setFont(ScaledFont());
    painter.setLayoutDirection(layoutDirection());
    const QRect s = r;
    const bool hasCaption = HasCaption();
    int c = r.top();
    if (hasCaption) {
        if (!fDescription.isEmpty())
            SetBold(painter, true);
        DrawHtmlText(painter, fCaption, fAlignment, true, r);
        // Measuring rewrites the rectangle to fit the text, so the full width is restored and only
        // the measured height is kept.
        r.setLeft(s.left());
        r.setRight(s.right());
        c = r.top() + r.height();
    } else {
        SetBottom(r, r.top());
    }
    if (!fDescription.isEmpty()) {
        SetBold(painter, false);
        if (hasCaption)
            SetBottom(r, r.top() + r.height() + Scaled(fDescriptionSpace));
        // Only the height measured in this rectangle is used, so it can start right below the
        // caption. A caption of 18, a space of 4 and a description of 32 give 18 + 4 + 32 = 54.
        QRect d(QPoint(s.left(), c), QSize(s.width(), s.bottom() + 1 - c));
        DrawHtmlText(painter, fDescription, fAlignment, true, d);
        SetBottom(r, r.top() + r.height() + d.height());
    } else {
        SetBottom(r, c);
    }
    if (HasImage())
        SetBottom(r, std::max(r.top() + r.height(), r.top() + fImages->Height()));
    // A right-to-left label mirrors, as Qt's widgets do: the image at the right, the text left of it.
    return QStyle::visualRect(layoutDirection(), QRect(0, 0, width, 1), r.translated(b, b));
}

int TAutoSizeLabel::HeightFor(int width) const {
    // Borders count only around real content: a content height of 54 with a border of 4 gives 62,
    // while no content gives 0 and not 8.
    const QRect r = ContentRectFor(width);
    if (r.height() > 0)
        return 2 * ScaledBorder() + r.height();
    return fDesignMode ? kEmptyDesignHeight : 0;
}

bool TAutoSizeLabel::hasHeightForWidth() const {
    return ManagesHeight();
}

int TAutoSizeLabel::heightForWidth(int width) const {
    return HeightFor(width);
}

int TAutoSizeLabel::NaturalWidth() const {
    QImage device = MeasuringDevice(this);
    QPainter painter(&device);
    painter.setFont(ScaledFont());
    int text = 0;
    // As laid out: a caption above a description is a bold title, the description is not bold.
    if (HasCaption()) {
        if (!fDescription.isEmpty())
            SetBold(painter, true);
        text = HtmlTextWidth(painter, fCaption);
    }
    if (!fDescription.isEmpty()) {
        SetBold(painter, false);
        text = std::max(text, HtmlTextWidth(painter, fDescription));
    }
    const int image = HasImage() ? Scaled(fImageSpace) + fImages->Width() : 0;
    // Caption and description share one column, so the wider one counts: texts of 80 and 120, an
    // image of 16 with a space of 6 and a border of 4 give 8 + 22 + 120 = 150.
    return 2 * ScaledBorder() + image + text;
}

QSize TAutoSizeLabel::sizeHint() const {
    const int w = NaturalWidth();
    // At this width the text column is exactly as wide as the wider text. A label that does not
    // manage its height reports the present one.
    return {w, ManagesHeight() ? HeightFor(w) : height()};
}

QSize TAutoSizeLabel::minimumSizeHint() const {
    // Lets layouts make the label narrower than its text, which then wraps and grows in height.
    return {0, 0};
}

// The argument has no effect; callers passing true or false get the same result. A label without a
// parent keeps its size.
void TAutoSizeLabel::AdjustHeight(bool) {
    if (!fAutoHeight || fInternalResize || !parentWidget())
        return;
    // The resize below can deliver resizeEvent at once, which would start another round of
    // measuring and fire OnResize. The flag stops that, and the local object clears it on every
    // way out, exceptions included.
    fInternalResize = true;
    struct TClear {
        bool& flag;
        ~TClear() { flag = false; }
    } clear{fInternalResize};
    if (!ManagesHeight())
        return;
    const int h = HeightFor(width());
    if (h == height())
        return;
    resize(width(), h);
    // Layouts that hold the label take its height from heightForWidth: tell them it changed.
    updateGeometry();
}

// The common end of the setters that affect the layout. Geometry and painting are refreshed even
// when the height stays the same, since the preferred width or the look may have changed.
void TAutoSizeLabel::ContentChanged() {
    AdjustHeight(false);
    updateGeometry();
    update();
}

void TAutoSizeLabel::ResizeNotification() {
    AdjustHeight(false);
    updateGeometry();
    update();
    // Comes last, so that the handler finds the label at its adjusted height.
    if (OnResize)
        OnResize(this);
}

bool TAutoSizeLabel::event(QEvent* event) {
    // The base class runs first because Qt lets the style polish the widget there, which can still
    // change the font that is measured below.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Polish && !fLoaded) {
        // The after-loading step: the form has set every property by now.
        fLoaded = true;
        AdjustHeight(true);
    }
    return handled;
}

void TAutoSizeLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // ScaledFont derives from font() on each call and nothing is cached, so a new layout is all
    // that a font change needs.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        ContentChanged();
}

void TAutoSizeLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width wraps the text anew; the label's own height change needs nothing more.
    if (!fInternalResize)
        ResizeNotification();
}

void TAutoSizeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The panel's own painting; with the parent's background Qt has already painted the parent here.
    const QColor colour = color();
    if (!fParentBackground)
        painter.fillRect(rect(), colour);
    const QRect r = CalcContentRect();
    bool defaultDraw = true;
    painter.setBrush(colour);
    // The handler may paint by itself and clear defaultDraw, which skips both the fill and the
    // style sheet's background.
    if (fOnDrawBackground)
        fOnDrawBackground(this, painter, defaultDraw);
    if (defaultDraw) {
        // The handler may have chosen another brush.
        painter.fillRect(rect(), painter.brush());
        painter.setBrush(Qt::NoBrush);
        // Drawn after the fill, which would otherwise cover it.
        DrawStyleSheetBackground(painter, this);
    }
    if (fDesignMode) {
        painter.setPen(QPen(kDesignOutline, 1, Qt::DotLine));
        // An empty label outlines itself, so that it can be found on the form.
        painter.drawRect(r.height() > 0 ? r : rect().adjusted(0, 0, -1, -1));
    }
    painter.setBackgroundMode(Qt::TransparentMode);
    DrawContent(painter, r);
}

void TAutoSizeLabel::DrawContent(QPainter& painter, QRect r) const {
    const int b = ScaledBorder();
    if (HasImage()) {
        // Mirrored within the whole label: with a width of 200 and a border of 4, an image 16 wide
        // covers x 4 to 19, or 180 to 195 right to left.
        const QRect image = QStyle::visualRect(layoutDirection(), rect(),
                                               QRect(b, r.top(), fImages->Width(), fImages->Height()));
        DrawImageListItem(painter, fImages, fImageIndex, image, true, 2, 1.0f);
        if (fDesignMode)
            painter.drawRect(image);
    }
    painter.setFont(ScaledFont());
    painter.setLayoutDirection(layoutDirection());
    // Set only after the image, because the design-time frame around the image is drawn with the
    // dotted pen from paintEvent.
    painter.setPen(palette().color(QPalette::WindowText));
    QRect d = r;
    if (HasCaption()) {
        if (!fDescription.isEmpty())
            SetBold(painter, true);
        // Draws first and measures second, since measuring changes the rectangle; its new height
        // then tells where the description starts.
        DrawHtmlText(painter, fCaption, fAlignment, false, r);
        DrawHtmlText(painter, fCaption, fAlignment, true, r);
        d.setTop(r.top() + r.height());
    }
    if (!fDescription.isEmpty()) {
        // Adds the same space that ContentRectFor counted, so the description ends within the
        // measured height.
        if (HasCaption())
            d.setTop(d.top() + Scaled(fDescriptionSpace));
        SetBold(painter, false);
        DrawHtmlText(painter, fDescription, fAlignment, false, d);
    }
}

} // namespace orma
