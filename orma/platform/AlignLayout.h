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
#include <QLayout>
#include <QWidget>

namespace orma {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// The toolkit's text alignment values.
enum TAlignment : int { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

// A control built on the toolkit's panel (class info "PanelBased", which derived classes inherit):
// the aligning panels and the auto-size label. Plain containers (QWidget, QFrame) stand for the
// toolkit's plain panel and count too.
[[nodiscard]] bool IsPanelBased(const QObject* object);

// A child's alignment inside its container; any widget may carry one (alNone when never set).
[[nodiscard]] TAlign WidgetAlign(const QWidget* widget);
// Stores the alignment and asks the widget's container to place its children again.
void SetWidgetAlign(QWidget* widget, TAlign align);

class TAlignPanel;

// The layout of a TAlignPanel; created by the panel itself. It holds no items: the panel's child
// widgets are its items (widgets added through addWidget become children and take part the same way).
class TAlignLayout final : public QLayout {
    Q_OBJECT
public:
    explicit TAlignLayout(TAlignPanel* owner);

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    [[nodiscard]] QLayoutItem* takeAt(int index) override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

    // The size the owner needs around its visible children when it is `width` wide.
    [[nodiscard]] int ContentHeight(int width) const;
    // The width the owner needs around its visible children (auto width).
    [[nodiscard]] int ContentWidth() const;

private:
    void PlaceChildren();

    TAlignPanel* owner_;
};

// Base of the containers that align their children (bands, collapse panels).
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
    // Asks for the children to be placed again (and the automatic size to be recomputed).
    void Realign();

    // The area the aligned children share, in the panel's own coordinates.
    [[nodiscard]] QRect ClientRect() const { return ClientRectOf(rect()); }
    [[nodiscard]] QRect ClientRectOf(QRect whole) const;

    [[nodiscard]] TAlignLayout* AlignLayout() const { return layout_; }

protected:
    // Narrows `rect` (the panel's whole rectangle) to the client area; the default keeps it whole.
    virtual void AdjustClientRect(QRect& rect) const;

    bool event(QEvent* event) override;

private:
    // Resizes the panel itself to its automatic size when no layout of its parent does it.
    void ApplyOwnAutoSize();

    TAlignLayout* layout_;
    bool autoSize_ = false;
    int alignDisableCount_ = 0;
};

} // namespace orma
