// The program started where no graphical session can be opened: a German message on standard error
// and exit code 1, never Qt's abort.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace orma {
namespace {

TEST(StartWithoutDisplay, SaysSoInGermanAndExitsWithOne) {
    const struct {
        const char* what;
        QString platform; // QT_QPA_PLATFORM, empty for Qt's own choice
        QString display;  // DISPLAY, empty for none
    } cases[] = {
        {"no display at all", {}, {}},
        {"X11 without a display", QStringLiteral("xcb"), {}},
        {"an X display that nobody serves", QStringLiteral("xcb"), QStringLiteral(":4711")},
        {"Wayland without a compositor", QStringLiteral("wayland"), {}},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
            environment.remove(QString::fromLatin1(name));
        if (!c.platform.isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), c.platform);
        if (!c.display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), c.display);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ORMA_PROGRAM), {});
        ASSERT_TRUE(program.waitForFinished(60000)) << c.what;
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.what << ": " << errors.toStdString();
        EXPECT_EQ(program.exitCode(), 1) << c.what;
        EXPECT_TRUE(errors.startsWith(QStringLiteral("ORMA Admin Consent kann nicht starten: Das Programm "
                                                     "braucht eine grafische Sitzung")))
            << c.what << ": " << errors.toStdString();
        // Qt's own words follow as details.
        EXPECT_TRUE(errors.contains(QStringLiteral("\nDetails:\n"))) << c.what;
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty()) << c.what;
    }
}

} // namespace
} // namespace orma
