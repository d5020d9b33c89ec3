#include "app/ModuleOrder.h"

#include "collapse/CollapsePanel.h"
#include "controls/AutoSizeLabel.h"
#include "crypto/ov_Password_Tools.h"
#include "env/ov_Scale.h"
#include "env/ov_Thread.h"
#include "env/xProcs.h"
#include "graphics/XGraphic.h"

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
