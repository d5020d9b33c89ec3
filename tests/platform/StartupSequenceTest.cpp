/*
 * Checks how module steps are started and ended, and how errors reach the user. The step tests
 * write each call into a log and compare its order, for whole sequences and for starting on first
 * use, where a step's name decides whether it has already run in this process. The application
 * tests drive real message boxes through the event loop, so they need a running QApplication and
 * an active window. Error display, display name and clipboard are shared by the whole process, so
 * tests that change the first two put them back.
 */
#include "orma/platform/StartupSequence.h"

#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace orma {
namespace {

TEST(StartupSequence, RunsStartInOrderAndEndInReverse) {
    QStringList log;
    // The name is captured by value because the step's functions run after this call has returned;
    // the log is shared by reference.
    auto step = [&log](const QString& name) {
        return TModuleStep{name, [&log, name] { log << "init " + name; },
                           [&log, name] { log << "end " + name; }};
    };
    // Step b has neither a start nor an end: both directions must pass over the empty functions
    // instead of calling them.
    const std::vector<TModuleStep> steps = {step("a"), {"b", {}, {}}, step("c")};
    InitializeModules(steps);
    FinalizeModules(steps);
    EXPECT_EQ(log, QStringList({"init a", "init c", "end c", "end a"}));
}

TEST(StartupSequence, AFailingStartEndsWhatRanAndReportsTheError) {
    QStringList log;
    const std::vector<TModuleStep> steps = {
        {"a", [&] { log << "init a"; }, [&] { log << "end a"; }},
        {"b", [] { throw std::runtime_error("b failed"); }, [&] { log << "end b"; }},
        {"c", [&] { log << "init c"; }, [&] { log << "end c"; }},
    };
    // Only a had started when b threw, so only a is ended. The end of b is not run, since its
    // start never completed, and c is not reached.
    EXPECT_THROW(InitializeModules(steps), std::runtime_error);
    EXPECT_EQ(log, QStringList({"init a", "end a"}));
}

TEST(StartupSequence, AFailingEndDoesNotStopTheOthers) {
    QStringList log;
    const std::vector<TModuleStep> steps = {
        {"a", {}, [&] { log << "end a"; }},
        {"b", {}, [] { throw std::runtime_error("end failed"); }},
    };
    // The reverse order runs b first, and its exception must neither leave this call nor keep a
    // from ending.
    FinalizeModules(steps);
    EXPECT_EQ(log, QStringList({"end a"}));
}

// Start-up before first use: each step once per process, whichever way it started first.
class StartOnFirstUse : public ::testing::Test {
protected:
    // The start function holds this fixture's address, so it must not be run after the test has
    // ended.
    TModuleStep Step(const QString& name) {
        // Names of their own: what a test starts stays started for the rest of the process.
        const QString unique = QStringLiteral("%1 %2").arg(
            ::testing::UnitTest::GetInstance()->current_test_info()->name(), name);
        return {unique, [this, name] { log << "init " + name; }, {}};
    }
    QStringList log;
};

TEST_F(StartOnFirstUse, StartsEachStepOnceInOrder) {
    const std::vector<TModuleStep> steps = {Step("a"), Step("b")};
    StartModulesOnFirstUse(steps);
    StartModulesOnFirstUse(steps);
    // A new list with a copy of b: what has started is remembered across lists, not per list.
    StartModulesOnFirstUse({steps[1]});
    EXPECT_EQ(log, QStringList({"init a", "init b"}));
}

TEST_F(StartOnFirstUse, LeavesOutWhatTheSequenceStarted) {
    const std::vector<TModuleStep> steps = {Step("a"), Step("b")};
    // Starts a the regular way, so that the next call has only b left to start.
    InitializeModules({steps[0]});
    StartModulesOnFirstUse(steps);
    EXPECT_EQ(log, QStringList({"init a", "init b"}));
}

TEST_F(StartOnFirstUse, StartsNothingOffTheApplicationsThread) {
    const std::vector<TModuleStep> steps = {Step("a")};
    // The call on the other thread must do nothing and also not mark the step as started, or the
    // later call here would leave it out. Joining first makes the log readable without a race.
    std::thread([&] { StartModulesOnFirstUse(steps); }).join();
    EXPECT_TRUE(log.isEmpty());
    StartModulesOnFirstUse(steps);
    EXPECT_EQ(log, QStringList({"init a"}));
}

TEST_F(StartOnFirstUse, AFailingStepStartsAgainOnTheNextUse) {
    int attempts = 0;
    // Borrows only the unique name from Step; the start function is its own, throwing at attempt 1
    // and succeeding at attempt 2.
    const TModuleStep failing{Step("a").name,
                              [&] {
                                  if (++attempts == 1)
                                      throw std::runtime_error("a failed");
                              },
                              {}};
    EXPECT_THROW(StartModulesOnFirstUse({failing}), std::runtime_error);
    StartModulesOnFirstUse({failing});
    EXPECT_EQ(attempts, 2);
}

TEST(JoinModules, KeepsEachNameAtItsFirstPlace) {
    const auto step = [](const char* name) { return TModuleStep{QString::fromLatin1(name), {}, {}}; };
    QStringList names;
    // The second list brings b, c, a; only c is new, so it is added after a and b.
    for (const TModuleStep& s : JoinModules({{step("a"), step("b")}, {step("b"), step("c"), step("a")}}))
        names << s.name;
    EXPECT_EQ(names, QStringList({"a", "b", "c"}));
}

TEST(Application, AnExceptionFromAnEventHandlerReachesTheErrorDisplay) {
    test::ShownErrors().clear();
    QTimer::singleShot(0, [] { throw std::runtime_error("Port 2132 busy"); });
    // The first pass fires the timer; the second gives a turn to whatever the first one queued.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(test::ShownErrors(), QStringList({"Port 2132 busy"}));
}

TEST(Application, TheErrorBoxShowsItsMessageAsPlainText) {
    TApplication::SetErrorDisplay({}); // the program's own box
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // ShowError is expected to hold the test until the box closes, so a timer running inside the
    // box's own event loop has to read it and close it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // QMessageBox gives its text label this object name. While no box is up the label is null
        // and the next tick tries again.
        auto* label = box ? box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")) : nullptr;
        if (!label)
            return;
        shown = label->text();
        format = label->textFormat();
        box->accept();
    });
    poll.start(10);
    TApplication::ShowError(QStringLiteral("<b>access_denied</b>"));
    // The display set above holds for the whole process, so recording is switched on again for the
    // tests that follow.
    test::RecordShownErrors();
    EXPECT_EQ(shown, QStringLiteral("<b>access_denied</b>"));
    EXPECT_EQ(format, Qt::PlainText);
}

