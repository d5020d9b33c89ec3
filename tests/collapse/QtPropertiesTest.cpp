// The controls' Qt surface: each published property set by its name (as Designer and QML-free Qt code
// do) reads back, and its NOTIFY signal fires once with a change and not at all without one.
#include "orma/collapse/CollapsePanel.h"
#include "orma/controls/AutoSizeLabel.h"
#include "orma/controls/ov_Band.h"

#include <QLabel>
#include <QMargins>
#include <QMetaProperty>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace orma {
namespace {

// One row of the table: make builds the control under the given parent, and the property is then
// set to value by its name. The row's name becomes part of the test name, so it must be unique and
// made of letters, digits or underscores.
struct TPropertyCase {
    const char* name;
    std::function<QWidget*(QWidget* parent)> make;
    const char* property;
    QVariant value;
};

// GoogleTest finds this operator through the type's namespace and prints the row's name in its
// messages instead of the raw bytes.
std::ostream& operator<<(std::ostream& out, const TPropertyCase& c) {
    return out << c.name;
}

class QtProperties : public ::testing::TestWithParam<TPropertyCase> {};

TEST_P(QtProperties, SetByNameReadsBackAndNotifiesOnlyAChange) {
    QWidget form;
    // The form is the parent and deletes the control when the test ends.
    QWidget* control = GetParam().make(&form);
    const QMetaObject* meta = control->metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty(GetParam().property));
    // An unknown name gives index -1 and an invalid property. Without this stop, setProperty would
    // merely add a dynamic property of that name.
    ASSERT_TRUE(property.isValid());
    ASSERT_TRUE(property.hasNotifySignal());
    QSignalSpy spy(control, property.notifySignal());
    ASSERT_TRUE(control->setProperty(GetParam().property, GetParam().value));
    EXPECT_EQ(control->property(GetParam().property), GetParam().value);
    // Stops here if nothing was recorded, because the next line reads the first entry.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0), GetParam().value);
    control->setProperty(GetParam().property, GetParam().value);
    EXPECT_EQ(spy.count(), 1);
}

QWidget* MakePanel(QWidget* parent) {
    auto* panel = new TCollapsePanel(parent);
    // Without steps a collapse completes within the SetCollapse call. The signal test relies on
    // this, as it checks the log straight afterwards without running the event loop.
    panel->SetExpandSteps(0);
    new QLabel(QStringLiteral("Inhalt"), panel); // a panel without children cannot collapse by itself
    return panel;
}
QWidget* MakeLabel(QWidget* parent) {
    return new TAutoSizeLabel(parent);
}
QWidget* MakeBand(QWidget* parent) {
    return Tov_CustomBand::Create<Tov_Band>(parent);
}

// Each value has to differ from what the freshly made control holds, or no signal would come and
// the count of 1 would fail. So ParentColor is set to false where the other switches are set to
// true, and ExpandSteps to 12 where MakePanel has set 0.
INSTANTIATE_TEST_SUITE_P(
    Controls, QtProperties,
    ::testing::Values(TPropertyCase{"PanelCollapse", MakePanel, "Collapse", true},
                      TPropertyCase{"PanelCaption", MakePanel, "Caption", QStringLiteral("Konten")},
                      TPropertyCase{"PanelExpandSteps", MakePanel, "ExpandSteps", 12},
                      TPropertyCase{"PanelAccordion", MakePanel, "CollapseOtherPanels", true},
                      TPropertyCase{"LabelCaption", MakeLabel, "Caption", QStringLiteral("Mandant")},
                      TPropertyCase{"LabelDescription", MakeLabel, "Description", QStringLiteral("Die ID")},
                      TPropertyCase{"BandBorderWidth", MakeBand, "BorderWidth", 2},
                      TPropertyCase{"BandMargins", MakeBand, "Margins",
                                    QVariant::fromValue(QMargins(1, 2, 3, 4))},
                      TPropertyCase{"BandUseMargins", MakeBand, "UseMargins", true},
                      TPropertyCase{"BandParentColor", MakeBand, "ParentColor", false},
                      TPropertyCase{"BandParentBackground", MakeBand, "ParentBackground", true},
                      TPropertyCase{"BandDesignMode", MakeBand, "DesignMode", true}),
    [](const ::testing::TestParamInfo<TPropertyCase>& info) { return std::string(info.param.name); });

// The events and the signals beside them come in the same order.
TEST(QtSignals, PanelSignalsFollowItsEvents) {
    QWidget form;
    auto* panel = static_cast<TCollapsePanel*>(MakePanel(&form));
    QStringList log;
    panel->OnBeforeCollapse = [&](QObject*) { log << "OnBeforeCollapse"; };
    panel->OnAfterCollapse = [&](QObject*) { log << "OnAfterCollapse"; };
    QObject::connect(panel, &TCollapsePanel::BeforeCollapse, [&] { log << "BeforeCollapse"; });
    QObject::connect(panel, &TCollapsePanel::AfterCollapse, [&] { log << "AfterCollapse"; });
    QObject::connect(panel, &TCollapsePanel::CollapseChanged,
                     [&](bool collapsed) { log << QStringLiteral("CollapseChanged %1").arg(collapsed); });
    panel->SetCollapse(true);
    // Each event handler runs just before the signal of the same name, and CollapseChanged comes
    // last, once the collapse is complete. The flag is true, which arg writes as 1.
    EXPECT_EQ(log, QStringList({"OnBeforeCollapse", "BeforeCollapse", "OnAfterCollapse", "AfterCollapse",
                                "CollapseChanged 1"}));
}

} // namespace
} // namespace orma
