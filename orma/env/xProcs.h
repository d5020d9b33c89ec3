#pragma once
// Environment start-up and the system menu font.
#include "orma/platform/StartupSequence.h"

#include <QFont>
#include <QString>

namespace orma {

// Gives font the toolkit's current menu font (or the application font where the system names none):
// face, size, weight, style and the rest, all marked as set.
void AssignSystemMenuFont(QFont& font);
// The face name of the current menu font; asks again on every call.
[[nodiscard]] QString SystemMenuFontName();

// Module start-up: seeds the process's pseudo-random generator (std::rand) from the clock, once.
void InitializeXProcs();
// The module's start-up step, for StartModulesOnFirstUse and the program's sequence.
[[nodiscard]] std::vector<TModuleStep> XProcsModules();

} // namespace orma
