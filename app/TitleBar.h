#pragma once
// The main window's own title bar, drawn by the program on a frameless window: the caption centred,
// a close button, the window moved by dragging the strip. Its colours follow the window's activity.
#include <QAbstractButton>
#include <QColor>
#include <QPoint>
#include <QWidget>
#include <optional>

namespace orma {

struct TTitleColors {
    QColor text;
    QColor background;
};

// The title strip's colours for an active or inactive window.
[[nodiscard]] TTitleColors TitleBarColors(bool active);
// The caption button's colours: an inactive window shows it like the strip; an active one shows
// the pressed state over the hover state over the normal one.
[[nodiscard]] TTitleColors CaptionButtonColors(bool active, bool hover, bool pressed);

class TCaptionCloseButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit TCaptionCloseButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

class TTitleBar final : public QWidget {
    Q_OBJECT
public:
    explicit TTitleBar(QWidget* window);

    // The strip's height; the close button takes the same height and 1.5 times it in width.
    void SetStripHeight(int height);
    [[nodiscard]] TCaptionCloseButton* CloseButton() const { return closeButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCaptionCloseButton* closeButton_;
    // Where the window was grabbed, for platforms that cannot move a window themselves.
    std::optional<QPoint> dragOffset_;
};

} // namespace orma
