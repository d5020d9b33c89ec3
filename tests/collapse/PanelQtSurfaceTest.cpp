// The collapse panel's Qt surface beside the toolkit's names: QColor and Qt::Alignment through
// setProperty, and slots that QMetaObject::invokeMethod, a string-based connection and Designer's signal
// and slot editor reach.
#include "orma/collapse/CollapsePanel.h"
#include "orma/controls/ov_Band.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <string>

namespace orma {
namespace {

TCollapsePanel* NewPanel(QWidget* parent) {
    auto* panel = new TCollapsePanel(parent);
    // The tests below read the panel's state straight after a call, without running the event
    // loop.
    panel->SetExpandSteps(0);
    new QLabel(QStringLiteral("Inhalt"), panel); // a panel without children only stores a collapse
    return panel;
}

TEST(PanelQtSurface, ColourAndAlignmentAsQtTypes) {
    QWidget form;
    TCollapsePanel* panel = NewPanel(&form);
    // For a name that is not a declared property, setProperty stores a dynamic one and returns
    // false, so the assertion also proves that "Color" is declared.
    ASSERT_TRUE(panel->setProperty("Color", QColor(Qt::red)));
    EXPECT_EQ(panel->Color(), clRed);
    // Setting a colour of its own ends the panel's use of its parent's colour.
    EXPECT_FALSE(panel->ParentColor());
    EXPECT_EQ(panel->property("Color").value<QColor>(), QColor(Qt::red));

    struct TCase {
        QVariant value;
        TAlignment expected;
    };
    // Each expected value differs from the one before, so a setter that did nothing would show.
    // AlignTop in the second case must not disturb the horizontal part. In Qt, AlignLeading and
    // AlignTrailing equal AlignLeft and AlignRight, and the last case passes a plain int.
    for (const TCase& c :
         {TCase{QVariant::fromValue(Qt::Alignment(Qt::AlignRight)), taRightJustify},
          TCase{QVariant::fromValue(Qt::Alignment(Qt::AlignHCenter | Qt::AlignTop)), taCenter},
          TCase{QVariant::fromValue(Qt::Alignment(Qt::AlignLeading)), taLeftJustify},
          TCase{QVariant(int(Qt::AlignTrailing)), taRightJustify}}) {
        SCOPED_TRACE(c.value.toInt());
        ASSERT_TRUE(panel->setProperty("Alignment", c.value));
        EXPECT_EQ(panel->Alignment(), c.expected);
    }
}

TEST(PanelQtSurface, SlotsThroughInvokeMethodAndStringConnections) {
    QWidget form;
    TCollapsePanel* panel = NewPanel(&form);
    QSignalSpy changes(panel, &TCollapsePanel::CollapseChanged);
    struct TCall {
        const char* slot;
        bool collapsedAfter;
    };
    // The second "collapse" finds the panel collapsed already. These five calls give four changes,
    // and setCollapsed and setExpanded below bring the count to 6.
    for (const TCall& call : {TCall{"toggle", true}, TCall{"toggle", false}, TCall{"collapse", true},
                              TCall{"collapse", true}, TCall{"expand", false}}) {
        SCOPED_TRACE(call.slot);
        // The slot is looked up by name at run time; false means that no such slot can be invoked.
        ASSERT_TRUE(QMetaObject::invokeMethod(panel, call.slot));
        EXPECT_EQ(panel->isCollapsed(), call.collapsedAfter);
        EXPECT_EQ(panel->isExpanded(), !call.collapsedAfter);
    }
    ASSERT_TRUE(QMetaObject::invokeMethod(panel, "setCollapsed", Q_ARG(bool, true)));
    EXPECT_TRUE(panel->Collapse());
    ASSERT_TRUE(QMetaObject::invokeMethod(panel, "setExpanded", Q_ARG(bool, true)));
    EXPECT_TRUE(panel->Expand());
    EXPECT_EQ(changes.count(), 6) << "a change each, none for the collapse of a collapsed panel";

    // As a form made in Designer connects a button to the panel.
    QPushButton button(QStringLiteral("Umschalten"), &form);
    // SIGNAL and SLOT are matched as strings at run time, so a wrong signature compiles and shows
    // only in the result of connect.
    ASSERT_TRUE(QObject::connect(&button, SIGNAL(clicked()), panel, SLOT(toggle())));
    // The panel is expanded at this point. Both objects live on this thread, so toggle() has run
    // when click() returns.
    button.click();
    EXPECT_TRUE(panel->Collapse());
}

TEST(PanelQtSurface, ABandsColourIsAQColorToo) {
    QWidget form;
    Tov_Band* band = Tov_CustomBand::Create<Tov_Band>(&form);
    // Before a colour is set, the band reports the form's background.
    EXPECT_EQ(band->property("Color").value<QColor>(), form.palette().color(form.backgroundRole()));
    band->SetUseDefaultColorHandling(true);
    // The channels differ from one another, so red and blue swapped in the conversion would fail
    // below.
    ASSERT_TRUE(band->setProperty("Color", QColor(0x20, 0x40, 0x60)));
    EXPECT_EQ(band->Color(), RGBToColor(0x20, 0x40, 0x60));
}

} // namespace
} // namespace orma
