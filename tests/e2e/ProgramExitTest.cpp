// The program ends while the browser it started stays open: the program, in a process of its own (this
// test program run again as a child), signs in through the real web view and hands the sign-in to a
// stand-in system browser that stays; then it ends. Whatever it started is adopted by this process
// (a child subreaper), which looks at what is left.
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "tests/e2e/ProgramDriver.h"
#include "tests/e2e/StandInBrowser.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace orma::test {
namespace {

const char kChildFolder[] = "ORMA_PROGRAM_EXIT_FOLDER";
const char kChildTest[] = "ProgramExit.ChildSignsInThroughTheSystemBrowserAndEnds";
constexpr int kChildTimeoutMs = 240000;
constexpr int kEndTimeoutMs = 30000;
constexpr std::uint16_t kPort = Tov_CustomOAuth20Authenticator::kDefaultListenerPort;

// The child: the program on its fixed port, its sign-in handed to the system browser, which holds.
TEST(ProgramExit, ChildSignsInThroughTheSystemBrowserAndEnds) {
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs as the child of the test below";
    TStandInBrowser standIn(folder);
    standIn.SetDecision("hold");
    TSimulatorSettings settings;
    settings.port = 0;
    settings.redirectAddress = "http://localhost:" + std::to_string(kPort) + "/";
    settings.tenant = kTenant.toStdString();
    TIdentityPlatformSimulator simulator(settings);
    simulator.Start();
    const std::unique_ptr<TForm55> form = TForm55::Create();
    form->Auth()->SetAuthorizationEndpoint(QString::fromStdString(simulator.BaseAddress()) +
                                           QStringLiteral("/{tenant}/adminconsent"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    bool browserHolds = false;
    ClickSignIn(*form, [&](QDialog* window) {
        // The page is shown, so the web engine's processes run.
        ASSERT_TRUE(
            ElementCentre(window->findChild<QWebEngineView*>(), QStringLiteral("accept")).has_value());
        QPushButton* choice = SystemBrowserButton(window);
        ASSERT_NE(choice, nullptr);
        QTest::mouseClick(choice, Qt::LeftButton);
        browserHolds = standIn.HoldingProcess().has_value();
        window->close();
    });
    EXPECT_TRUE(browserHolds);
}

// Processes that this one has adopted: (ID, name) of each that still runs.
std::vector<std::pair<long long, QString>> AdoptedProcesses() {
    std::vector<std::pair<long long, QString>> adopted;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& id : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "id (name) state parent ...": the name may hold blanks and parentheses.
        const QString line = QString::fromLocal8Bit(stat.readAll());
        const qsizetype nameEnd = line.lastIndexOf(QLatin1Char(')'));
        const QStringList rest = line.mid(nameEnd + 2).split(QLatin1Char(' '));
        if (rest.size() > 1 && rest[1] == self && rest[0] != QLatin1String("Z"))
            adopted.emplace_back(id.toLongLong(), line.mid(line.indexOf(QLatin1Char('(')) + 1,
                                                           nameEnd - line.indexOf(QLatin1Char('(')) - 1));
    }
    return adopted;
}

void ReapEnded() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

bool WebEngineLeft() {
    ReapEnded();
    for (const auto& [id, name] : AdoptedProcesses())
        if (name.startsWith(QLatin1String("QtWebEngine")))
            return true;
    return false;
}

// Children this process had before (the display server the launcher started, say) do not count.
bool NoneAdoptedBut(const std::vector<std::pair<long long, QString>>& before) {
    ReapEnded();
    for (const auto& process : AdoptedProcesses())
        if (std::find(before.begin(), before.end(), process) == before.end())
            return false;
    return true;
}

TEST(ProgramExit, LeavesNoPortNoWebEngineAndNoWarningWhileTheBrowserItStartedRuns) {
    if (!qEnvironmentVariableIsEmpty(kChildFolder))
        GTEST_SKIP() << "the child runs only the test above";
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::vector<std::pair<long long, QString>> childrenBefore = AdoptedProcesses();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildFolder), folder.path());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=%1").arg(QLatin1String(kChildTest))});
    ASSERT_TRUE(program.waitForFinished(kChildTimeoutMs));
    const QString output = QString::fromLocal8Bit(program.readAll());
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("QProcess: Destroyed while process")))
        << output.toStdString();

    const TStandInBrowser standIn(folder.path());
    const std::optional<long long> browser = standIn.HoldingProcess();
    ASSERT_TRUE(browser.has_value());
    EXPECT_EQ(::kill(static_cast<pid_t>(*browser), 0), 0) << "the browser the program started has ended";
    // Nothing but standard input, output and error reached the browser.
    EXPECT_EQ(standIn.InheritedDescriptors().join(QLatin1Char(' ')).toStdString(), "0 1 2");
    // The port is free for the next start, the browser still running.
    for (const QHostAddress& address :
         {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        QTcpServer next;
        EXPECT_TRUE(next.listen(address, kPort))
            << address.toString().toStdString() << ": " << next.errorString().toStdString();
    }
    EXPECT_TRUE(test::WaitFor([] { return !WebEngineLeft(); }, kEndTimeoutMs));
    standIn.Release();
    EXPECT_TRUE(test::WaitFor([&] { return NoneAdoptedBut(childrenBefore); }, kEndTimeoutMs));
}

} // namespace
} // namespace orma::test
