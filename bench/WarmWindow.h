#pragma once
// Whether the program's web-engine warm-up is done: its hidden browser window waits on the blank page.
#include <QApplication>
#include <QDialog>
#include <QUrl>
#include <QWidget>

namespace orma::bench {

inline bool WarmWindowWaits() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && !dialog->isVisible())
            for (QWidget* child : dialog->findChildren<QWidget*>())
                if (child->inherits("QWebEngineView") &&
                    child->property("url").toUrl() == QUrl(QStringLiteral("about:blank")))
                    return true;
    return false;
}

} // namespace orma::bench
