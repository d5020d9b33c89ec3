#pragma once
// The notice the web-view window shows in place of a page that could not be loaded: what happened,
// what the administrator can do, and the technical detail in smaller print under it, all selectable
// and copyable with the keyboard; "Erneut versuchen" loads the page again.
#include "orma/auth/ov_WebViewWindow.Browsing.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orma {

class TLoadFailurePanel : public QWidget {
    Q_OBJECT
public:
    explicit TLoadFailurePanel(QWidget* parent = nullptr);

    // Shows notice; the retry button takes the focus (Enter retries) and says the notice to a screen
    // reader. Call it once the panel is shown.
    void Show(const TLoadFailureNotice& notice);

    [[nodiscard]] QLabel* Heading() const { return heading_; }
    [[nodiscard]] QLabel* Explanation() const { return explanation_; }
    [[nodiscard]] QLabel* Details() const { return details_; }
    [[nodiscard]] QPushButton* RetryButton() const { return retry_; }

signals:
    void Retry();

private:
    QLabel* heading_;
    QLabel* explanation_;
    QLabel* details_;
    QPushButton* retry_;
};

} // namespace orma
