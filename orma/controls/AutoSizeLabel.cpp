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
#include <map>
#include <memory>
#include <optional>

namespace orma {
namespace {

std::unique_ptr<TAutoSizeLabel::TAutoSizeLabels> gAutoSizeLabels;
std::unique_ptr<TAutoSizeLabel::TAutoSizeLabelScaler> gAutoSizeLabelScaler;

// Height of the start rectangle; the text layout does not clip at it.
constexpr int kLayoutHeight = 20000;
// Height an empty label keeps at design time, so that it can still be found and selected.
constexpr int kEmptyDesignHeight = 16;
const QColor kDesignOutline(0x80, 0x80, 0x80);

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
    constexpr double kInchesPerMeter = 39.37007874;
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(qRound(widget->logicalDpiX() * kInchesPerMeter));
    device.setDotsPerMeterY(qRound(widget->logicalDpiY() * kInchesPerMeter));
    return device;
}

} // namespace

TAutoSizeLabel::TAutoSizeLabels* AutoSizeLabels() {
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
    return MainScaler();
}

void InitializeAutoSizeLabel() {
    gAutoSizeLabels = std::make_unique<TAutoSizeLabel::TAutoSizeLabels>();
    auto scaler = Tov_ScalerWork::Create<TAutoSizeLabel::TAutoSizeLabelScaler>(false);
    ScaleClasses()->Add(&TAutoSizeLabel::staticMetaObject, scaler.get());
    gAutoSizeLabelScaler = std::move(scaler);
}

void FinalizeAutoSizeLabel() {
    std::unique_ptr<TAutoSizeLabel::TAutoSizeLabelScaler> scaler = std::move(gAutoSizeLabelScaler);
    if (scaler && ScaleClasses())
        ScaleClasses()->Remove(&TAutoSizeLabel::staticMetaObject);
    scaler.reset();
    std::unique_ptr<TAutoSizeLabel::TAutoSizeLabels> labels = std::move(gAutoSizeLabels);
}

std::vector<TModuleStep> AutoSizeLabelModules() {
    return JoinModules({GraphicsModules(),
                        ScaleModules(),
                        {{QStringLiteral("AutoSizeLabel"), InitializeAutoSizeLabel, FinalizeAutoSizeLabel}}});
}

// ---- TAutoSizeLabelScaler ----

