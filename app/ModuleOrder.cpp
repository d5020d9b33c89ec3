#include "app/ModuleOrder.h"

namespace orma {

std::vector<TModuleStep> ProgramModules() {
    return {
    };
}

} // namespace orma
