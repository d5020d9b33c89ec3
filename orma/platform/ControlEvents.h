#pragma once
// The events a toolkit control republishes, as handlers the way the library keeps events (an unset
// handler is skipped), and the firing of those that come straight from Qt's input events.
//
// The toolkit's drag-and-dock events (OnDragOver, OnDragDrop, OnStartDrag, OnEndDrag, OnDockOver,
// OnDockDrop, OnStartDock, OnEndDock, OnUnDock, OnGetSiteInfo) belong to its own drag and docking
// manager, which Qt does not have; they have no counterpart here.
#include <QPoint>
#include <Qt>
#include <functional>

class QEvent;
class QObject;
class QWidget;

namespace orma {

using TNotifyEvent = std::function<void(QObject* sender)>;
// (sender, the size asked for, which the handler may change, and whether to resize at all)
using TCanResizeEvent = std::function<void(QObject* sender, int& newWidth, int& newHeight, bool& resize)>;
// (sender, the size limits that apply, which the handler may change; 0 means no limit)
using TConstrainedResizeEvent =
    std::function<void(QObject* sender, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight)>;
// (sender, where the menu was asked for, and whether the handler dealt with it)
using TContextPopupEvent = std::function<void(QObject* sender, QPoint mousePos, bool& handled)>;
// (sender, the button, the modifier keys held, the position in the control)
using TMouseEvent =
    std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(QObject* sender, Qt::KeyboardModifiers shift, int x, int y)>;

// The republished events of a toolkit control, as handlers (an unset one is skipped).
class TControlEvents {
public:
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnResize;
    TCanResizeEvent OnCanResize;
    TConstrainedResizeEvent OnConstrainedResize;
    TContextPopupEvent OnContextPopup;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

protected:
    // Fires OnMouseDown, OnMouseMove, OnMouseUp, OnClick (a left press and release on the control),
    // OnDblClick and OnContextPopup for an input event of control. A press counts when it happened on
    // the control's own surface (not over a child); its release and the moves in between follow it
    // wherever the mouse goes. True when OnContextPopup handled the menu: the event is done.
    bool FireInputEvents(QWidget& control, QEvent* event);

private:
    Qt::MouseButtons pressedHere_;
};

} // namespace orma
