// The auto-size label among Qt widgets: in a row of a QHBoxLayout it is as wide as its text, as QLabel
// is; its colour and alignment take Qt's types; QLabel's slots set its caption.
#include "orma/controls/AutoSizeLabel.h"
#include "tests/controls/ControlsTestSupport.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace orma {
namespace {

using test::FixedTestFont;
using test::Settle;

// The line edit has the only stretch factor and takes the spare width, which leaves the label at
// its size hint.
TEST(LabelQtSurface, InARowItIsAsWideAsItsTextAsQLabelIs) {
    QWidget window;
    window.resize(640, 100);
    auto* row = new QHBoxLayout(&window);
    auto* label = new TAutoSizeLabel;
    label->setFont(FixedTestFont());
    label->SetCaption(QStringLiteral("Mandanten-ID <B>erforderlich</B>"));
    auto* reference = new QLabel(QStringLiteral("Mandanten-ID"));
    reference->setFont(FixedTestFont());
    row->addWidget(label);
    row->addWidget(reference);
    row->addWidget(new QLineEdit, 1);
    Settle(&window);

    const int border = label->BorderWidth();
    // The bold word is measured in its own font and added to the plain part, whose trailing blank
    // counts as plain text. Rounding the two widths separately can differ from the label's result,
    // hence the tolerance of one pixel.
    QFont bold = ExtentFont(FixedTestFont());
    bold.setBold(true);
    const int textWidth =
        QFontMetrics(ExtentFont(FixedTestFont())).horizontalAdvance(QStringLiteral("Mandanten-ID ")) +
        QFontMetrics(bold).horizontalAdvance(QStringLiteral("erforderlich"));
    EXPECT_NEAR(label->width(), 2 * border + textWidth, 1);
    EXPECT_EQ(label->width(), label->sizeHint().width());
    EXPECT_LT(label->width(), window.width() / 2) << "not the width it happened to have";
    EXPECT_EQ(label->height(), 2 * border + QFontMetrics(FixedTestFont()).height()) << "one line";
    // The same text as QLabel sizes it, the borders apart.
    EXPECT_NEAR(QFontMetrics(FixedTestFont()).horizontalAdvance(QStringLiteral("Mandanten-ID")),
                reference->sizeHint().width(), 1);
}

TEST(LabelQtSurface, QtTypesAndQLabelsSlots) {
    QWidget form;
    auto* label = new TAutoSizeLabel(&form);
    // setProperty returns false for a name that is not a declared property, so the assertion also
    // proves that the property exists and accepts Qt's type.
    ASSERT_TRUE(label->setProperty("Color", QColor(Qt::red)));
    EXPECT_EQ(label->Color(), clRed);
    ASSERT_TRUE(label->setProperty("Alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignRight))));
    EXPECT_EQ(label->Alignment(), taRightJustify);
    ASSERT_TRUE(label->setProperty("Alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignHCenter))));
    EXPECT_EQ(label->Alignment(), taCenter);
    // The value read back may carry vertical flags too, so only the horizontal part is compared.
    EXPECT_EQ(label->property("Alignment").value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);

    // Called by name, as a string-based connection would do; invokeMethod returns false if the
    // label has no such invokable method with a matching parameter.
    ASSERT_TRUE(QMetaObject::invokeMethod(label, "setText", Q_ARG(QString, QStringLiteral("Mandant"))));
    EXPECT_EQ(label->Caption(), QStringLiteral("Mandant"));
    EXPECT_EQ(label->text(), QStringLiteral("Mandant"));
    ASSERT_TRUE(QMetaObject::invokeMethod(label, "clear"));
    EXPECT_TRUE(label->Caption().isEmpty());
}

} // namespace
} // namespace orma
