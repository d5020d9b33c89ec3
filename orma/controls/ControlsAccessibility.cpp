/*
 * Supplies Qt's accessibility layer with interfaces for the label and the band. Qt calls the
 * installed factory with a class name, and the label's interface then computes its text from the
 * caption or description on each query, so no copy can go stale.
 */
#include "orma/controls/ControlsAccessibility.h"

#include "orma/controls/AutoSizeLabel.h"
#include "orma/controls/ov_Band.h"
#include "orma/controls/xprocs.DrawText.Html.h"

#include <QAccessibleWidget>

namespace orma {
namespace {

constexpr QChar kSoftHyphen(0x00AD);

class TAutoSizeLabelAccessible : public QAccessibleWidget {
public:
    explicit TAutoSizeLabelAccessible(TAutoSizeLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        const auto* label = static_cast<const TAutoSizeLabel*>(widget());
        const QString own = QAccessibleWidget::text(t);
        // Kinds of text other than name and description fall through to the last return, which
        // hands back this empty string.
        if (!own.isEmpty())
            return own; // an accessible name or description set on the widget wins, as with QLabel
        if (t == QAccessible::Name)
            return PlainHtmlText(label->Caption());
        if (t == QAccessible::Description)
            return PlainHtmlText(label->Description());
        return own;
    }
};

QAccessibleInterface* ControlsFactory(const QString& className, QObject* object) {
    // Qt retries with each base class name, so a Tov_Band, not listed here, is matched as
    // Tov_CustomBand; null leaves an object to other factories.
    if (className == QLatin1String("orma::TAutoSizeLabel"))
        return new TAutoSizeLabelAccessible(static_cast<TAutoSizeLabel*>(object));
    if (className == QLatin1String("orma::Tov_CustomBand"))
        return new QAccessibleWidget(static_cast<Tov_CustomBand*>(object), QAccessible::Pane);
    return nullptr;
}

} // namespace

QString PlainHtmlText(const QString& text) {
    QString plain;
    for (const auto& item : TokenizeHtmlText(PreprocessHtmlText(text)))
        if (item->fMode == TTextItem::kText)
            plain += item->fText;
    // Soft hyphens go without leaving a gap; then runs of white space shrink to one blank and the
    // ends are trimmed.
    return plain.remove(kSoftHyphen).simplified();
}

void NotifyAccessibleTextChanged(QObject* control, QAccessible::Event type) {
    QAccessibleEvent event(control, type);
    QAccessible::updateAccessibility(&event);
}

void InstallControlsAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(ControlsFactory);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace orma
