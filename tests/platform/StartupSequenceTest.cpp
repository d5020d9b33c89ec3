#include "orma/platform/StartupSequence.h"

#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace orma {
namespace {

TEST(StartupSequence, RunsStartInOrderAndEndInReverse) {
    QStringList log;
    auto step = [&log](const QString& name) {
        return TModuleStep{name, [&log, name] { log << "init " + name; },
                           [&log, name] { log << "end " + name; }};
    };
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
    EXPECT_THROW(InitializeModules(steps), std::runtime_error);
    EXPECT_EQ(log, QStringList({"init a", "end a"}));
}

TEST(StartupSequence, AFailingEndDoesNotStopTheOthers) {
    QStringList log;
    const std::vector<TModuleStep> steps = {
        {"a", {}, [&] { log << "end a"; }},
        {"b", {}, [] { throw std::runtime_error("end failed"); }},
    };
    FinalizeModules(steps);
    EXPECT_EQ(log, QStringList({"end a"}));
}

TEST(Application, AnExceptionFromAnEventHandlerReachesTheErrorDisplay) {
    test::ShownErrors().clear();
    QTimer::singleShot(0, [] { throw std::runtime_error("Port 2132 busy"); });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(test::ShownErrors(), QStringList({"Port 2132 busy"}));
}

TEST(Application, TheErrorBoxShowsItsMessageAsPlainText) {
    TApplication::SetErrorDisplay({}); // the program's own box
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        auto* label = box ? box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")) : nullptr;
        if (!label)
            return;
        shown = label->text();
        format = label->textFormat();
        box->accept();
    });
    poll.start(10);
    TApplication::ShowError(QStringLiteral("<b>access_denied</b>"));
    test::RecordShownErrors();
    EXPECT_EQ(shown, QStringLiteral("<b>access_denied</b>"));
    EXPECT_EQ(format, Qt::PlainText);
}

TEST(Fonts, TheDesignedFaceResolvesToAnInstalledOne) {
    const QFontInfo info(QFont(QStringLiteral("Segoe UI")));
    EXPECT_TRUE(info.family() == "Segoe UI" || info.family() == "Open Sans") << info.family().toStdString();
}

} // namespace
} // namespace orma
