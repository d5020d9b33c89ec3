#include "app/ModuleOrder.h"

#include "crypto/ov_Password_Tools.h"

namespace orma {

std::vector<TModuleStep> ProgramModules() {
    return {
        {QStringLiteral("ov_Password_Tools"), InitializePasswordTools, FinalizePasswordTools},
    };
}

} // namespace orma
