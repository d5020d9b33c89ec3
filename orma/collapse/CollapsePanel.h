#pragma once
// Collapsible panels: a panel whose header folds it down to the header or opens it again. Its holder,
// styles and animation have headers of their own, included here, so that this header gives the whole
// module.
#include "orma/collapse/CollapsePanel.Animation.h"
#include "orma/collapse/CollapsePanel.Holder.h"
#include "orma/collapse/CollapsePanel.Styles.h"
#include "orma/env/ov_Scale.h"
#include "orma/platform/AlignLayout.h"
#include "orma/platform/Color.h"
#include "orma/platform/ControlEvents.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class QScrollArea;

namespace orma {

// Size limits of a control; 0 means no limit.
struct TSizeConstraints {
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = 0;
    int MaxHeight = 0;
    friend bool operator==(const TSizeConstraints&, const TSizeConstraints&) = default;
};

// A panel with a header that folds it down to the header (collapse) or opens it again (expand).
// Measuring and painting belong to the current style of CollapseHolder(). The toolkit panel's
// events (OnClick, OnResize, OnEnter, ...) come from TControlEvents.
class TCollapsePanel : public TAlignPanel, public TControlEvents {
    Q_OBJECT
    Q_PROPERTY(bool Collapse READ Collapse WRITE SetCollapse NOTIFY CollapseChanged)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption NOTIFY CaptionChanged)
    Q_PROPERTY(int ExpandSteps READ ExpandSteps WRITE SetExpandSteps NOTIFY ExpandStepsChanged)
    Q_PROPERTY(bool CollapseOtherPanels READ CollapseOtherPanels WRITE SetCollapseOtherPanels NOTIFY
                   CollapseOtherPanelsChanged)
    // The colour as Qt paints it; the toolkit's colour value (Color, SetColor) is underneath. The style
    // paints the background, so this is the colour that children following their parent's take.
    Q_PROPERTY(QColor Color READ color WRITE setColor NOTIFY ColorChanged)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
    Q_PROPERTY(bool DesignMode READ DesignMode WRITE SetDesignMode)
    // Qt's alignment for the toolkit's caption alignment (Alignment()), which the style may use.
    Q_PROPERTY(Qt::Alignment Alignment READ alignment WRITE setAlignment)
public:
    // The collapse panels' own scale percent; a change restyles and repaints every panel.
    class TCollapsePanelScaler : public Tov_ScalerWork {
    public:
        void SetScalePercent(int value) override;
        [[nodiscard]] QString GetRegistryValueName() const override;

    protected:
        TCollapsePanelScaler() = default;
        friend class Tov_ScalerWork;
    };

    // Raises std::logic_error "Keine gültige Layoutkomponente für TCollapsePanel" without a holder.
    explicit TCollapsePanel(QWidget* parent = nullptr);
    ~TCollapsePanel() override;

    // ---- published properties
    [[nodiscard]] bool Collapse() const { return fCollapsed; }
    void SetCollapse(bool value);
    [[nodiscard]] bool Expand() const { return !fCollapsed; }
    void SetExpand(bool value) { SetCollapse(!value); }
    [[nodiscard]] bool CollapseOtherPanels() const { return fCollapseOtherPanels; }
    void SetCollapseOtherPanels(bool value);
    // -1 automatic, 0 no animation, else the step count (at most 50 are used)
    [[nodiscard]] int ExpandSteps() const { return fExpandSteps; }
    void SetExpandSteps(int value);
    // When the focus arrives at a child of the collapsed panel (by Tab or from code), true expands the
    // panel; false passes the focus on to the next tab stop outside it, so that no hidden child keeps
    // it. Entering and leaving otherwise follow AutoCollapseOnLostFocus.
    [[nodiscard]] bool AutoExpandOnFocus() const { return FAutoExpandOnFocus; }
    void SetAutoExpandOnFocus(bool value) { FAutoExpandOnFocus = value; }
    [[nodiscard]] bool AutoCollapseOnLostFocus() const { return FAutoCollapseOnLostFocus; }
    void SetAutoCollapseOnLostFocus(bool value) { FAutoCollapseOnLostFocus = value; }
    [[nodiscard]] const QString& AutoSaveByName() const { return fAutoSaveByName; }
    void SetAutoSaveByName(const QString& value);
    [[nodiscard]] bool AutoLoad() const { return fAutoLoad; }
    void SetAutoLoad(bool value) { fAutoLoad = value; }
    [[nodiscard]] bool AutoSave() const { return fAutoSave; }
    void SetAutoSave(bool value) { fAutoSave = value; }
    [[nodiscard]] bool AsPanel() const { return fAsPanel; }
    void SetAsPanel(bool value);
    [[nodiscard]] const QString& Caption() const { return fCaption; }
    void SetCaption(const QString& value);
    // The toolkit panel's caption alignment, republished; the style places the caption itself.
    [[nodiscard]] TAlignment Alignment() const { return fAlignment; }
    void SetAlignment(TAlignment value);
    [[nodiscard]] Qt::Alignment alignment() const { return AlignmentToQt(fAlignment) | Qt::AlignVCenter; }
    void setAlignment(Qt::Alignment value) { SetAlignment(AlignmentFromQt(value)); }
    // The background colour; while ParentColor is set it is the parent's (ParentControlColor). The style
    // sets it to the colour it paints the background with.
    [[nodiscard]] TColor Color() const;
    void SetColor(TColor value);
    // Color as painted (system colours through the panel's palette), and SetColor of a QColor.
    [[nodiscard]] QColor color() const { return ToQColor(Color(), palette()); }
    void setColor(const QColor& value) { SetColor(FromQColor(value)); }
    [[nodiscard]] bool ParentColor() const { return fParentColor; }
    void SetParentColor(bool value);
    // At design time (the Designer plugin sets it) the panel changes without animation, reads and
    // writes no settings, scrolls nothing into view, and keeps an expanded height it is given above
    // the one its children need.
    [[nodiscard]] bool DesignMode() const { return fDesignMode; }
    void SetDesignMode(bool value);
    [[nodiscard]] const TSizeConstraints& Constraints() const { return fConstraints; }
    void SetConstraints(const TSizeConstraints& value);
    void SetAlign(TAlign value) override;

