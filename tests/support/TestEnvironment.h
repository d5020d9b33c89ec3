#pragma once
// The test programs run inside the program's own start-up sequence (one per process), or make their
// application objects themselves.
#include "orma/platform/Application.h"

#include <QList>
#include <QStringList>

namespace orma::test {

// Messages that the application's error display would have shown, in order, since the last clear.
[[nodiscard]] QStringList& ShownErrors();
// The same errors with all they say (explanation and details too).
[[nodiscard]] QList<TErrorReport>& ShownErrorReports();
// Makes the application's error display record into the two lists above instead of showing a box.
void RecordShownErrors();

// A folder private to this test process (also the user's config folder for the settings store).
[[nodiscard]] QString TempFolder();

enum class TTestApplications {
    ProgramSequence, // one application object and the program's modules around all tests
    Own,             // none: each test makes (and ends) the application objects it needs
};
// Runs the program's tests with a watchdog, the settings in TempFolder(), and the applications given.
int RunTests(int argc, char** argv, TTestApplications applications);

} // namespace orma::test
