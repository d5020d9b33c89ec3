// The collapse panel's heights: header, expanded and collapsed heights, size constraints, alignment
// and the client rectangle its children are laid out in.
#include "orma/collapse/CollapsePanel.h"

#include "orma/collapse/CollapsePanel.Detail.h"
#include "orma/platform/Rounding.h"

#include <QLayout>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace orma {

namespace {

using CollapseDetail::ChildWidgets;
using CollapseDetail::Fire;
using CollapseDetail::IsSideAlign;

constexpr int kCollapsedChildOffset = 5000; // children of a collapsed panel at rest lie out of sight
constexpr int kClientMinHeightExtra = 80;   // room a client-aligned panel keeps below its collapsed height

} // namespace

int TCollapsePanel::CollapsePanelHeaderHeight() const {
    const TCollapsStyle* style = Style();
    return style ? style->GetCollapsePanelHeaderHeight(this) : 0;
}

int TCollapsePanel::CollapsePanelBottomSpace() const {
    const TCollapsStyle* style = Style();
    return style ? style->GetCollapsePanelBottomSpace(this) : 0;
}

float TCollapsePanel::ExpandSingle() const {
    if (fSizeing)
        return fExpandProgress;
    return fCollapsed ? 0.0f : 1.0f;
}

int TCollapsePanel::HeightExpanded() const {
    const int base = fAsPanel ? 0 : CollapsePanelHeaderHeight();
    if (IsSideAligned())
        return std::max(height(), base);
    const int bottomSpace = CollapsePanelBottomSpace();
    int result = base;
    for (const QWidget* child : ChildWidgets(this))
        if (!child->isHidden() && !child->isWindow() && !IsInQtLayout(this, child))
            result = std::max(result, child->geometry().bottom() + 1 + bottomSpace + 1);
    // A Qt layout's widgets stand where the layout puts them, which follows the panel's height: their
    // room is what the layout asks for (beside the aligned children), not where they stand now.
    if (layout())
        result = std::max(result, AlignLayout()->ContentHeight(width()));
    return result;
}

void TCollapsePanel::ReExpand() {
    if (!Style())
        return;
    const bool privResize = fPrivResize;
    fPrivResize = true;
    try {
        int wanted = fCollapsed ? Style()->GetCollapsePanelCollapseHeight(this) : HeightExpanded();
        // On a form being designed an expanded panel may be taller than its children need: the room
        // to drop more into it is the designer's choice.
        if (fDesignMode && !fCollapsed)
            wanted = std::max(wanted, height());
        if (wanted != height())
            SetHeight(wanted);
    } catch (...) {
        fPrivResize = privResize;
        throw;
    }
    fPrivResize = privResize;
}

void TCollapsePanel::SetHeight(int value) {
    if (OnCanResize) {
        int newWidth = width();
        bool resize = true;
        OnCanResize(this, newWidth, value, resize);
        if (!resize)
            return;
    }
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
    if (maxHeight > 0)
        value = std::min(value, maxHeight);
    value = std::max({value, minHeight, 0});
    // The parent's alignment owns the height of side-aligned panels; on a form being designed the
    // designer may drag the panel taller. Otherwise the height is fixed, so that layouts follow it.
    if (IsSideAligned() || fDesignMode)
        resize(width(), value);
    else
        setFixedHeight(value);
}

void TCollapsePanel::SetDesignMode(bool value) {
    if (fDesignMode == value)
        return;
    fDesignMode = value;
    if (value) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        SetHeight(height());
    }
}

void TCollapsePanel::ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {
    if (!fAsPanel && (fSizeing || fCollapsed))
        return; // the panel may become smaller than its minimum while it folds
    minWidth = std::max(minWidth, fConstraints.MinWidth);
    minHeight = std::max(minHeight, fConstraints.MinHeight);
    maxWidth = fConstraints.MaxWidth > 0 ? fConstraints.MaxWidth : maxWidth;
    maxHeight = fConstraints.MaxHeight > 0 ? fConstraints.MaxHeight : maxHeight;
    if (OnConstrainedResize)
        OnConstrainedResize(this, minWidth, minHeight, maxWidth, maxHeight);
    if (!fAsPanel && fAutoConstraint && Align() == TAlign::alClient && Style())
        minHeight =
            std::max(minHeight, Style()->GetCollapsePanelCollapseHeight(this) + kClientMinHeightExtra);
}

void TCollapsePanel::ApplyConstraints() {
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
    setMinimumWidth(minWidth);
    setMaximumWidth(maxWidth > 0 ? maxWidth : QWIDGETSIZE_MAX);
    if (IsSideAligned()) {
        setMinimumHeight(minHeight);
        setMaximumHeight(maxHeight > 0 ? maxHeight : QWIDGETSIZE_MAX);
    }
}

void TCollapsePanel::SetConstraints(const TSizeConstraints& value) {
    if (fConstraints == value)
        return;
    fConstraints = value;
    ApplyConstraints();
    if (!IsSideAligned() && !fSizeing && !fCollapsed)
        SetHeight(height());
}

void TCollapsePanel::SetAutoConstraint(bool value) {
    fAutoConstraint = value;
    ApplyConstraints();
}

void TCollapsePanel::SetAlign(TAlign value) {
    if (value == Align())
        return;
    if (IsSideAlign(value)) {
        // These are sized by their parent; a fixed height from an earlier alignment would block that.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    TAlignPanel::SetAlign(value);
    ApplyConstraints();
    AlignRequest();
}

void TCollapsePanel::resizeEvent(QResizeEvent* e) {
    TAlignPanel::resizeEvent(e);
    // A new contents rectangle for the Qt layout comes as a resize to the same size.
    if (e->size() != e->oldSize())
        Resize();
}

void TCollapsePanel::Resize() {
    if (fPrivResize)
        return;
    Fire(OnResize, this);
    if (!fSizeing)
        ReExpand();
}

void TCollapsePanel::AlignRequest() {
    if (OwnsComponents() || Align() == TAlign::alClient)
        return;
    if (fAsPanel || fPrivResize || fSizeing)
        return;
    ReExpand();
}

bool TCollapsePanel::OwnsComponents() const {
    const QObjectList& owned = children();
    return std::any_of(owned.begin(), owned.end(),
                       [this](const QObject* o) { return !o->isWidgetType() && o != layout(); });
}

void TCollapsePanel::Restyle() {
    update();
    Resize();
    RealignNow();
    ReExpand();
}

void TCollapsePanel::AdjustClientRect(QRect& rect) const {
    if (fAsPanel)
        return;
    TCollapsStyle* style = Style();
    if (!style)
        return;
    // The style measures the panel's current size; the insets it leaves apply to any other size that
    // the layout asks about.
    const QRect client = style->GetClientRect(this).adjusted(1, 1, -1, -1);
    const QRect whole = this->rect();
    rect.adjust(client.left() - whole.left(), client.top() - whole.top(), client.right() - whole.right(),
                client.bottom() - whole.bottom());
    if (fCollapsed && !fSizeing)
        rect.translate(0, kCollapsedChildOffset);
}

} // namespace orma