    TNotifyEvent OnBeforeCollapse;
    TNotifyEvent OnAfterCollapse;
    TNotifyEvent OnBeforeExpand;
    TNotifyEvent OnAfterExpand;

    // ---- Qt's names, for connections, Designer's signal and slot editor and QMetaObject::invokeMethod
    [[nodiscard]] bool isExpanded() const { return !fCollapsed; }
    [[nodiscard]] bool isCollapsed() const { return fCollapsed; }

public slots:
    // Collapses an expanded panel, expands a collapsed one (a click, Space or Enter, the toggle action).
    void toggle();
    void expand() { SetCollapse(false); }
    void collapse() { SetCollapse(true); }
    void setExpanded(bool expanded) { SetCollapse(!expanded); }
    void setCollapsed(bool collapsed) { SetCollapse(collapsed); }

public:
    // ---- public properties
    // The registry key of the panel's state (computed once until AutoSaveByName changes): the settings
    // place's key path (the program's "Software\ORMA Software" when none is named), the application's
    // title, "CollapsePanels", and AutoSaveByName or the form's class and the panel's name.
    [[nodiscard]] QString IniPfad();
    [[nodiscard]] bool Sizeing() const { return fSizeing; }
    [[nodiscard]] int CollapsePanelHeaderHeight() const;
    [[nodiscard]] int CollapsePanelBottomSpace() const;
    // While sizing the animation's progress, otherwise 1 expanded and 0 collapsed.
    [[nodiscard]] float ExpandSingle() const;
    // The painter of the paint in progress; null outside painting.
    [[nodiscard]] QPainter* Canvas() const { return fCanvas; }
    [[nodiscard]] bool AutoConstraint() const { return fAutoConstraint; }
    void SetAutoConstraint(bool value);
    [[nodiscard]] int HeightExpanded() const;
    // Changes the state without animation.
    void SetExpandImmediately(bool value);
    [[nodiscard]] int Height() const { return height(); }
    // Sets the height through the size limits that apply now.
    void SetHeight(int value);
    // The canvas font colour that MakeFontKontrast adjusts.
    [[nodiscard]] TColor FontColor() const { return fFontColor; }
    void SetFontColor(TColor value) { fFontColor = value; }

    // ---- public methods
    // Writes "1" (collapsed) or "0" (expanded) as the unnamed value of IniPfad; store errors pass, and
    // so does the lack of a settings place (SettingsPlace(): none unless the application names one).
    void WriteEinstellungen();
    // Reads the state back; a missing or non-numeric value keeps the current one; store errors pass.
    void LoadEinstellungen();
    void MakeFontKontrast(TColor cBaseColor, float minKontrast);
    void DoCollapseOtherPanels();
    void ScrollInView();
    // True when the panel's vertical extent lies within its screen (aFull plays no part).
    [[nodiscard]] bool IsVisible(bool aFull) const;
    void ReExpand();
    [[nodiscard]] QRect FullRect() const { return rect(); }
    // The caption with each "&" doubled, unless it already holds "&&".
    [[nodiscard]] QString CaptionDoubleAmpersand() const;
    // The size-constraint hook: the limits that apply now, as OnConstrainedResize leaves them.
    void ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight);

    // ---- used by the animation and the holder
    void SetSizeing(bool value) { fSizeing = value; }
    void SetExpandProgress(float value) { fExpandProgress = value; }
    [[nodiscard]] bool AutoScrollInView() const { return FAutoScrollInView; }
    // A new style: repaint, resize handling, children placed again, height again.
    void Restyle();

    // The enclosing scroll area that keeps the panel in view; null when there is none.
    [[nodiscard]] QScrollArea* GetParentScrollingWinControl();

