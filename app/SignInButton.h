#pragma once
// The sign-in button: the identity provider's four-square mark and "Bei Microsoft anmelden" on a
// light field with a thin grey frame, drawn by the program at the device pixels it covers. It never
// takes the keyboard focus; Alt+B presses it.
#include <QAbstractButton>
#include <QImage>
#include <QSize>

namespace orma {

// The picture's design size in pixels.
inline constexpr QSize kSignInPictureSize{215, 41};

// The picture at the given size (24 bits per pixel); the design is laid out for 215 × 41 and
// scaled proportionally to other sizes.
[[nodiscard]] QImage SignInPicture(QSize size);

class TSignInButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit TSignInButton(QWidget* parent);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage picture_; // at device pixels
    bool hovered_ = false;
};

} // namespace orma
