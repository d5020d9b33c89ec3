#include "app/ModuleOrder.h"

#include "orma/collapse/CollapsePanel.h"
#include "orma/controls/AutoSizeLabel.h"
#include "orma/crypto/ov_Password_Tools.h"
#include "orma/env/ov_Scale.h"
#include "orma/env/ov_Thread.h"
#include "orma/env/xProcs.h"
#include "orma/graphics/XGraphic.h"

namespace orma {

std::vector<TModuleStep> ProgramModules() {
    return {
        {QStringLiteral("GraphicCacheLock"), InitializeGraphicCacheLock, FinalizeGraphicCacheLock},
        {QStringLiteral("GraphicCache"), InitializeGraphicCache, FinalizeGraphicCache},
        {QStringLiteral("xProcs"), InitializeXProcs, {}},
        {QStringLiteral("ov_Thread"), InitializeThreadRegistry, FinalizeThreadRegistry},
        {QStringLiteral("ov_Scale"), InitializeScale, FinalizeScale},
        {QStringLiteral("TCollapsePanel"), InitializeCollapsePanelClass, FinalizeCollapsePanelClass},
        {QStringLiteral("CollapsePanel"), InitializeCollapsePanelUnit, FinalizeCollapsePanelUnit},
        {QStringLiteral("AutoSizeLabel"), InitializeAutoSizeLabel, FinalizeAutoSizeLabel},
        {QStringLiteral("ov_Password_Tools"), InitializePasswordTools, FinalizePasswordTools},
    };
}

} // namespace orma
