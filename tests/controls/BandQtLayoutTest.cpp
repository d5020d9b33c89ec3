// A Qt layout set on a band: its widgets inside the band's border, and the band's automatic size
// around what the layout asks for, with no warning from Qt.
#include "orma/controls/ov_Band.h"
#include "tests/controls/ControlsTestSupport.h"
#include "tests/support/QtWarnings.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace orma {
namespace {

TEST(BandQtLayout, LaysOutInsideTheBorderAndSizesTheBand) {
    const test::TQtWarnings warnings;
    QWidget window;
    window.resize(400, 300);
    Tov_Band* band = Tov_CustomBand::Create<Tov_Band>(&window);
    band->SetBorderWidth(6);
    band->SetAutoSize(true);
    band->SetAlign(TAlign::alTop);
    auto* row = new QHBoxLayout(band);
    auto* edit = new QLineEdit(QStringLiteral("info@example.org"));
    auto* button = new QPushButton(QStringLiteral("Prüfen"));
    row->addWidget(edit);
    row->addWidget(button);
    test::Settle(&window);

    const QRect client = band->ClientRect();
    EXPECT_EQ(client, band->rect().adjusted(6, 6, -6, -6));
    EXPECT_TRUE(client.contains(edit->geometry()));
    EXPECT_TRUE(client.contains(button->geometry()));
    EXPECT_LT(edit->geometry().right(), button->x());
    EXPECT_EQ(band->height(), 2 * 6 + row->sizeHint().height());

    // A band that a Qt layout holds tells it the size of its content.
    auto* column = new QVBoxLayout(&window);
    column->addWidget(band);
    test::Settle(&window);
    EXPECT_EQ(band->sizeHint().height(), 2 * 6 + row->sizeHint().height());
    EXPECT_TRUE(warnings.Messages().isEmpty()) << warnings.Messages().join('\n').toStdString();
}

TEST(BandQtLayout, ALayoutTakenAwayLeavesTheAlignmentAlone) {
    const test::TQtWarnings warnings;
    QWidget window;
    Tov_Band* band = Tov_CustomBand::Create<Tov_Band>(&window);
    band->SetBorderWidth(5);
    band->SetAutoSize(true);
    auto* layout = new QVBoxLayout(band);
    layout->addWidget(new QPushButton(QStringLiteral("Eins")));
    test::Settle(&window);
    EXPECT_NE(band->contentsMargins(), QMargins());
    delete layout;
    auto* edit = new QLineEdit(band);
    edit->setFixedHeight(30);
    SetWidgetAlign(edit, TAlign::alTop);
    edit->show();
    test::Settle(&window);
    EXPECT_EQ(band->contentsMargins(), QMargins());
    EXPECT_EQ(edit->geometry().top(), 5);
    EXPECT_TRUE(warnings.Messages().isEmpty()) << warnings.Messages().join('\n').toStdString();
}

} // namespace
} // namespace orma
