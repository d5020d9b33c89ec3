// Collapse panels in a scroll area: plain ones with controls inside, an accordion group, a plain
// panel mode, the style switch and the collapse panels' scale percent. The panels remember their
// state per user (AutoSave).
//
//     orma-collapse-gallery [--screenshot FILE] [--animate]
//
// A screenshot shows the panels at rest: they change without animation then. With --animate the
// panel "Mehr Text" collapses and expands without end and the steps it takes (height changes, one per
// tick of the animation thread) are printed once a second: the rate of the animation, for
// bench/idle-cpu.sh.
#include "app/ModuleOrder.h"
#include "examples/shared/ExampleScreenshot.h"
#include "orma/collapse/CollapsePanel.h"
#include "orma/platform/AlignLayout.h"
#include "orma/platform/StartupSequence.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace orma {
namespace {

// A child stacked from the top of the panel's client area at its natural height.
template <typename Widget> Widget* AddTop(TCollapsePanel* panel, Widget* widget) {
    widget->setParent(panel);
    widget->resize(widget->sizeHint());
    SetWidgetAlign(widget, TAlign::alTop);
    return widget;
}

TCollapsePanel* NewPanel(QWidget* parent, const QString& caption, const QString& saveName) {
    auto* panel = new TCollapsePanel(parent);
    panel->SetCaption(caption);
    panel->SetAutoSaveByName(saveName);
    panel->SetAutoSave(true);
    panel->SetAutoLoad(true);
    parent->layout()->addWidget(panel);
    return panel;
}

void FillSettingsPanel(TCollapsePanel* panel) {
    AddTop(panel, new QLabel(QStringLiteral("Name des Postfachs:")));
    AddTop(panel, new QLineEdit(QStringLiteral("info@example.org")));
    AddTop(panel, new QCheckBox(QStringLiteral("Nachrichten nach dem Abholen löschen")));
    AddTop(panel, new QCheckBox(QStringLiteral("Anhänge getrennt speichern")));
}

void FillAccordion(QWidget* group) {
    const QString names[] = {QStringLiteral("Eingang"), QStringLiteral("Ausgang"), QStringLiteral("Archiv")};
    for (const QString& name : names) {
        TCollapsePanel* panel = NewPanel(group, QStringLiteral("Akkordeon: %1").arg(name),
                                         QStringLiteral("Gallery %1").arg(name));
        AddTop(panel, new QLabel(QStringLiteral("Nur eines dieser drei Panels ist offen.")));
        AddTop(panel, new QLineEdit(QStringLiteral("Ordner %1").arg(name)));
        panel->SetCollapseOtherPanels(true);
    }
}

QWidget* Toolbar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    row->addWidget(new QLabel(QStringLiteral("Skalierung %:"), bar));
    auto* percent = new QSpinBox(bar);
    percent->setRange(50, 300);
    percent->setSingleStep(25);
    percent->setValue(CollapsePanelScaler()->ScalePercent());
    QObject::connect(percent, &QSpinBox::valueChanged, bar, [](int value) {
        RunGuarded([value] { CollapsePanelScaler()->SetScalePercent(value); });
    });
    row->addWidget(percent);
    auto* style = new QComboBox(bar);
    style->addItem(QStringLiteral("Anfangsstil"));
    for (const TCollapsStyleEntry& entry : CollapseHolder()->RegisteredStyles())
        style->addItem(entry.name);
    QObject::connect(style, &QComboBox::currentIndexChanged, bar, [style](int index) {
        if (index > 0)
            CollapseHolder()->SetCollapsStyle(style->currentText());
    });
    row->addWidget(style);
    auto* animate = new QCheckBox(QStringLiteral("Animation"), bar);
    animate->setChecked(CollapseAnimationEnabled);
    QObject::connect(animate, &QCheckBox::toggled, bar, [](bool on) { CollapseAnimationEnabled = on; });
    row->addWidget(animate);
    row->addStretch();
    return bar;
}

QWidget* PanelColumn(QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(4);
    FillSettingsPanel(
        NewPanel(column, QStringLiteral("Postfach & Abholung"), QStringLiteral("Gallery Postfach")));

    auto* group = new QWidget(column);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(4);
    FillAccordion(group);
    layout->addWidget(group);

    TCollapsePanel* more = NewPanel(column, QStringLiteral("Mehr Text"), QStringLiteral("Gallery Text"));
    for (int i = 1; i <= 8; ++i)
        AddTop(more, new QLabel(QStringLiteral("Zeile %1 eines längeren Inhalts").arg(i)));
    AddTop(more, new QPushButton(QStringLiteral("Schaltfläche")));

    TCollapsePanel* plain = NewPanel(column, QStringLiteral("Ohne Kopf"), QStringLiteral("Gallery Plain"));
    AddTop(plain, new QLabel(QStringLiteral("Dieses Panel verhält sich wie ein einfaches Panel (AsPanel).")));
    plain->SetAsPanel(true);

    layout->addStretch();
    return column;
}

// Counts the resizes of the widget it watches and prints them once a second.
class TStepsPerSecond final : public QObject {
public:
    explicit TStepsPerSecond(QWidget* watched) : QObject(watched) {
        watched->installEventFilter(this);
        auto* second = new QTimer(this);
        connect(second, &QTimer::timeout, this, [this] {
            std::printf("animation steps in the last second: %d\n", steps_);
            std::fflush(stdout);
            steps_ = 0;
        });
        second->start(1000);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            ++steps_;
        return QObject::eventFilter(watched, event);
    }

private:
    int steps_ = 0;
};

// Each animation's end starts the next one the other way, so the panel never rests.
void AnimateWithoutEnd(TCollapsePanel* panel) {
    panel->OnAfterCollapse = [panel](QObject*) { panel->SetCollapse(false); };
    panel->OnAfterExpand = [panel](QObject*) { panel->SetCollapse(true); };
    new TStepsPerSecond(panel);
    panel->SetCollapse(!panel->Collapse());
}

} // namespace
} // namespace orma

int main(int argc, char** argv) {
    orma::TStartupSequence sequence(argc, argv, orma::ProgramModules());
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Collapse Gallery"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const orma::TExampleScreenshot screenshot(parser);
    const QCommandLineOption animate(QStringLiteral("animate"),
                                     QStringLiteral("Collapses and expands one panel without end."));
    parser.addOption(animate);
    parser.process(sequence.Application());
    if (screenshot.Wanted())
        orma::CollapseAnimationAllowed = false;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Collapse-Panels"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(orma::Toolbar(&window));
    auto* scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    scroll->setWidget(orma::PanelColumn(scroll));
    layout->addWidget(scroll);
    window.resize(480, 520);
    if (screenshot.Wanted())
        return screenshot.Save(window);
    window.show();
    if (parser.isSet(animate))
        for (orma::TCollapsePanel* panel : window.findChildren<orma::TCollapsePanel*>())
            if (panel->Caption() == QStringLiteral("Mehr Text"))
                orma::AnimateWithoutEnd(panel);
    return sequence.Application().exec();
}
