#include "orma/platform/AlignLayout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLayout>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>
#include <utility>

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

bool LayoutHolds(const QLayout* layout, const QWidget* child) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == child)
            return true;
        if (const QLayout* inner = item->layout(); inner && LayoutHolds(inner, child))
            return true;
    }
    return false;
}

// The panel's visible child widgets that the alignment places (own windows and the widgets of its Qt
// layout excluded), in child order.
QList<QWidget*> VisibleChildren(const QWidget* owner) {
    QList<QWidget*> result;
    for (QObject* object : owner->children())
        if (object->isWidgetType())
            if (auto* child = static_cast<QWidget*>(object);
                !child->isWindow() && !child->isHidden() && !IsInQtLayout(owner, child))
                result.append(child);
    return result;
}

// The height a Qt layout needs when it is `width` wide, its own margins included.
int QtLayoutHeight(const QLayout* layout, int width) {
    return layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height();
}

// The side a child goes to on the screen: in a right-to-left panel left and right swap, as Qt's
// layouts mirror.
TAlign VisualAlign(const QWidget* owner, TAlign align) {
    if (!owner->isRightToLeft())
        return align;
    return align == TAlign::alLeft ? TAlign::alRight : align == TAlign::alRight ? TAlign::alLeft : align;
}

// The children that go to one side (VisualAlign), the one nearest to that edge first, ties in child
// order.
QList<QWidget*> ChildrenAligned(const QWidget* owner, TAlign align) {
    QList<QWidget*> result;
    for (QWidget* child : VisibleChildren(owner))
        if (VisualAlign(owner, WidgetAlign(child)) == align)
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

TAlignment AlignmentFromQt(Qt::Alignment alignment) {
    if (alignment & Qt::AlignRight)
        return taRightJustify;
    if (alignment & Qt::AlignHCenter)
        return taCenter;
    return taLeftJustify;
}

Qt::Alignment AlignmentToQt(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

bool IsPanelBased(const QObject* object) {
    const QMetaObject* meta = object->metaObject();
    return meta == &QWidget::staticMetaObject || meta == &QFrame::staticMetaObject ||
           meta->indexOfClassInfo("PanelBased") >= 0;
}

bool IsInQtLayout(const QWidget* owner, const QWidget* child) {
    const QLayout* layout = owner->layout();
    return layout && LayoutHolds(layout, child);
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
    if (auto* panel = qobject_cast<TAlignPanel*>(widget->parentWidget()))
        panel->Realign();
    else if (QWidget* container = widget->parentWidget(); container && container->layout())
        container->layout()->invalidate();
}

// ---- TAlignLayout ----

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
    // The Qt layout fills the middle, beside the left and right aligned children.
    if (const QLayout* layout = owner_->layout())
        beside = std::max(beside, QtLayoutHeight(layout, std::max(0, clientWidth - sideWidth)));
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
    const QLayout* layout = owner_->layout();
    const int middle = layout ? layout->sizeHint().width() : 0;
    return std::max({sides + middle, across, unalignedRight}) + in.left + in.right;
}

QRect TAlignLayout::PlaceChildren() const {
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
    const QRect middle(client.left(), client.top(), std::max(0, client.width()), middleHeight);
    for (QWidget* child : visibleWith(TAlign::alClient))
        child->setGeometry(middle);
    for (TAlign align : {TAlign::alNone, TAlign::alCustom})
        for (QWidget* child : visibleWith(align))
            if (AsAutoSizingPanel(child))
                child->resize(UnalignedSize(child));
    return middle;
}

// ---- TAlignPanel ----

TAlignPanel::TAlignPanel(QWidget* parent) : QWidget(parent) {}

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
    RealignNow();
    ApplyOwnAutoSize();
}

void TAlignPanel::Realign() {
    // Posted requests of one panel are merged into one: many changes place the children once.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    updateGeometry();
}

void TAlignPanel::RealignNow() {
    if (!AlignDisabled() && !placing_) {
        placing_ = true;
        const QRect middle = layout_.PlaceChildren();
        PlaceQtLayout(middle);
        placing_ = false;
    }
    updateGeometry();
}

void TAlignPanel::PlaceQtLayout(const QRect& middle) {
    QLayout* layout = this->layout();
    if (!layout) {
        if (std::exchange(hadQtLayout_, false))
            setContentsMargins(0, 0, 0, 0);
        return;
    }
    hadQtLayout_ = true;
    // Qt lays out in the contents rectangle too (on a resize, on a request of the layout's own): the
    // margins keep that rectangle where the alignment puts the layout, so that both agree.
    const QMargins margins(middle.left(), middle.top(), width() - middle.left() - middle.width(),
                           height() - middle.top() - middle.height());
    if (contentsMargins() != margins)
        setContentsMargins(margins);
    layout->setGeometry(middle);
}

QRect TAlignPanel::ClientRectOf(QRect whole) const {
    QRect client = whole;
    AdjustClientRect(client);
    // Insets given for the left side belong to the right in a right-to-left panel.
    return QStyle::visualRect(layoutDirection(), whole, client);
}

void TAlignPanel::AdjustClientRect(QRect&) const {}

QSize TAlignPanel::sizeHint() const {
    // With a Qt layout the panel tells its content's size, as a QWidget with a layout does.
    const bool fromContent = autoSize_ || layout();
    const int w = fromContent && AutoSizesWidth() ? layout_.ContentWidth() : width();
    return {w, fromContent ? layout_.ContentHeight(w) : height()};
}

QSize TAlignPanel::minimumSizeHint() const {
    return {0, 0};
}

bool TAlignPanel::hasHeightForWidth() const {
    return autoSize_ || layout();
}

int TAlignPanel::heightForWidth(int width) const {
    return layout_.ContentHeight(width);
}

bool TAlignPanel::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
        // Children take part by being children, a Qt layout by being set: either way, place again.
        Realign();
        break;
    case QEvent::LayoutRequest:
        RealignNow();
        ApplyOwnAutoSize();
        break;
    case QEvent::Show:
        RealignNow();
        break;
    case QEvent::LayoutDirectionChange:
        Realign();
        update();
        break;
    default:
        break;
    }
    return handled;
}

void TAlignPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RealignNow();
}

void TAlignPanel::ApplyOwnAutoSize() {
    // A container that places the panel (another aligning panel, or a Qt layout) sizes it.
    QWidget* parent = parentWidget();
    if (!autoSize_ || (parent && (qobject_cast<TAlignPanel*>(parent) || parent->layout())))
        return;
    const int w = AutoSizesWidth() ? layout_.ContentWidth() : width();
    const QSize wanted(w, layout_.ContentHeight(w));
    if (wanted != size())
        resize(wanted);
}

} // namespace orma
