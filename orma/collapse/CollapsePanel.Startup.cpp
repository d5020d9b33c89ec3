/*
 * Owns the process-wide objects behind the collapse panels: the holder, the style registry, the
 * scaler and the animation thread. Each accessor starts the modules when its object is absent,
 * then returns what is there, which may still be null. CollapsePanelModules lists the start and
 * end functions that fill and empty these variables. The pointers handed out stay owned here, so
 * callers must not delete them or keep them past the end functions.
 */
#include "orma/collapse/CollapsePanel.h"

#include "orma/collapse/CollapsePanel.Styles.Default.h"
#include "orma/graphics/XGraphic.h"

namespace orma {

namespace {

std::unique_ptr<TCollapseHolder> gCollapseHolder;
std::unique_ptr<TCollapsStyles> gCollapsStyles;
std::unique_ptr<TCollapsePanel::TCollapsePanelScaler> gCollapsePanelScaler;
std::unique_ptr<TTriggerThread> gTriggerThread;

} // namespace

void TCollapsePanel::TCollapsePanelScaler::SetScalePercent(int value) {
    Tov_ScalerWork::SetScalePercent(value);
    if (TCollapseHolder* holder = CollapseHolder()) {
        // Setting the style again by its own name replaces the style object, which makes the
        // panels measure themselves anew after the change of scale.
        holder->SetCollapsStyle(holder->CollapsStyle());
        holder->WMSYSCOLORCHANGE();
    }
}

QString TCollapsePanel::TCollapsePanelScaler::GetRegistryValueName() const {
    return QStringLiteral("{5DBF3177-2536-4093-BDDF-CAB96415D72E}");
}

// ---------------------------------------------------------------------------------------------
// Process-wide objects

TCollapseHolder* CollapseHolder() {
    if (!gCollapseHolder)
        StartModulesOnFirstUse(CollapsePanelModules());
    return gCollapseHolder.get();
}

TCollapsStyles* CollapsStyles() {
    if (!gCollapsStyles)
        StartModulesOnFirstUse(CollapsePanelModules());
    return gCollapsStyles.get();
}

TCollapsePanel::TCollapsePanelScaler* CollapsePanelScaler() {
    if (!gCollapsePanelScaler)
        StartModulesOnFirstUse(CollapsePanelModules());
    return gCollapsePanelScaler.get();
}

TTriggerThread* TriggerThread() {
    if (!gTriggerThread)
        StartModulesOnFirstUse(CollapsePanelModules());
    return gTriggerThread.get();
}

// Unlike the accessors above, this does not start the modules: while the panel scaler does not
// exist, the main scaler stands in.
Tov_ScalerWork* PanelScaler() {
    if (gCollapsePanelScaler)
        return gCollapsePanelScaler.get();
    return MainScaler();
}

// ---------------------------------------------------------------------------------------------
// Start-up and end

void InitializeCollapsePanelClass() {
    gCollapsePanelScaler = Tov_ScalerWork::Create<TCollapsePanel::TCollapsePanelScaler>(false);
    if (Tov_Scaler::TScaleClasses* classes = ScaleClasses())
        classes->Add(&TCollapsePanel::staticMetaObject, gCollapsePanelScaler.get());
}

void FinalizeCollapsePanelClass() {
    // The class table was given a bare pointer to the scaler, so its entry goes before the scaler
    // is destroyed.
    if (Tov_Scaler::TScaleClasses* classes = ScaleClasses())
        classes->Remove(&TCollapsePanel::staticMetaObject);
    std::unique_ptr<TCollapsePanel::TCollapsePanelScaler> scaler = std::move(gCollapsePanelScaler);
}

void InitializeCollapsePanelUnit() {
    gTriggerThread.reset();
    CollapseAnimationEnabled = true;
    CollapseAnimationAllowed = true;
    gCollapseHolder = std::make_unique<TCollapseHolder>();
    gCollapsStyles = std::make_unique<TCollapsStyles>();
    gCollapseHolder->SetCollapsStyleObj(std::make_unique<TCollapsStyleInvert>());
    RegisterCollapsStyle(QStringLiteral("Standard"), &TCollapsStyleStandard::Class, false);
    // The thread comes last, when the holder, its style and the registry are in place.
    gTriggerThread.reset(Tov_Thread::Create<TTriggerThread>(false));
}

void FinalizeCollapsePanelUnit() {
    // Each variable is emptied before its object goes, so late users find nothing.
    if (std::unique_ptr<TTriggerThread> thread = std::move(gTriggerThread))
        thread->Shutdown();
    std::unique_ptr<TCollapseHolder> holder = std::move(gCollapseHolder);
    std::unique_ptr<TCollapsStyles> styles = std::move(gCollapsStyles);
    // The holder and its style go while the registry object still exists. Without this reset the
    // locals would be destroyed in reverse order, the registry first.
    holder.reset();
}

std::vector<TModuleStep> CollapsePanelModules() {
    return JoinModules(
        {GraphicsModules(),
         ScaleModules(),
         {{QStringLiteral("TCollapsePanel"), InitializeCollapsePanelClass, FinalizeCollapsePanelClass},
          {QStringLiteral("CollapsePanel"), InitializeCollapsePanelUnit, FinalizeCollapsePanelUnit}}});
}

} // namespace orma
