// What a collapse panel tells assistive technology: a group named by its caption that is expandable,
// says whether it is expanded or collapsed, and offers a toggle action (as a checkable QGroupBox offers
// its own), with Space and Enter as its keys where the panel takes the focus.
#include "orma/collapse/CollapsePanel.h"

#include <QAccessibleWidget>

namespace orma {
namespace {

// QAccessibleWidget is its own action interface.
class TCollapsePanelAccessible : public QAccessibleWidget {
public:
    explicit TCollapsePanelAccessible(TCollapsePanel* panel)
        : QAccessibleWidget(panel, QAccessible::Grouping) {}

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        return t == QAccessible::Name && own.isEmpty() ? CaptionAsShown() : own;
    }

    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (Panel()->AsPanel())
            return s;
        s.expandable = true;
        s.expanded = !Panel()->Collapse();
        s.collapsed = Panel()->Collapse();
        return s;
    }

    [[nodiscard]] QStringList actionNames() const override {
        return Panel()->AsPanel() ? QStringList() : QStringList{toggleAction()};
    }

    void doAction(const QString& name) override {
        if (name == toggleAction() && !Panel()->AsPanel())
            Panel()->toggle();
    }

    [[nodiscard]] QStringList keyBindingsForAction(const QString& name) const override {
        if (name != toggleAction() || !(Panel()->focusPolicy() & Qt::TabFocus))
            return {};
        return {QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText),
                QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText)};
    }

private:
    [[nodiscard]] TCollapsePanel* Panel() const { return static_cast<TCollapsePanel*>(widget()); }
    // The header draws "&&" as one "&": the name is what the user sees.
    [[nodiscard]] QString CaptionAsShown() const {
        return Panel()->CaptionDoubleAmpersand().replace(QStringLiteral("&&"), QStringLiteral("&"));
    }
};

QAccessibleInterface* CollapsePanelFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("orma::TCollapsePanel"))
        return new TCollapsePanelAccessible(static_cast<TCollapsePanel*>(object));
    return nullptr;
}

} // namespace

void TCollapsePanel::InstallAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(CollapsePanelFactory);
        return true;
    }();
    static_cast<void>(installed);
}

void TCollapsePanel::NotifyExpandedChanged() {
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void TCollapsePanel::NotifyCaptionChanged() {
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace orma
