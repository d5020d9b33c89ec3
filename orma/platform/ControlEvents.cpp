/*
 * Translates a widget's mouse and context menu events into calls of the handlers that are set.
 * Presses over a child widget are left out; those on the control itself are remembered by button
 * in pressedHere_, which then decides whether a release is reported. The result is true only when
 * a context menu handler sets its handled flag.
 */
#include "orma/platform/ControlEvents.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWidget>

namespace orma {

bool TControlEvents::FireInputEvents(QWidget& control, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto& e = *static_cast<QMouseEvent*>(event);
        const QPoint at = e.position().toPoint();
        if (control.childAt(at))
            break;
        pressedHere_ |= e.button();
        // A double click arrives in place of the second press, so it also counts as a mouse down,
        // after OnDblClick.
        if (event->type() == QEvent::MouseButtonDblClick && OnDblClick)
            OnDblClick(&control);
        if (OnMouseDown)
            OnMouseDown(&control, e.button(), e.modifiers(), at.x(), at.y());
        break;
    }
    case QEvent::MouseButtonRelease: {
        // The control that took the press gets the release, wherever the mouse is by then.
        const auto& e = *static_cast<QMouseEvent*>(event);
        if (!(pressedHere_ & e.button()))
            break;
        pressedHere_ &= ~e.button();
        const QPoint at = e.position().toPoint();
        if (OnMouseUp)
            OnMouseUp(&control, e.button(), e.modifiers(), at.x(), at.y());
        // A click follows OnMouseUp and needs the left button let go inside the control; released
        // at x = -1, the press ends with OnMouseUp alone.
        if (e.button() == Qt::LeftButton && control.rect().contains(at) && OnClick)
            OnClick(&control);
        break;
    }
    case QEvent::MouseMove: {
        const auto& e = *static_cast<QMouseEvent*>(event);
        const QPoint at = e.position().toPoint();
        // While a button pressed here is held, moves over a child are reported too, so a drag is
        // not interrupted.
        if ((pressedHere_ || !control.childAt(at)) && OnMouseMove)
            OnMouseMove(&control, e.modifiers(), at.x(), at.y());
        break;
    }
    case QEvent::ContextMenu: {
        auto& e = *static_cast<QContextMenuEvent*>(event);
        bool handled = false;
        if (!control.childAt(e.pos()) && OnContextPopup)
            OnContextPopup(&control, e.pos(), handled);
        if (handled)
            e.accept();
        return handled;
    }
    default:
        break;
    }
    return false;
}

} // namespace orma
