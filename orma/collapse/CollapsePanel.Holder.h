#pragma once
// The collapse holder: it knows every live collapse panel and owns the current painting style.
#include "orma/collapse/CollapsePanel.Styles.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace orma {

class TCollapsePanel;

// Knows every live collapse panel (in creation order) and owns the current style object.
class TCollapseHolder {
public:
    TCollapseHolder() = default;
    ~TCollapseHolder();
    TCollapseHolder(const TCollapseHolder&) = delete;
    TCollapseHolder& operator=(const TCollapseHolder&) = delete;

    void Add(TCollapsePanel* panel);
    void Remove(TCollapsePanel* panel);
    [[nodiscard]] int Count() const { return static_cast<int>(fPanels.size()); }
    [[nodiscard]] int IndexOf(const TCollapsePanel* panel) const;

    [[nodiscard]] TCollapsStyle* CollapsStyleObj() const { return fCollapsStyle.get(); }
    // Takes ownership; the object already held (or null) changes nothing.
    void SetCollapsStyleObj(std::unique_ptr<TCollapsStyle> style);
    void SetCollapsStyleObj(TCollapsStyle* style);
    [[nodiscard]] QString CollapsStyle() const;
    void SetCollapsStyle(const QString& name);
    [[nodiscard]] const QString& SkinName() const { return fSkinName; }
    void SetSkinName(const QString& value);
    [[nodiscard]] bool SkinLoading() const { return fSkinLoading; }

    void InvalidateStyle();
    [[nodiscard]] std::vector<TCollapsStyleEntry> RegisteredStyles() const;
    // Repaints every panel (for instance after the system colours changed).
    void WMSYSCOLORCHANGE();

private:
    // A copy of the guarded list, so that a handler creating or destroying panels cannot disturb
    // a loop; a panel destroyed meanwhile is skipped.
    void ForEachPanel(const std::function<void(TCollapsePanel&)>& work) const;

    bool fSkinLoading = false;
    QString fSkinName;
    std::unique_ptr<TCollapsStyle> fCollapsStyle;
    std::vector<QPointer<TCollapsePanel>> fPanels;
};

[[nodiscard]] TCollapseHolder* CollapseHolder();

} // namespace orma
