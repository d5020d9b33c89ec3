// The controls as Qt Designer shows them: an icon each, a size on the form that shows them, the
// design-time look (an empty label outlined, a panel that can be made taller than its children need),
// and only properties whose types Designer's property editor edits.
#include <QImage>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <gtest/gtest.h>

namespace {

// Loads the built Designer plugin and inspects its controls through the interfaces Designer itself
// uses. The loader is static, so the tests share one loaded plugin, and a plugin that fails to
// load gives an empty list instead of a crash. The tests take controls from that list, directly or
// by name, and create widgets on a local form, which owns and deletes them. What is checked is the
// icon and form XML, the design-time behaviour, and the property types read from the meta-object.
QList<QDesignerCustomWidgetInterface*> Controls() {
    static QPluginLoader loader(QStringLiteral(ORMA_DESIGNER_PLUGIN));
    auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
    return collection ? collection->customWidgets() : QList<QDesignerCustomWidgetInterface*>();
}

// The name must match in full, namespace included, because the callers use the result without a
// null check.
QDesignerCustomWidgetInterface* Control(const char* name) {
    for (QDesignerCustomWidgetInterface* control : Controls())
        if (control->name() == QLatin1String(name))
            return control;
    return nullptr;
}

TEST(DesignerLook, EachControlHasAnIconOfItsOwnAndASizeThatShowsIt) {
    // Without this stop, an empty list from a failed load would skip the loop and its checks.
    ASSERT_EQ(Controls().size(), 3);
    QSet<qint64> icons;
    for (QDesignerCustomWidgetInterface* control : Controls()) {
        SCOPED_TRACE(control->name().toStdString());
        ASSERT_FALSE(control->icon().isNull());
        icons.insert(control->icon().pixmap(22, 22).toImage().cacheKey() ^
                     qHashBits(control->icon().pixmap(22, 22).toImage().constBits(),
                               static_cast<size_t>(control->icon().pixmap(22, 22).toImage().sizeInBytes())));
        // The two elements must follow each other without white space:
        // <width>200</width><height>30</height> gives 200 and 30.
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("<width>(\\d+)</width><height>(\\d+)</height>"))
                .match(control->domXml());
        ASSERT_TRUE(size.hasMatch()) << control->domXml().toStdString();
        EXPECT_GE(size.captured(1).toInt(), 100);
        EXPECT_GE(size.captured(2).toInt(), 30);
    }
    EXPECT_EQ(icons.size(), 3) << "no two alike";
}

TEST(DesignerLook, AnEmptyLabelKeepsAnOutlinedPlaceAndAPanelCanBeMadeTaller) {
    QWidget form;
    form.resize(300, 300);
    QWidget* label = Control("orma::TAutoSizeLabel")->createWidget(&form);
    label->resize(200, 30);
    form.show();
    EXPECT_TRUE(label->property("DesignMode").toBool());
    label->setProperty("Caption", QStringLiteral("Beschriftung"));
    // Filled first, then emptied, so the 16 pixels below are the height after a caption was
    // removed.
    label->setProperty("Caption", QString());
    EXPECT_EQ(label->height(), 16);
    const QImage picture = label->grab().toImage();
    int outline = 0;
    // Counts exact mid-grey pixels in the top row. A dotted line colours only part of it, so a
    // quarter suffices: 200 pixels need at least 51.
    for (int x = 0; x < picture.width(); ++x)
        outline += picture.pixelColor(x, 0) == QColor(0x80, 0x80, 0x80);
    EXPECT_GT(outline, picture.width() / 4) << "the dotted outline along the top";

    QWidget* panel = Control("orma::TCollapsePanel")->createWidget(&form);
    (new QWidget(panel))->setGeometry(10, 30, 50, 20); // something to fold away
    // The form is already visible, so a panel added now stays hidden until shown itself; the
    // child, made earlier, appears with it.
    panel->show();
    panel->resize(200, 150);
    EXPECT_EQ(panel->height(), 150);
    // setProperty returns false for a name the class does not declare, so this also proves that
    // the property exists.
    ASSERT_TRUE(panel->setProperty("Collapse", true));
    EXPECT_TRUE(panel->property("Collapse").toBool());
    EXPECT_LT(panel->height(), 150) << "folded at once, without animation";
}

// The types Qt Designer's property editor has an editor for (enumerations and flags besides).
bool DesignerEdits(const QMetaProperty& property) {
    static const QSet<int> types = {
        QMetaType::Bool,   QMetaType::Int,     QMetaType::UInt,       QMetaType::Double, QMetaType::QString,
        QMetaType::QColor, QMetaType::QFont,   QMetaType::QSize,      QMetaType::QRect,  QMetaType::QPoint,
        QMetaType::QIcon,  QMetaType::QPixmap, QMetaType::QStringList};
    // Enumerations and flags have type ids of their own, which no fixed set could list.
    return property.isEnumType() || property.isFlagType() || types.contains(property.metaType().id());
}

TEST(DesignerLook, DesignerEditsEveryPropertyItShows) {
    QWidget form;
    for (QDesignerCustomWidgetInterface* control : Controls()) {
        const QMetaObject* meta = control->createWidget(&form)->metaObject();
        // Property indexes run from the base class down, so starting at QWidget's count skips the
        // inherited ones.
        for (int i = QWidget::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.isDesignable()) {
                EXPECT_TRUE(DesignerEdits(property))
                    << meta->className() << "::" << property.name() << " of type " << property.typeName();
            }
        }
    }
}

} // namespace
