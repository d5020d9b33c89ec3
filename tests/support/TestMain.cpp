#include "tests/support/TestEnvironment.h"

#include "app/ModuleOrder.h"
#include "platform/StartupSequence.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace orma::test {
namespace {

QTemporaryDir& TempDir() {
    static QTemporaryDir dir;
    return dir;
}

class ProgramEnvironment : public ::testing::Environment {
public:
    ProgramEnvironment(int& argc, char** argv) : argc_(argc), argv_(argv) {}
    void SetUp() override {
        sequence_ = std::make_unique<TStartupSequence>(argc_, argv_, ProgramModules());
        TApplication::SetErrorDisplay([](const QString& message) { ShownErrors().append(message); });
    }
    void TearDown() override { sequence_.reset(); }

private:
    int& argc_;
    char** argv_;
    std::unique_ptr<TStartupSequence> sequence_;
};

} // namespace

QStringList& ShownErrors() {
    static QStringList errors;
    return errors;
}

QString TempFolder() {
    return TempDir().path();
}

} // namespace orma::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Settings written by tests go to a private folder, never to the user's own configuration.
    qputenv("XDG_CONFIG_HOME", orma::test::TempFolder().toLocal8Bit());
    static int qtArgc = argc;
    ::testing::AddGlobalTestEnvironment(new orma::test::ProgramEnvironment(qtArgc, argv));
    return RUN_ALL_TESTS();
}
