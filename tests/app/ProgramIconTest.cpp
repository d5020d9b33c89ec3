// The window icon: the theme's icon where the program's is installed, the bundled one where not.
#include "app/ProgramIcon.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace orma {
namespace {

// Points the icon theme at a folder of the test's own while it lives.
class ProgramIconTheme : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(themes_.isValid());
        QIcon::setThemeSearchPaths({themes_.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }
    void TearDown() override {
        QIcon::setThemeSearchPaths(searchPaths_);
        QIcon::setThemeName(themeName_);
    }
    // Installs the program's 48-pixel icon into the theme, as the package lays it out.
    void Install() {
        const QDir hicolor(themes_.filePath(QStringLiteral("hicolor")));
        ASSERT_TRUE(QDir().mkpath(hicolor.filePath(QStringLiteral("48x48/apps"))));
        QFile index(hicolor.filePath(QStringLiteral("index.theme")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
                    "[48x48/apps]\nSize=48\nContext=Applications\nType=Threshold\n");
        index.close();
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORMA_ICON_DIR "/48x48/apps/orma-admin-consent.png"),
                                hicolor.filePath(QStringLiteral("48x48/apps/orma-admin-consent.png"))));
    }

    const QStringList searchPaths_ = QIcon::themeSearchPaths();
    const QString themeName_ = QIcon::themeName();
    QTemporaryDir themes_;
};

TEST_F(ProgramIconTheme, WithoutAnInstalledIconTheBundledOneHasEverySize) {
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.name().isEmpty()); // not the theme's
    QList<QSize> sizes;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        sizes << QSize(size, size);
    QList<QSize> available = icon.availableSizes();
    std::sort(available.begin(), available.end(),
              [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
    EXPECT_EQ(available, sizes);
    EXPECT_EQ(icon.pixmap(QSize(64, 64)).size(), QSize(64, 64));
}

TEST_F(ProgramIconTheme, TheInstalledIconIsTheOneShown) {
    Install();
    const QIcon icon = ProgramIcon();
    EXPECT_EQ(icon.name(), QString::fromLatin1(kProgramIconName));
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(48, 48)});
}

} // namespace
} // namespace orma
