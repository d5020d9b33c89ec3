// The collapse panel's input: toggling by mouse and keyboard, the focus that never stays on a child
// out of sight, and scrolling the panel into view.
#include "orma/collapse/CollapsePanel.h"

#include "orma/collapse/CollapsePanel.Detail.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>

namespace orma {

namespace {

using CollapseDetail::Fire;
using CollapseDetail::IgnoreErrors;

// A widget the Tab key may stop at in window.
bool IsTabStop(const QWidget* widget, const QWidget* window) {
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled() &&
           widget->window() == window && !widget->focusProxy();
}

} // namespace

void TCollapsePanel::toggle() {
    if (fCollapsed)
        FAutoScrollInView = true;
    SetCollapse(!fCollapsed);
}

void TCollapsePanel::mousePressEvent(QMouseEvent* e) {
    TAlignPanel::mousePressEvent(e);
    if (e->button() != Qt::LeftButton || childAt(e->position().toPoint()))
        return;
    toggle();
}

void TCollapsePanel::DrawFocusFrame(QPainter& painter, const TCollapsStyle& collapseStyle) const {
    // Shown once the keyboard has moved the focus, as native controls do; inverted dots, as the classic
    // focus rectangle, stand out on any header colour.
    if (!window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    constexpr int inset = 2;
    const qreal ratio = painter.device()->devicePixelRatio();
    QPen dots(Qt::white, std::max(1.0, std::floor(ratio)), Qt::DotLine);
    dots.setCosmetic(true);
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(dots);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        collapseStyle.GetCollapsePanelHeaderRect(this).adjusted(inset, inset, -inset - 1, -inset - 1));
    painter.restore();
}

// A panel in the Tab chain toggles from the keyboard as a click toggles it.
void TCollapsePanel::keyPressEvent(QKeyEvent* e) {
    const bool toggleKey =
        e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!toggleKey || !plain || !(focusPolicy() & Qt::TabFocus)) {
        TAlignPanel::keyPressEvent(e);
        return;
    }
    toggle();
}

// The focus came from old by Shift+Tab when going forward from old passes another tab stop before now.
bool TCollapsePanel::FocusCameBackwards(const QWidget* old, const QWidget* now) const {
    for (const QWidget* w = old->nextInFocusChain(); w != now && w != old; w = w->nextInFocusChain())
        if (IsTabStop(w, window()))
            return true;
    return false;
}

// The children of a collapsed panel lie out of sight: the focus goes on to the next tab stop outside
// the panel, in the direction it came, as if they were not in the chain.
void TCollapsePanel::PassFocusOn(QWidget* old, QWidget* now) {
    const bool backwards = old && old != now && FocusCameBackwards(old, now);
    QWidget* next = now;
    do
        next = backwards ? next->previousInFocusChain() : next->nextInFocusChain();
    while (next != now && (isAncestorOf(next) || !IsTabStop(next, window())));
    if (next != now)
        next->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    else
        now->clearFocus();
}

void TCollapsePanel::FocusChanged(QWidget* old, QWidget* now) {
    // A child of a collapsed panel never keeps the focus while it is out of sight: the panel expands
    // (AutoExpandOnFocus), or the focus passes on.
    if (now && now != this && isAncestorOf(now) && fCollapsed) {
        if (!FAutoExpandOnFocus) {
            PassFocusOn(old, now);
            return;
        }
        toggle();
    }
    const bool wasInside = old && (old == this || isAncestorOf(old));
    const bool isInside = now && (now == this || isAncestorOf(now));
    if (isInside && !wasInside) {
        if (FAutoCollapseOnLostFocus)
            SetCollapse(false);
        Fire(OnEnter, this);
    } else if (wasInside && !isInside) {
        if (FAutoCollapseOnLostFocus)
            SetCollapse(true);
        Fire(OnExit, this);
    }
}

QScrollArea* TCollapsePanel::GetParentScrollingWinControl() {
    if (!fScrollingLookedUp) {
        fScrollingLookedUp = true;
        for (QWidget* w = this; w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                fParentScrollingWinControl = area;
                break;
            }
    }
    return fParentScrollingWinControl;
}

void TCollapsePanel::ScrollInView() {
    if (fAsPanel || fDestroying || fDesignMode)
        return;
    IgnoreErrors([this] {
        if (QScrollArea* area = GetParentScrollingWinControl())
            area->ensureWidgetVisible(this, 0, 0);
    });
}

bool TCollapsePanel::IsVisible(bool) const {
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    QScreen* screen = QGuiApplication::screenAt(origin);
    if (!screen)
        screen = this->screen();
    const QRect monitor = screen->geometry();
    return origin.y() >= monitor.top() && origin.y() + height() <= monitor.bottom() + 1;
}

} // namespace orma
