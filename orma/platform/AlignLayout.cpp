#include "orma/platform/AlignLayout.h"

#include <QEvent>
#include <QFrame>
#include <algorithm>

namespace orma {
namespace {

constexpr const char* kAlignProperty = "ormaAlign";
// Height of the probe rectangle through which the client-area insets are learnt.
constexpr int kProbeHeight = 100000;

struct TInsets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

const TAlignPanel* AsAutoSizingPanel(const QWidget* widget) {
    const auto* panel = qobject_cast<const TAlignPanel*>(widget);
    return panel && panel->AutoSize() ? panel : nullptr;
}

// The height a child keeps when it is stretched to `width`.
int NaturalHeight(const QWidget* child, int width) {
    if (child->hasHeightForWidth())
        return std::max(0, child->heightForWidth(width));
    return child->height();
}

// The width a child keeps when it is stretched to the container's height.
int NaturalWidth(const QWidget* child) {
    const TAlignPanel* panel = AsAutoSizingPanel(child);
    return panel && panel->AutoSizesWidth() ? panel->AlignLayout()->ContentWidth() : child->width();
}

// The size an unaligned child has once the container has sized it.
QSize UnalignedSize(const QWidget* child) {
    if (const TAlignPanel* panel = AsAutoSizingPanel(child))
        return panel->sizeHint();
    return child->size();
}

bool IsUnaligned(TAlign align) {
    return align == TAlign::alNone || align == TAlign::alCustom;
}

// The panel's visible child widgets (own windows excluded), in child order.
QList<QWidget*> VisibleChildren(const QWidget* owner) {
    QList<QWidget*> result;
    for (QObject* object : owner->children())
        if (object->isWidgetType())
            if (auto* child = static_cast<QWidget*>(object); !child->isWindow() && !child->isHidden())
                result.append(child);
    return result;
}

// The children of one alignment, the one nearest to the aligned edge first, ties in child order.
QList<QWidget*> ChildrenAligned(const QWidget* owner, TAlign align) {
    QList<QWidget*> result;
    for (QWidget* child : VisibleChildren(owner))
        if (WidgetAlign(child) == align)
            result.append(child);
    auto edgeDistance = [align](const QWidget* w) {
        switch (align) {
        case TAlign::alTop:
            return w->y();
        case TAlign::alBottom:
            return -(w->y() + w->height());
        case TAlign::alLeft:
            return w->x();
        case TAlign::alRight:
            return -(w->x() + w->width());
        default:
            return 0;
        }
    };
    std::stable_sort(result.begin(), result.end(),
                     [&](const QWidget* a, const QWidget* b) { return edgeDistance(a) < edgeDistance(b); });
    return result;
}

} // namespace

bool IsPanelBased(const QObject* object) {
    const QMetaObject* meta = object->metaObject();
    return meta == &QWidget::staticMetaObject || meta == &QFrame::staticMetaObject ||
           meta->indexOfClassInfo("PanelBased") >= 0;
}

TAlign WidgetAlign(const QWidget* widget) {
    const QVariant value = widget->property(kAlignProperty);
    return value.isValid() ? static_cast<TAlign>(value.toInt()) : TAlign::alNone;
}

void SetWidgetAlign(QWidget* widget, TAlign align) {
    if (WidgetAlign(widget) == align)
        return;
    widget->setProperty(kAlignProperty, static_cast<int>(align));
    widget->updateGeometry();
    if (QWidget* container = widget->parentWidget(); container && container->layout())
        container->layout()->invalidate();
}

// ---- TAlignLayout ----

TAlignLayout::TAlignLayout(TAlignPanel* owner) : QLayout(owner), owner_(owner) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    // The owner's size is the panel's business (AutoSize), not a minimum forced by the layout.
    setSizeConstraint(QLayout::SetNoConstraint);
}

void TAlignLayout::addItem(QLayoutItem* item) {
    // addWidget has already made the widget a child, which is all that placing it needs.
    delete item;
    invalidate();
}

int TAlignLayout::count() const {
    return 0;
}

QLayoutItem* TAlignLayout::itemAt(int) const {
    return nullptr;
}

QLayoutItem* TAlignLayout::takeAt(int) {
    return nullptr;
}

QSize TAlignLayout::sizeHint() const {
    const int width = owner_->AutoSize() && owner_->AutoSizesWidth() ? ContentWidth() : owner_->width();
    return {width, owner_->AutoSize() ? ContentHeight(width) : owner_->height()};
}

QSize TAlignLayout::minimumSize() const {
    return {0, 0};
}

bool TAlignLayout::hasHeightForWidth() const {
    return owner_->AutoSize();
}

int TAlignLayout::heightForWidth(int width) const {
    return ContentHeight(width);
}

Qt::Orientations TAlignLayout::expandingDirections() const {
    return {};
}

void TAlignLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (!owner_->AlignDisabled())
        PlaceChildren();
}

namespace {

TInsets InsetsOf(const TAlignPanel* owner, int width) {
    const QRect whole(0, 0, width, kProbeHeight);
    const QRect client = owner->ClientRectOf(whole);
    return {client.left() - whole.left(), client.top() - whole.top(), whole.right() - client.right(),
            whole.bottom() - client.bottom()};
}

} // namespace