void TAutoSizeLabel::TAutoSizeLabelScaler::SetScalePercent(int value) {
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

TAutoSizeLabel::~TAutoSizeLabel() {
    if (gAutoSizeLabels)
        gAutoSizeLabels->Remove(this);
}

void TAutoSizeLabel::SetCaption(const QString& value) {
    if (fCaption == value)
        return;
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
    updateGeometry();
    if (value)
        AdjustHeight(false);
}

TColor TAutoSizeLabel::Color() const {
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
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    update();
}

void TAutoSizeLabel::SetDesignMode(bool value) {
    if (fDesignMode == value)
        return;
    fDesignMode = value;
    ContentChanged();
}

void TAutoSizeLabel::SetAlign(TAlign value) {
    SetWidgetAlign(this, value == TAlign::alClient ? TAlign::alTop : value);
    AdjustHeight(true);
}

void TAutoSizeLabel::SetOnDrawBackground(TAutoSizeLabelDrawBackgroundEventEvent handler) {
    fOnDrawBackground = std::move(handler);
    update();
}

bool TAutoSizeLabel::HasCaption() const {
    return !TrimBlanks(fCaption).isEmpty();
}

bool TAutoSizeLabel::HasImage() const {
    return fImages && fImageIndex >= 0;
}

bool TAutoSizeLabel::ManagesHeight() const {
    const TAlign align = Align();
    return fAutoHeight && align != TAlign::alLeft && align != TAlign::alRight && align != TAlign::alClient;
}

int TAutoSizeLabel::ScaledBorder() const {
    return Scaled(fBorderWidth);
}

QFont TAutoSizeLabel::ScaledFont() const {
    QFont result = font();
    if (result.pixelSize() > 0) {
        result.setPixelSize(LabelScaler()->ScaleValueNative(result.pixelSize()));
    } else {
        // A size in points: its character height on this screen, as the toolkit keeps font heights.
        const int pixels = qRound(result.pointSizeF() * logicalDpiY() / 72.0);
        result.setPixelSize(std::max(1, LabelScaler()->ScaleValueNative(pixels)));
    }
    return result;
}

struct TAutoSizeLabel::TLayoutInputs {
    QString caption;
    QString description;
    QFont font;
    QRgb textColor = 0;
    TAlignment alignment = taLeftJustify;
    int border = 0;
    int imageSpace = 0; // the image's width and its space; 0 without an image
    int imageHeight = 0;
    int descriptionSpace = 0;
    int dpi = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;

    // A text is the same when it shares its data, as an unchanged caption does, or equals it.
    static bool Same(const QString& a, const QString& b) { return a.isSharedWith(b) || a == b; }
    friend bool operator==(const TLayoutInputs& a, const TLayoutInputs& b) {
        return Same(a.caption, b.caption) && Same(a.description, b.description) && a.font == b.font &&
               a.textColor == b.textColor && a.alignment == b.alignment && a.border == b.border &&
               a.imageSpace == b.imageSpace && a.imageHeight == b.imageHeight &&
               a.descriptionSpace == b.descriptionSpace && a.dpi == b.dpi && a.direction == b.direction;
    }
};

struct TAutoSizeLabel::TMeasures {
    TLayoutInputs inputs;
    std::map<int, int> heights; // of the content, by the widths laid out
    std::optional<int> naturalWidth;
};

struct TAutoSizeLabel::TContentLayout {
    TLayoutInputs inputs;
    int width = 0;
    QRect content; // client coordinates
    THtmlTextLayout caption;
    THtmlTextLayout description;
};

TAutoSizeLabel::TLayoutInputs TAutoSizeLabel::LayoutInputs() const {
    TLayoutInputs inputs;
    inputs.caption = fCaption;
    inputs.description = fDescription;
    inputs.font = ScaledFont();
    inputs.textColor = palette().color(QPalette::WindowText).rgba();
    inputs.alignment = fAlignment;
    inputs.border = ScaledBorder();
    if (HasImage()) {
        inputs.imageSpace = Scaled(fImageSpace) + fImages->Width();
        inputs.imageHeight = fImages->Height();
    }
    inputs.descriptionSpace = Scaled(fDescriptionSpace);
    inputs.dpi = logicalDpiY();
    inputs.direction = layoutDirection();
    return inputs;
}

std::unique_ptr<TAutoSizeLabel::TContentLayout> TAutoSizeLabel::MakeLayout(int width,
                                                                           TLayoutInputs inputs) const {
    auto layout = std::make_unique<TContentLayout>();
    const int b = inputs.border;
    // Laid out where it is drawn: beside the image, inside the border; a right-to-left label mirrors, as
    // Qt's widgets do, the image at the right and the text left of it.
    const QRect r =
        QStyle::visualRect(inputs.direction, QRect(0, 0, width, 1),
                           QRect(b + inputs.imageSpace, b, width - 2 * b - inputs.imageSpace, kLayoutHeight));
    if (fCaption.isEmpty() && fDescription.isEmpty() && !HasImage()) {
        layout->content = QRect(0, 0, width - 2 * b, 0);
    } else {
        QImage device = MeasuringDevice(this);
        QPainter painter(&device);
        painter.setFont(inputs.font);
        painter.setPen(QColor::fromRgba(inputs.textColor));
        painter.setLayoutDirection(inputs.direction);
        int bottom = r.top(); // of the caption, then of the description
        if (HasCaption()) {
            if (!fDescription.isEmpty())
                SetBold(painter, true);
            layout->caption = LayoutHtmlText(painter, fCaption, fAlignment, r);
            bottom += layout->caption.Height();
        }
        if (!fDescription.isEmpty()) {
            SetBold(painter, false);
            if (HasCaption())
                bottom += inputs.descriptionSpace;
            layout->description = LayoutHtmlText(painter, fDescription, fAlignment,
                                                 QRect(r.left(), bottom, r.width(), kLayoutHeight));
            bottom += layout->description.Height();
        }
        if (HasImage())
            bottom = std::max(bottom, r.top() + inputs.imageHeight);
        layout->content = QRect(r.left(), r.top(), r.width(), bottom - r.top());
    }
    layout->inputs = std::move(inputs);
    layout->width = width;
    return layout;
}

TAutoSizeLabel::TMeasures& TAutoSizeLabel::Measures(const TLayoutInputs& inputs) const {
    if (!fMeasures || !(fMeasures->inputs == inputs))
        fMeasures = std::make_unique<TMeasures>(TMeasures{inputs, {}, std::nullopt});
    return *fMeasures;
}

const TAutoSizeLabel::TContentLayout& TAutoSizeLabel::LaidOut(int width) const {
    TLayoutInputs inputs = LayoutInputs();
    if (fLayout && fLayout->width == width && fLayout->inputs == inputs)
        return *fLayout;
    TMeasures& measures = Measures(inputs);
    fLayout.reset(); // before the new one is made: a long caption's layout is large
    fLayout = MakeLayout(width, std::move(inputs));
    measures.heights[width] = fLayout->content.height();
    return *fLayout;
}

// A layout tries widths before it gives one: each is laid out once while nothing else changes, and the
// last one tried is the one kept for drawing.
int TAutoSizeLabel::ContentHeight(int width) const {
    const TMeasures& measures = Measures(LayoutInputs());
    if (const auto known = measures.heights.find(width); known != measures.heights.end())
        return known->second;
    return LaidOut(width).content.height();
}

QRect TAutoSizeLabel::CalcContentRect() const {
    return LaidOut(width()).content;
}

int TAutoSizeLabel::HeightFor(int width) const {
    const int contentHeight = ContentHeight(width);
    if (contentHeight > 0)
        return 2 * ScaledBorder() + contentHeight;
    return fDesignMode ? kEmptyDesignHeight : 0;
}

bool TAutoSizeLabel::hasHeightForWidth() const {
    return ManagesHeight();
}

int TAutoSizeLabel::heightForWidth(int width) const {
    return HeightFor(width);
}

int TAutoSizeLabel::NaturalWidth() const {
    TMeasures& measures = Measures(LayoutInputs());
    if (measures.naturalWidth)
        return *measures.naturalWidth;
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
    measures.naturalWidth = 2 * ScaledBorder() + image + text;
    return *measures.naturalWidth;
}

QSize TAutoSizeLabel::sizeHint() const {
    const int w = NaturalWidth();
    return {w, ManagesHeight() ? HeightFor(w) : height()};
}

QSize TAutoSizeLabel::minimumSizeHint() const {
    return {0, 0};
}

void TAutoSizeLabel::AdjustHeight(bool) {
    if (!fAutoHeight || fInternalResize || !parentWidget())
        return;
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

void TAutoSizeLabel::ContentChanged() {
    AdjustHeight(false);
    updateGeometry();
    update();
}

void TAutoSizeLabel::ResizeNotification() {
    AdjustHeight(false);
    updateGeometry();
    update();
    if (OnResize)
        OnResize(this);
}

bool TAutoSizeLabel::event(QEvent* event) {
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
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        ContentChanged();
}

void TAutoSizeLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width wraps the text anew; the label's own height change needs nothing more.
    if (!fInternalResize)
        ResizeNotification();
}

void TAutoSizeLabel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The panel's own painting; with the parent's background Qt has already painted the parent here.
    const QColor colour = color();
    if (!fParentBackground)
        painter.fillRect(rect(), colour);
    const QRect r = CalcContentRect();
    bool defaultDraw = true;
    painter.setBrush(colour);
    if (fOnDrawBackground)
        fOnDrawBackground(this, painter, defaultDraw);
    if (defaultDraw) {
        // The handler may have chosen another brush.
        painter.fillRect(rect(), painter.brush());
        painter.setBrush(Qt::NoBrush);
        DrawStyleSheetBackground(painter, this);
    }
    if (fDesignMode) {
        painter.setPen(QPen(kDesignOutline, 1, Qt::DotLine));
        // An empty label outlines itself, so that it can be found on the form.
        painter.drawRect(r.height() > 0 ? r : rect().adjusted(0, 0, -1, -1));
    }
    painter.setBackgroundMode(Qt::TransparentMode);
    DrawContent(painter, event->rect());
}

// Draws the laid-out caption and description, of a long text only the lines that reach the exposed area.
void TAutoSizeLabel::DrawContent(QPainter& painter, const QRect& exposed) const {
    const TContentLayout& layout = LaidOut(width());
    if (HasImage()) {
        const QRect image = QStyle::visualRect(
            layoutDirection(), rect(),
            QRect(ScaledBorder(), layout.content.top(), fImages->Width(), fImages->Height()));
        DrawImageListItem(painter, fImages, fImageIndex, image, true, 2, 1.0f);
        if (fDesignMode)
            painter.drawRect(image);
    }
    painter.setFont(ScaledFont());
    painter.setLayoutDirection(layoutDirection());
    painter.setPen(palette().color(QPalette::WindowText));
    DrawHtmlTextLayout(painter, layout.caption, exposed);
    DrawHtmlTextLayout(painter, layout.description, exposed);
}

} // namespace orma
