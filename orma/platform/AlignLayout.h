#pragma once
// The desktop toolkit's child alignment (Align) and container auto-size, for Qt widgets.
//
// A container derived from TAlignPanel places its children like the toolkit did: first the
// top-aligned ones (stacked downwards, in child order), then the bottom-aligned ones (stacked
// upwards), then left and right, and the client-aligned ones get what is left. The area they share
// is the container's client rectangle, which a container narrows by overriding AdjustClientRect
// (borders, margins, a header). Unaligned children keep their position; with AutoSize they count
// for the container's automatic size, and unaligned auto-sizing panels get their own size.
//
// Along the stacking direction a child keeps its own extent: its height for the width it gets when
// it answers heightForWidth (auto-sizing panels, labels), else its current height (an edit field).
// Every child widget of the panel takes part; among children of one alignment the nearer one to
// the aligned edge comes first (then child order), as the toolkit kept them.
#include <QWidget>

namespace orma {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// The toolkit's text alignment values.
enum TAlignment : int { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// Qt's horizontal alignment as the toolkit's and back: Qt::AlignRight (Qt::AlignTrailing) is
// right-justified, Qt::AlignHCenter centred, anything else (Qt::AlignLeft, Qt::AlignJustify, none)
// left-justified. The vertical part plays no part.
[[nodiscard]] TAlignment AlignmentFromQt(Qt::Alignment alignment);
[[nodiscard]] Qt::Alignment AlignmentToQt(TAlignment alignment);

// A control built on the toolkit's panel (class info "PanelBased", which derived classes inherit):
// the aligning panels and the auto-size label. Plain containers (QWidget, QFrame) stand for the
// toolkit's plain panel and count too.
[[nodiscard]] bool IsPanelBased(const QObject* object);

// A child's alignment inside its container; any widget may carry one (alNone when never set).
[[nodiscard]] TAlign WidgetAlign(const QWidget* widget);
// Stores the alignment and asks the widget's container to place its children again.
void SetWidgetAlign(QWidget* widget, TAlign align);

class TAlignPanel;

// Whether child is placed by a Qt layout set on owner (directly or in a nested layout): such a child
// belongs to that layout, not to the alignment, whatever its Align says.
[[nodiscard]] bool IsInQtLayout(const QWidget* owner, const QWidget* child);

// The alignment of a TAlignPanel's children; the panel makes it and drives it. It is no QLayout: a
// Qt layout set on the panel (setLayout) is the panel's own, and the alignment gives it the part of
// the client area that the aligned children leave (where a client-aligned child would go).
class TAlignLayout {
public:
    explicit TAlignLayout(TAlignPanel* owner) : owner_(owner) {}

    // The size the owner needs around its visible children when it is `width` wide.
    [[nodiscard]] int ContentHeight(int width) const;
    // The width the owner needs around its visible children (auto width).
    [[nodiscard]] int ContentWidth() const;
    // Places the aligned children and resizes unaligned auto-sizing panels; returns the middle of the
    // client area that they leave (where client-aligned children and the Qt layout go).
    QRect PlaceChildren() const;

private:
    TAlignPanel* owner_;
};

// Base of the containers that align their children (bands, collapse panels).
//
// Two ways to place children, side by side: the toolkit's alignment (SetWidgetAlign(child,
// TAlign::alTop) and so on, above), and an ordinary Qt layout set on the panel
// (panel->setLayout(new QVBoxLayout)), which lays out its widgets in the client area (below a collapse
// panel's header, inside a band's border) and, with AutoSize, counts for the panel's size.
class TAlignPanel : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("PanelBased", "true")
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)

public:
    explicit TAlignPanel(QWidget* parent = nullptr);

    [[nodiscard]] TAlign Align() const { return WidgetAlign(this); }
    virtual void SetAlign(TAlign value);

    [[nodiscard]] bool AutoSize() const { return autoSize_; }
    virtual void SetAutoSize(bool value);
    // Auto size changes the width too unless the panel is stretched across (top or bottom aligned).
    [[nodiscard]] bool AutoSizesWidth() const;

    // The toolkit's align-disable count: while above 0 the children stay where they are; the
    // last EnableAlign places them at once.
    void DisableAlign();
    void EnableAlign();
    [[nodiscard]] bool AlignDisabled() const { return alignDisableCount_ > 0; }
    // Asks for the children to be placed again (and the automatic size to be recomputed), soon.
    void Realign();
    // Places the children now.
    void RealignNow();

    // The area the aligned children share, in the panel's own coordinates.
    [[nodiscard]] QRect ClientRect() const { return ClientRectOf(rect()); }
    [[nodiscard]] QRect ClientRectOf(QRect whole) const;

    [[nodiscard]] const TAlignLayout* AlignLayout() const { return &layout_; }

    // Sizes from the content: with AutoSize the size around the children, else the current size.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    // Narrows `rect` (the panel's whole rectangle) to the client area; the default keeps it whole.
    virtual void AdjustClientRect(QRect& rect) const;

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Resizes the panel itself to its automatic size when no container places it.
    void ApplyOwnAutoSize();
    // Lays out the Qt layout, if one is set, in `middle`.
    void PlaceQtLayout(const QRect& middle);

    TAlignLayout layout_{this};
    bool autoSize_ = false;
    int alignDisableCount_ = 0;
    bool placing_ = false;
    bool hadQtLayout_ = false;
};

} // namespace orma
