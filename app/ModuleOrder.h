#pragma once
// The program's modules in the order their start-up runs; the end blocks run in reverse.
#include "orma/platform/StartupSequence.h"

#include <vector>

namespace orma {

[[nodiscard]] std::vector<TModuleStep> ProgramModules();

} // namespace orma
