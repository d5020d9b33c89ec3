#pragma once
// The test programs run inside the program's own start-up sequence (one per process).
#include <QStringList>

namespace orma::test {

// Messages that the application's error display would have shown, in order, since the last clear.
[[nodiscard]] QStringList& ShownErrors();

// A folder private to this test process (also the user's config folder for the settings store).
[[nodiscard]] QString TempFolder();

} // namespace orma::test