int TAlignLayout::ContentHeight(int width) const {
    const TInsets in = InsetsOf(owner_, width);
    const int clientWidth = std::max(0, width - in.left - in.right);
    int stacked = 0, beside = 0, sideWidth = 0, unalignedBottom = 0;
    for (const QWidget* child : VisibleChildren(owner_)) {
        switch (WidgetAlign(child)) {
        case TAlign::alTop:
        case TAlign::alBottom:
            stacked += NaturalHeight(child, clientWidth);
            break;
        case TAlign::alLeft:
        case TAlign::alRight: {
            const int w = NaturalWidth(child);
            sideWidth += w;
            beside = std::max(beside, NaturalHeight(child, w));
            break;
        }
        case TAlign::alClient:
            beside = std::max(beside, NaturalHeight(child, std::max(0, clientWidth - sideWidth)));
            break;
        case TAlign::alNone:
        case TAlign::alCustom:
            unalignedBottom = std::max(unalignedBottom, child->y() + UnalignedSize(child).height() - in.top);
            break;
        }
    }
    return std::max(stacked + beside, unalignedBottom) + in.top + in.bottom;
}

int TAlignLayout::ContentWidth() const {
    const TInsets in = InsetsOf(owner_, owner_->width());
    int sides = 0, across = 0, unalignedRight = 0;
    for (const QWidget* child : VisibleChildren(owner_)) {
        const TAlign align = WidgetAlign(child);
        if (align == TAlign::alLeft || align == TAlign::alRight) {
            sides += NaturalWidth(child);
        } else if (IsUnaligned(align)) {
            unalignedRight = std::max(unalignedRight, child->x() + UnalignedSize(child).width() - in.left);
        } else if (const TAlignPanel* panel = AsAutoSizingPanel(child); panel && panel->AutoSizesWidth()) {
            // Stretched children only ask for room when they size their own width.
            across = std::max(across, panel->AlignLayout()->ContentWidth());
        }
    }
    return std::max({sides, across, unalignedRight}) + in.left + in.right;
}

void TAlignLayout::PlaceChildren() {
    QRect client = owner_->ClientRect();
    auto visibleWith = [this](TAlign align) { return ChildrenAligned(owner_, align); };
    for (QWidget* child : visibleWith(TAlign::alTop)) {
        const int h = NaturalHeight(child, client.width());
        child->setGeometry(client.left(), client.top(), client.width(), h);
        client.setTop(client.top() + h);
    }
    for (QWidget* child : visibleWith(TAlign::alBottom)) {
        const int h = NaturalHeight(child, client.width());
        child->setGeometry(client.left(), client.bottom() + 1 - h, client.width(), h);
        client.setBottom(client.bottom() - h);
    }
    const int middleHeight = std::max(0, client.height());
    for (QWidget* child : visibleWith(TAlign::alLeft)) {
        const int w = NaturalWidth(child);
        child->setGeometry(client.left(), client.top(), w, middleHeight);
        client.setLeft(client.left() + w);
    }
    for (QWidget* child : visibleWith(TAlign::alRight)) {
        const int w = NaturalWidth(child);
        child->setGeometry(client.right() + 1 - w, client.top(), w, middleHeight);
        client.setRight(client.right() - w);
    }
    for (QWidget* child : visibleWith(TAlign::alClient))
        child->setGeometry(client.left(), client.top(), std::max(0, client.width()), middleHeight);
    for (TAlign align : {TAlign::alNone, TAlign::alCustom})
        for (QWidget* child : visibleWith(align))
            if (AsAutoSizingPanel(child))
                child->resize(UnalignedSize(child));
}

// ---- TAlignPanel ----

TAlignPanel::TAlignPanel(QWidget* parent) : QWidget(parent), layout_(new TAlignLayout(this)) {}

void TAlignPanel::SetAlign(TAlign value) {
    SetWidgetAlign(this, value);
}

void TAlignPanel::SetAutoSize(bool value) {
    if (autoSize_ == value)
        return;
    autoSize_ = value;
    Realign();
}

bool TAlignPanel::AutoSizesWidth() const {
    const TAlign align = Align();
    return align != TAlign::alTop && align != TAlign::alBottom;
}

void TAlignPanel::DisableAlign() {
    ++alignDisableCount_;
}

void TAlignPanel::EnableAlign() {
    if (alignDisableCount_ == 0 || --alignDisableCount_ > 0)
        return;
    Realign();
    layout_->activate();
    ApplyOwnAutoSize();
}

void TAlignPanel::Realign() {
    layout_->invalidate();
    updateGeometry();
}

QRect TAlignPanel::ClientRectOf(QRect whole) const {
    AdjustClientRect(whole);
    return whole;
}

void TAlignPanel::AdjustClientRect(QRect&) const {}

bool TAlignPanel::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
        // Children take part by being children; the layout has to hear of them.
        if (static_cast<QChildEvent*>(event)->child()->isWidgetType())
            layout_->invalidate();
        break;
    case QEvent::LayoutRequest:
        ApplyOwnAutoSize();
        break;
    default:
        break;
    }
    return handled;
}

void TAlignPanel::ApplyOwnAutoSize() {
    if (!autoSize_ || (parentWidget() && parentWidget()->layout()))
        return;
    const int w = AutoSizesWidth() ? layout_->ContentWidth() : width();
    const QSize wanted(w, layout_->ContentHeight(w));
    if (wanted != size())
        resize(wanted);
}

} // namespace orma
