#pragma once
// The program's modules in the order their start-up runs; the end blocks run in reverse: the graphic
// cache's lock and the cache, xProcs, ov_Thread, ov_Scale, the collapse panel's class and unit, the
// auto-size label, the password tools.
#include "orma/platform/StartupSequence.h"

#include <vector>

namespace orma {

[[nodiscard]] std::vector<TModuleStep> ProgramModules();

} // namespace orma
