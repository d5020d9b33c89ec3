#include "app/ModuleOrder.h"

#include "orma/collapse/CollapsePanel.h"
#include "orma/controls/AutoSizeLabel.h"
#include "orma/crypto/ov_Password_Tools.h"
#include "orma/platform/SettingsPlace.h"

namespace orma {

std::vector<TModuleStep> ProgramModules() {
    // The program keeps its per-user settings where the toolkit's program kept them; a library consumer
    // keeps none unless it names a place of its own.
    const TModuleStep settings{QStringLiteral("SettingsPlace"),
                               [] { SetSettingsPlace(OrmaSoftwareSettingsPlace()); },
                               [] { SetSettingsPlace(std::nullopt); }};
    return JoinModules(
        {{settings},
         CollapsePanelModules(),
         AutoSizeLabelModules(),
         {{QStringLiteral("ov_Password_Tools"), InitializePasswordTools, FinalizePasswordTools}}});
}

} // namespace orma
