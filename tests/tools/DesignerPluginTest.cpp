// The Designer plugin as Qt Designer loads it: a collection of the three controls, each made in a
// form with the class name and header that Designer writes into a .ui file.
#include <QPluginLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <gtest/gtest.h>

namespace {

TEST(DesignerPlugin, LoadsAndMakesEachControl) {
    QPluginLoader loader(QStringLiteral(ORMA_DESIGNER_PLUGIN));
    auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
    ASSERT_NE(collection, nullptr) << loader.errorString().toStdString();
    QWidget form;
    QStringList names;
    for (QDesignerCustomWidgetInterface* control : collection->customWidgets()) {
        names << control->name();
        QWidget* made = control->createWidget(&form);
        ASSERT_NE(made, nullptr) << control->name().toStdString();
        EXPECT_EQ(QString::fromLatin1(made->metaObject()->className()), control->name());
        EXPECT_EQ(made->parentWidget(), &form);
        EXPECT_TRUE(control->includeFile().startsWith(QStringLiteral("orma/")));
        EXPECT_TRUE(control->domXml().contains(QStringLiteral("class=\"%1\"").arg(control->name())));
    }
    EXPECT_EQ(names, QStringList({"orma::Tov_Band", "orma::TAutoSizeLabel", "orma::TCollapsePanel"}));
}

} // namespace