// The box names the program, and its details can be reached, selected and copied with the keyboard
// alone: Tab to "Details anzeigen...", Space, Tab into the details, Ctrl+A, Ctrl+C.
TEST(Application, TheErrorBoxNamesTheProgramAndItsDetailsAreCopiedWithTheKeyboard) {
    const QString name = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("ORMA Admin Consent"));
    const auto box = NewErrorBox(TErrorReport{QStringLiteral("access_denied"), QStringLiteral("Erklärung."),
                                              QStringLiteral("AADSTS65004: User declined to consent.")},
                                 nullptr);
    // Put back before the first check that can end the test, so a failure does not pass the name
    // on.
    QGuiApplication::setApplicationDisplayName(name);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Fehler – ORMA Admin Consent"));
    box->show();
    box->activateWindow();
    // Key presses go to the focus widget, and there is none without an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
    // Text left from earlier must not be able to satisfy the comparison at the end.
    QGuiApplication::clipboard()->clear();
    // Looks up the focus at each press, because the press before may have moved it.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    QTextEdit* details = nullptr;
    // Each round moves the focus one widget on, or unfolds the details and steps into them when
    // their button has it. Six rounds bound the search, so a box whose details cannot be reached
    // fails instead of looping.
    for (int step = 0; step < 6 && !details; ++step) {
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (button && button->text().startsWith(QStringLiteral("Details"))) {
            press(Qt::Key_Space); // unfolds the details
            press(Qt::Key_Tab);
        }
        details = qobject_cast<QTextEdit*>(QApplication::focusWidget());
        if (!details)
            press(Qt::Key_Tab);
    }
    ASSERT_NE(details, nullptr) << "the Tab key never reached the details";
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("AADSTS65004: User declined to consent."));
    box->close();
}

// QFontInfo reports the font actually matched, not the one asked for, so a silent fallback to some
// other face shows here.
TEST(Fonts, TheDesignedFaceResolvesToAnInstalledOne) {
    const QFontInfo info(QFont(QStringLiteral("Segoe UI")));
    EXPECT_TRUE(info.family() == "Segoe UI" || info.family() == "Open Sans") << info.family().toStdString();
}

} // namespace
} // namespace orma
