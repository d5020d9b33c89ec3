/*
 * Keeps the list of collapse panels and the one style object they share. A new style, whether
 * handed over as an object or made from a registered name, goes through SetCollapsStyleObj, which
 * then restyles the listed panels. Work on the panels runs through ForEachPanel, where an
 * exception from one panel does not cost the others their turn. A null style leaves the current
 * one in place.
 */
#include "orma/collapse/CollapsePanel.h"

#include "orma/collapse/CollapsePanel.Detail.h"

namespace orma {

using CollapseDetail::IgnoreErrors;

TCollapseHolder::~TCollapseHolder() {
    IgnoreErrors([this] { std::unique_ptr<TCollapsStyle> style = std::move(fCollapsStyle); });
}

void TCollapseHolder::Add(TCollapsePanel* panel) {
    fPanels.emplace_back(panel);
}

void TCollapseHolder::Remove(TCollapsePanel* panel) {
    // A panel being destroyed is already null in its guarded pointer; drop those too.
    std::erase_if(fPanels, [panel](const QPointer<TCollapsePanel>& p) { return p == panel || p.isNull(); });
}

int TCollapseHolder::IndexOf(const TCollapsePanel* panel) const {
    const auto it = std::ranges::find(fPanels, panel);
    return it == fPanels.end() ? -1 : static_cast<int>(it - fPanels.begin());
}

void TCollapseHolder::ForEachPanel(const std::function<void(TCollapsePanel&)>& work) const {
    const std::vector<QPointer<TCollapsePanel>> panels = fPanels;
    for (const QPointer<TCollapsePanel>& panel : panels)
        if (panel)
            IgnoreErrors([&] { work(*panel); });
}

void TCollapseHolder::SetCollapsStyleObj(std::unique_ptr<TCollapsStyle> style) {
    if (!style || style.get() == fCollapsStyle.get()) {
        (void)style.release(); // the object already held stays owned by the holder
        return;
    }
    // The new style is in place before the old one is destroyed, and both steps come before the
    // restyling, so the panels measure themselves with the new style.
    std::unique_ptr<TCollapsStyle> old = std::move(fCollapsStyle);
    fCollapsStyle = std::move(style);
    old.reset();
    ForEachPanel([](TCollapsePanel& panel) { panel.Restyle(); });
}

void TCollapseHolder::SetCollapsStyleObj(TCollapsStyle* style) {
    SetCollapsStyleObj(std::unique_ptr<TCollapsStyle>(style));
}

QString TCollapseHolder::CollapsStyle() const {
    const TCollapsStyles* styles = CollapsStyles();
    if (!styles || !fCollapsStyle)
        return {};
    const int index = styles->IndexOfClass(fCollapsStyle->ClassType());
    return index < 0 ? QString() : styles->Entries()[static_cast<size_t>(index)].name;
}

void TCollapseHolder::SetCollapsStyle(const QString& name) {
    const TCollapsStyles* styles = CollapsStyles();
    if (!styles)
        return;
    IgnoreErrors([&] { SetCollapsStyleObj(styles->CreateStyleObject(name)); });
}

// Unlike SetCollapsStyle, this lets an exception from making the style reach the caller. If the
// class of the current style is not registered, nothing happens.
void TCollapseHolder::InvalidateStyle() {
    const QString name = CollapsStyle();
    // A non-empty name also proves that the style registry exists, so it is used without a null
    // check.
    if (!name.isEmpty())
        SetCollapsStyleObj(CollapsStyles()->CreateStyleObject(name));
}

void TCollapseHolder::SetSkinName(const QString& value) {
    fSkinName = value;
    if (fCollapsStyle && fCollapsStyle->IsLookAndSkin()) {
        fSkinLoading = true;
        // An error in LoadSkin is dropped here, so the loading flag is cleared in either case.
        IgnoreErrors([this] { fCollapsStyle->LoadSkin(); });
        fSkinLoading = false;
    }
    WMSYSCOLORCHANGE();
}

std::vector<TCollapsStyleEntry> TCollapseHolder::RegisteredStyles() const {
    const TCollapsStyles* styles = CollapsStyles();
    return styles ? styles->Entries() : std::vector<TCollapsStyleEntry>{};
}

void TCollapseHolder::WMSYSCOLORCHANGE() {
    ForEachPanel([](TCollapsePanel& panel) { panel.update(); });
}

} // namespace orma
