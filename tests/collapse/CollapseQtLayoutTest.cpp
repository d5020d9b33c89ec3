// A Qt layout set on a collapse panel, the first thing a Qt developer tries: it lays out its widgets in
// the client area below the header, folds with the panel and decides the panel's expanded height, with
// no warning from Qt.
#include "orma/collapse/CollapsePanel.Styles.Default.h"
#include "orma/collapse/CollapsePanel.h"
#include "orma/controls/AutoSizeLabel.h"
#include "tests/support/QtWarnings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace orma {
namespace {

struct TFormWithPanel {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TCollapsePanel* panel = nullptr;
    QVBoxLayout* layout = nullptr;
    QList<QWidget*> children;
};

// How the layout comes to the panel: set on it, or made with the panel as its parent.
enum class TLayoutSet { SetLayout, Constructor };

TFormWithPanel PanelWithThreeChildren(TLayoutSet how) {
    TFormWithPanel form;
    form.window->resize(320, 400);
    form.panel = new TCollapsePanel(form.window.get());
    form.panel->SetCaption(QStringLiteral("Konto"));
    form.panel->setGeometry(0, 0, 300, 100);
    form.panel->SetExpandSteps(0);
    if (how == TLayoutSet::SetLayout) {
        form.layout = new QVBoxLayout;
        form.panel->setLayout(form.layout);
    } else {
        form.layout = new QVBoxLayout(form.panel);
    }
    form.children = {new QLabel(QStringLiteral("Postfach:")),
                     new QLineEdit(QStringLiteral("info@example.org")),
                     new QPushButton(QStringLiteral("Prüfen"))};
    for (QWidget* child : form.children)
        form.layout->addWidget(child);
    form.window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.window.get()));
    QCoreApplication::processEvents();
    return form;
}

class CollapseQtLayout : public ::testing::TestWithParam<TLayoutSet> {
protected:
    void SetUp() override { CollapseHolder()->SetCollapsStyleObj(std::make_unique<TCollapsStyleStandard>()); }
    void TearDown() override {
        CollapseHolder()->SetCollapsStyleObj(std::make_unique<TCollapsStyleInvert>());
    }
    test::TQtWarnings warnings;
};

TEST_P(CollapseQtLayout, LaysOutBelowTheHeaderFoldsAndSizesThePanel) {
    TFormWithPanel form = PanelWithThreeChildren(GetParam());
    TCollapsePanel* panel = form.panel;
    ASSERT_EQ(panel->layout(), form.layout);

    // Expanded: the three children one under the other inside the client area, below the header.
    const QRect client = panel->ClientRect();
    EXPECT_GE(client.top(), panel->CollapsePanelHeaderHeight());
    int previousBottom = client.top() - 1;
    for (QWidget* child : form.children) {
        EXPECT_TRUE(client.contains(child->geometry())) << child->metaObject()->className();
        EXPECT_GT(child->y(), previousBottom);
        previousBottom = child->geometry().bottom();
    }
    // The automatic height: the header and frame around what the layout asks for.
    const int insets = panel->height() - client.height();
    EXPECT_EQ(panel->height(), insets + form.layout->sizeHint().height());
    EXPECT_EQ(panel->HeightExpanded(), panel->height());

    // Collapsed: the style's collapsed height, the children out of sight.
    panel->SetCollapse(true);
    EXPECT_EQ(panel->height(), CollapseHolder()->CollapsStyleObj()->GetCollapsePanelCollapseHeight(panel));
    for (QWidget* child : form.children)
        EXPECT_GE(child->y(), panel->height());

    // Expanded again: back where they were, the panel as high as before.
    panel->SetCollapse(false);
    EXPECT_EQ(panel->height(), insets + form.layout->sizeHint().height());
    EXPECT_EQ(form.children.front()->y(), client.top() + form.layout->contentsMargins().top());

    // A taller child makes the panel taller.
    form.children[1]->setFixedHeight(80);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->height(), insets + form.layout->sizeHint().height());
    EXPECT_TRUE(warnings.Messages().isEmpty()) << warnings.Messages().join('\n').toStdString();
}

TEST_P(CollapseQtLayout, SharesTheClientAreaWithTopAlignedChildren) {
    TFormWithPanel form = PanelWithThreeChildren(GetParam());
    auto* label = new TAutoSizeLabel(form.panel);
    label->SetCaption(QStringLiteral("Oben ausgerichtet"));
    label->SetAlign(TAlign::alTop);
    label->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(label->y(), form.panel->ClientRect().top());
    EXPECT_GE(form.children.front()->y(), label->geometry().bottom());
    // The client area holds exactly the label and what the layout asks for.
    EXPECT_EQ(form.panel->ClientRect().height(), label->height() + form.layout->sizeHint().height());
    EXPECT_TRUE(warnings.Messages().isEmpty()) << warnings.Messages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, CollapseQtLayout,
                         ::testing::Values(TLayoutSet::SetLayout, TLayoutSet::Constructor),
                         [](const auto& info) {
                             return info.param == TLayoutSet::SetLayout ? "SetLayout" : "LayoutConstructor";
                         });

} // namespace
} // namespace orma
