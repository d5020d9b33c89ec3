/*
 * Gives panel styles their fallback measurements and empty paint and notification hooks, and keeps
 * the ordered list that turns a style name into an object. RegisterCollapsStyle checks a name
 * before adding its class; CreateStyleObject later finds the entry and calls its create function.
 */
#include "orma/collapse/CollapsePanel.h"

namespace orma {

TColor TCollapsStyle::GetInnerColor() const {
    return clBtnFace;
}

QRect TCollapsStyle::GetClientRect(const TCollapsePanel* collapsePanel) const {
    return collapsePanel->FullRect();
}

void TCollapsStyle::Paint(TCollapsePanel*) {}

int TCollapsStyle::GetCollapsePanelHeaderHeight(const TCollapsePanel*) const {
    return 16;
}

// Sums what stays visible when collapsed; the virtual header height lets a derived style's header
// count. With header 20, shadow 9 and outer bevel 3 above and -2 below, the result is 30.
int TCollapsStyle::GetCollapsePanelCollapseHeight(const TCollapsePanel* collapsePanel) const {
    return GetCollapsePanelHeaderHeight(collapsePanel) + fShadowWidth + fOuterBevel.bottom() +
           fOuterBevel.top();
}

int TCollapsStyle::GetCollapsePanelBottomSpace(const TCollapsePanel*) const {
    return 5;
}

QRect TCollapsStyle::GetCollapsePanelHeaderRect(const TCollapsePanel* collapsePanel) const {
    return collapsePanel->rect();
}

void TCollapsStyle::AfterExpand(TCollapsePanel*) {}

void TCollapsStyle::AfterCollapse(TCollapsePanel*) {}

// ---------------------------------------------------------------------------------------------
// Style registry

int TCollapsStyles::IndexOf(const QString& name) const {
    const auto it = std::ranges::find_if(fEntries, [&](const TCollapsStyleEntry& entry) {
        return entry.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    return it == fEntries.end() ? -1 : static_cast<int>(it - fEntries.begin());
}

// Matches by address, so a class must be registered and queried through the same descriptor
// object; under several names, the first entry wins.
int TCollapsStyles::IndexOfClass(const TCollapsStyleClass* styleClass) const {
    const auto it = std::ranges::find(fEntries, styleClass, &TCollapsStyleEntry::styleClass);
    return it == fEntries.end() ? -1 : static_cast<int>(it - fEntries.begin());
}

std::unique_ptr<TCollapsStyle> TCollapsStyles::CreateStyleObject(const QString& name) const {
    const int index = IndexOf(name.toUpper());
    if (index < 0)
        throw std::out_of_range("List index out of bounds (-1)");
    return fEntries[static_cast<size_t>(index)].styleClass->create();
}

// The index must lie between 0 and the entry count; later entries move up by one, so indexes
// obtained earlier go stale. Duplicate names are not checked here.
void TCollapsStyles::Insert(int index, TCollapsStyleEntry entry) {
    fEntries.insert(fEntries.begin() + index, std::move(entry));
}

void TCollapsStyles::Append(TCollapsStyleEntry entry) {
    fEntries.push_back(std::move(entry));
}

// Does nothing when there is no registry or the name is taken.
void RegisterCollapsStyle(const QString& name, const TCollapsStyleClass* styleClass, bool insertFirst) {
    TCollapsStyles* styles = CollapsStyles();
    if (!styles || styles->IndexOf(name) >= 0)
        return;
    if (insertFirst)
        styles->Insert(0, {name, styleClass});
    else
        styles->Append({name, styleClass});
}

} // namespace orma