signals:
    // Beside the events of the same names (OnBeforeCollapse, ...), for connections in Qt's way.
    void BeforeCollapse();
    void AfterCollapse();
    void BeforeExpand();
    void AfterExpand();
    void CollapseChanged(bool collapsed);
    void ColorChanged(const QColor& color);
    void CaptionChanged(const QString& caption);
    void ExpandStepsChanged(int steps);
    // The accordion: expanding this panel collapses its sibling panels.
    void CollapseOtherPanelsChanged(bool collapseOthers);

protected:
    // The after-loading step: runs once, when the panel is first polished.
    virtual void Loaded();
    void AdjustClientRect(QRect& rect) const override;
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    // With TabStop (a focus policy that includes Qt::TabFocus), Space and Enter toggle the panel.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ChangeCollapse(bool value);
    // The end of a change: the style's hook and the after-event, unless the panel is being destroyed
    // or the change was superseded (sender not finished).
    void TriggerReady(TTriggerObject* sender, bool aDirection);
    // Fires the before-event; false when the change must not go on.
    [[nodiscard]] bool BeforeChange(bool collapsing);
    [[nodiscard]] bool HasBlockingChild() const;
    [[nodiscard]] int StepsFor(int target) const;
    [[nodiscard]] bool AnimationPossible() const;
    void ChangeHeightImmediately(int target, bool collapsing);
    void Resize();
    void AlignRequest();
    void FocusChanged(QWidget* old, QWidget* now);
    [[nodiscard]] bool FocusCameBackwards(const QWidget* old, const QWidget* now) const;
    void PassFocusOn(QWidget* old, QWidget* now);
    // Assistive technology (CollapsePanel.Accessibility.cpp): the factory, installed by the first
    // panel, and the notes that the panel's expanded state or its caption changed.
    static void InstallAccessibility();
    void NotifyExpandedChanged();
    void NotifyCaptionChanged();
    // The style's painting (and the focus frame) on painter, which becomes Canvas() meanwhile.
    void PaintWithStyle(QPainter& painter);
    // The keyboard's place: a focus frame inside the header that collapseStyle gives.
    void DrawFocusFrame(QPainter& painter, const TCollapsStyle& collapseStyle) const;
    // Components the panel owns: objects hanging on it other than its child controls and its own
    // layout, such as a timer or an action (the toolkit's components with the panel as owner).
    [[nodiscard]] bool OwnsComponents() const;
    void ApplyConstraints();
    [[nodiscard]] bool IsSideAligned() const;
    static void PrepareChildControls(QWidget* x);
    [[nodiscard]] TCollapsStyle* Style() const;

    bool fPrivResize = false;
    bool fAsPanel = false;
    bool fCollapseOtherPanels = false;
    bool fCollapsed = false;
    int fExpandSteps = -1;
    bool fSizeing = false;
    float fExpandProgress = 0;
    QString fAutoSaveByName;
    bool fAutoLoad = false;
    bool fAutoSave = false;
    QString fIniPfad;
    bool FAutoExpandOnFocus = true;
    bool FAutoCollapseOnLostFocus = false;
    bool fAutoConstraint = true;
    bool fScrollingLookedUp = false;
    QPointer<QScrollArea> fParentScrollingWinControl;
    bool FAutoScrollInView = false;

    QString fCaption;
    TAlignment fAlignment = taCenter;
    TColor fColor = clBtnFace;
    bool fParentColor = true;
    TColor fFontColor = clWindowText;
    TSizeConstraints fConstraints;
    bool fLoadedDone = false;
    bool fDesignMode = false;
    bool fDestroying = false;
    QPainter* fCanvas = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Process-wide objects and start-up

[[nodiscard]] TCollapsePanel::TCollapsePanelScaler* CollapsePanelScaler();

// The collapse panels' scaler, or the main scaler when there is none.
[[nodiscard]] Tov_ScalerWork* PanelScaler();

// Class-level start-up and end: the panel scaler and its ScaleClasses entry.
void InitializeCollapsePanelClass();
void FinalizeCollapsePanelClass();
// Unit start-up and end: holder, style registry, initial style, "Standard", the animation thread.
void InitializeCollapsePanelUnit();
void FinalizeCollapsePanelUnit();
// The module's start-up and end steps, after those of the modules it needs, for
// StartModulesOnFirstUse and the program's sequence.
[[nodiscard]] std::vector<TModuleStep> CollapsePanelModules();

} // namespace orma
