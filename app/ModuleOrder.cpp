/*
 * Builds the start-up list by joining two ready-made module lists with one step that pairs the
 * password tools' initialise and finalise functions.
 */
#include "app/ModuleOrder.h"

#include "orma/collapse/CollapsePanel.h"
#include "orma/controls/AutoSizeLabel.h"
#include "orma/crypto/ov_Password_Tools.h"

namespace orma {

std::vector<TModuleStep> ProgramModules() {
    return JoinModules(
        {CollapsePanelModules(),
         AutoSizeLabelModules(),
         {{QStringLiteral("ov_Password_Tools"), InitializePasswordTools, FinalizePasswordTools}}});
}

} // namespace orma
