// The installed program, as `cmake --install` lays it out in a temporary prefix: it holds no path of
// the build folder, so it can never load code from there (whoever could create that folder would run
// code in the administrator's session), and it finds its browser-window plugin relative to itself.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orma::test {
namespace {

// Installs one component of the build into prefix, stripped as a package ships it.
void Install(const QString& prefix, const QString& component) {
    QProcess install;
    install.start(QStringLiteral("cmake"),
                  {QStringLiteral("--install"), QStringLiteral(ORMA_BUILD_DIR), QStringLiteral("--prefix"),
                   prefix, QStringLiteral("--component"), component, QStringLiteral("--strip")});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether bytes hold text as a narrow string or as UTF-16 (the form of a QStringLiteral).
bool HoldsText(const QByteArray& bytes, const QString& text) {
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes.contains(text.toUtf8()) || bytes.contains(utf16);
}

TEST(InstalledProgram, HoldsNoBuildFolderPath) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    Install(prefix.path(), QStringLiteral("program"));
    Install(prefix.path(), QStringLiteral("browserwindow"));
    const QDir root(prefix.path());
    const QString program = root.filePath(QStringLiteral(ORMA_INSTALL_BINDIR "/orma-admin-consent"));
    const QString plugin =
        root.filePath(QStringLiteral(ORMA_BROWSER_PLUGIN_INSTALL_DIR "/liborma_browserwindow.so"));
    for (const QString& path : {program, plugin}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = FileBytes(path);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_FALSE(HoldsText(bytes, QStringLiteral(ORMA_BUILD_DIR)));
    }
    // The one place the program looks besides its own folder: the plugin folder, relative to it.
    EXPECT_TRUE(HoldsText(FileBytes(program), QStringLiteral(ORMA_BROWSER_PLUGIN_RELATIVE_DIR)));
}

} // namespace
} // namespace orma::test
