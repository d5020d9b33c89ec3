#include "app/ModuleOrder.h"

#include "env/ov_Scale.h"
#include "env/ov_Thread.h"
#include "env/xProcs.h"

namespace orma {

std::vector<TModuleStep> ProgramModules() {
    return {
        {QStringLiteral("xProcs"), InitializeXProcs, {}},
        {QStringLiteral("ov_Thread"), InitializeThreadRegistry, FinalizeThreadRegistry},
        {QStringLiteral("ov_Scale"), InitializeScale, FinalizeScale},
    };
}

} // namespace orma
