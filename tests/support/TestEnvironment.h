#pragma once
// The test programs run inside the program's own start-up sequence (one per process).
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

} // namespace orma::test
