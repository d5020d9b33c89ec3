#pragma once
// The collapse panels' painting styles: the base class that measures and paints a panel, and the
// registry of style classes by name.
#include "orma/platform/Color.h"

#include <QMargins>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace orma {

class TCollapsePanel;
class TCollapsStyle;

// A style class as the registry stores it: its name for messages and how to make an object of it.
struct TCollapsStyleClass {
    const char* className;
    std::unique_ptr<TCollapsStyle> (*create)();
};

// The painting and measuring of every collapse panel; concrete styles derive from it.
class TCollapsStyle {
public:
    TCollapsStyle() = default;
    virtual ~TCollapsStyle() = default;
    TCollapsStyle(const TCollapsStyle&) = delete;
    TCollapsStyle& operator=(const TCollapsStyle&) = delete;

    // The class this object was made of; registry entries are compared by it.
    [[nodiscard]] virtual const TCollapsStyleClass* ClassType() const = 0;
    [[nodiscard]] virtual bool IsLookAndSkin() const { return false; }

    virtual void LoadSkin() {}
    [[nodiscard]] virtual TColor GetInnerColor() const;
    [[nodiscard]] virtual QRect GetClientRect(const TCollapsePanel* collapsePanel) const;
    virtual void Paint(TCollapsePanel* collapsePanel);
    [[nodiscard]] virtual int GetCollapsePanelHeaderHeight(const TCollapsePanel* collapsePanel) const;
    [[nodiscard]] virtual int GetCollapsePanelCollapseHeight(const TCollapsePanel* collapsePanel) const;
    [[nodiscard]] virtual int GetCollapsePanelBottomSpace(const TCollapsePanel* collapsePanel) const;
    [[nodiscard]] virtual QRect GetCollapsePanelHeaderRect(const TCollapsePanel* collapsePanel) const;
    virtual void AfterExpand(TCollapsePanel* collapsePanel);
    virtual void AfterCollapse(TCollapsePanel* collapsePanel);
    virtual void ColorChange() {}

    [[nodiscard]] TColor InnerColor() const { return GetInnerColor(); }

protected:
    // Left, top, right, bottom distances (QMargins keeps all four as given).
    QMargins fOuterBevel;
    QMargins fInnerBevel;
    uint8_t fFrameWidth = 0;
    TColor fBaseColor = 0;
    TColor fFontColor = 0;
    TColor fFontShadowColor = 0;
    TColor fFrameColor = 0;
    TColor fFrameColorTop = 0;
    int fHeaderHeight = 0;
    int fHeaderHeightExpandOffset = 0;
    int fShadowWidth = 0;
    TColor fShadowColor = 0;
    uint8_t fShadowGlobalAlpha = 0;
    bool fShadowCosinusFull = false;
};

// One entry of the style registry: a style name and its class.
struct TCollapsStyleEntry {
    QString name;
    const TCollapsStyleClass* styleClass;
};

// Style names and their classes; lookups ignore letter case, the first registration of a name stays.
class TCollapsStyles {
public:
    // A new object of the class registered under name; an unknown name throws std::out_of_range.
    [[nodiscard]] std::unique_ptr<TCollapsStyle> CreateStyleObject(const QString& name) const;
    [[nodiscard]] int IndexOf(const QString& name) const;
    [[nodiscard]] int IndexOfClass(const TCollapsStyleClass* styleClass) const;
    void Insert(int index, TCollapsStyleEntry entry);
    void Append(TCollapsStyleEntry entry);
    [[nodiscard]] const std::vector<TCollapsStyleEntry>& Entries() const { return fEntries; }

private:
    std::vector<TCollapsStyleEntry> fEntries;
};

[[nodiscard]] TCollapsStyles* CollapsStyles();
void RegisterCollapsStyle(const QString& name, const TCollapsStyleClass* styleClass, bool insertFirst);

} // namespace orma
