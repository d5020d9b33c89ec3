#pragma once
// The program's modules in the order their start-up runs; the end blocks run in reverse: the graphic
// cache's lock and the cache, xProcs, ov_Thread, ov_Scale, the collapse panel's class and unit, the
// auto-size label, the password tools. Before them the program names its settings place
// ("Software\ORMA Software\"), so that the class scalers read and write their percents there.
#include "orma/platform/StartupSequence.h"

#include <vector>

namespace orma {

[[nodiscard]] std::vector<TModuleStep> ProgramModules();

} // namespace orma
