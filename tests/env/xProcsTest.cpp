#include "orma/env/xProcs.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

namespace orma {
namespace {

// Stands for the user changing the system's menu font, and puts the old one back.
class TMenuFontChange {
public:
    explicit TMenuFontChange(const QFont& font) : previous_(QApplication::font("QMenu")) {
        QApplication::setFont(font, "QMenu");
    }
    ~TMenuFontChange() { QApplication::setFont(previous_, "QMenu"); }

private:
    QFont previous_;
};

TEST(xProcsTest, SystemMenuFontNameFollowsTheSystemOnEveryCall) {
    const QString first = SystemMenuFontName();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(SystemMenuFontName(), first);
    {
        TMenuFontChange change(QFont(QStringLiteral("Open Sans"), 11));
        EXPECT_EQ(SystemMenuFontName(), "Open Sans");
    }
    EXPECT_EQ(SystemMenuFontName(), first);
}

TEST(xProcsTest, AssignSystemMenuFontReplacesEveryProperty) {
    QFont menu(QStringLiteral("Open Sans"), 13, QFont::Bold);
    menu.setUnderline(true);
    TMenuFontChange change(menu);
    QFont font(QStringLiteral("Serif"), 30);
    font.setItalic(true);
    font.setStrikeOut(true);
    AssignSystemMenuFont(font);
    AssignSystemMenuFont(font); // a second time changes nothing
    EXPECT_EQ(font.family(), "Open Sans");
    EXPECT_EQ(font.pointSize(), 13);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.underline());
    EXPECT_FALSE(font.italic());
    EXPECT_FALSE(font.strikeOut());
    // Set on a widget it is taken whole, not merged with the widget's inherited font.
    EXPECT_EQ(font.resolveMask(), QFont::AllPropertiesResolved);
}

TEST(xProcsTest, StartUpSeededThePseudoRandomGenerator) {
    // Unseeded, the generator runs the sequence of seed 1.
    const int value = std::rand();
    std::srand(1);
    EXPECT_NE(value, std::rand());
    InitializeXProcs();
}

} // namespace
} // namespace orma
