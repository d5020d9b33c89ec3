#include "app/ModuleOrder.h"
#include "orma/platform/StartupSequence.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Watchdog.h"

#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace orma::test {
namespace {

QTemporaryDir& TempDir() {
    static QTemporaryDir dir;
    return dir;
}

class TProgramEnvironment : public ::testing::Environment {
public:
    TProgramEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}
    void SetUp() override {
        sequence_ = std::make_unique<TStartupSequence>(argc_, argv_, ProgramModules());
        RecordShownErrors();
    }
    void TearDown() override { sequence_.reset(); }

private:
    int& argc_;
    char** argv_;
    std::unique_ptr<TStartupSequence> sequence_;
};

// How long one test may run before the watchdog ends the program; the test's registration sets it.
std::chrono::seconds TestBudget() {
    bool given = false;
    const int seconds = qEnvironmentVariableIntValue("ORMA_TEST_BUDGET_SECONDS", &given);
    return std::chrono::seconds(given && seconds > 0 ? seconds : 120);
}

} // namespace

QStringList& ShownErrors() {
    static QStringList errors;
    return errors;
}

QList<TErrorReport>& ShownErrorReports() {
    static QList<TErrorReport> reports;
    return reports;
}

void RecordShownErrors() {
    TApplication::SetErrorDisplay([](const TErrorReport& report) {
        ShownErrors().append(report.text);
        ShownErrorReports().append(report);
    });
}

QString TempFolder() {
    return TempDir().path();
}

int RunTests(int argc, char** argv, TTestApplications applications) {
    // Whatever a test prints reaches the log line by line, also when the process is killed.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // No session bus unless the launcher made a private one (the screen-reader tests): without one,
    // libdbus would fork a child to start one ("autolaunch"); a fork while another thread holds a lock
    // of the sanitizer's allocator leaves that child, and the test, hanging.
    if (qgetenv("ORMA_TEST_SESSION_BUS") != "private")
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(StartWatchdog(TestBudget()));
    // Settings written by tests go to a private folder, never to the user's own configuration.
    qputenv("XDG_CONFIG_HOME", TempFolder().toLocal8Bit());
    if (applications == TTestApplications::ProgramSequence) {
        static int qtArgc = argc;
        ::testing::AddGlobalTestEnvironment(new TProgramEnvironment(qtArgc, argv));
    }
    return RUN_ALL_TESTS();
}

} // namespace orma::test
