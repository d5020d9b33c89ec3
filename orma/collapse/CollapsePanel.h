#pragma once
// Collapsible panels: the panel itself, the holder that knows every live panel and owns the current
// painting style, the registry of style classes, and the animation engine that moves a panel's height
// on ticks handed to the GUI thread by one background thread.
#include "orma/env/ov_Scale.h"
#include "orma/env/ov_Thread.h"
#include "orma/platform/AlignLayout.h"
#include "orma/platform/Color.h"
#include "orma/platform/ControlEvents.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QPainter;
class QScrollArea;

namespace orma {

class TCollapsePanel;
class TCollapsStyle;
class TTriggerThread;

// ---------------------------------------------------------------------------------------------
// Animation

class TTriggerObject;
// (the ending animation, its direction flag: True when the panel was being collapsed)
using TTriggerReadyEvent = std::function<void(TTriggerObject* sender, bool direction)>;

// The height of an animation after step istep of steps, along the ease-out curve sqrt(sin(t * pi/2)),
// never beyond the target.
[[nodiscard]] int TriggerStepValue(int valueFrom, int valueTo, int istep, int steps);
// The expand progress after step istep of steps: sin(p * pi/2), p running backwards for a collapse.
[[nodiscard]] double TriggerProgress(int istep, int steps, bool collapsing);
// How long the tick loop sleeps: the rest of the interval since the last tick, at least 10 ms. The
// millisecond counter is 32 bits wide, so the elapsed time is an unsigned difference that survives
// the counter's wrap.
[[nodiscard]] uint32_t TriggerSleepTime(uint32_t now, uint32_t last, int interval);

// One running animation of one panel. It lives in the animation list from its start until it ends
// (target reached, superseded, or its panel destroyed); ending fires ReadyProc and frees it.
class TTriggerObject {
public:
    TTriggerObject(const TTriggerObject&) = delete;
    TTriggerObject& operator=(const TTriggerObject&) = delete;

    // Starts an animation of control from height v1 to v2 in st steps (limited to 0..50), ending a
    // running animation of the same panel first. Only while TriggerThread exists; the animation list
    // owns the object.
    static TTriggerObject* Create(TCollapsePanel* control, int v1, int v2, int st, bool expand);
    // Ends every running animation of control at once; each fires its ReadyProc.
    static void RemoveOngoingProcess(const QWidget* control);

    // One step; called by the tick only.
    void DoTrigger(TTriggerThread* sender);

    [[nodiscard]] const TTriggerReadyEvent& ReadyProc() const { return fReadyProc; }
    void SetReadyProc(TTriggerReadyEvent value) { fReadyProc = std::move(value); }
    [[nodiscard]] TCollapsePanel* Control() const { return fControl; }
    [[nodiscard]] int Steps() const { return fSteps; }
    [[nodiscard]] int Step() const { return fStep; }
    [[nodiscard]] int ValueTo() const { return fValueTo; }

private:
    friend class TTriggerThread;
    TTriggerObject(TCollapsePanel* control, int v1, int v2, int st, bool expand);
    ~TTriggerObject() = default;

    // Leaves the list, fires ReadyProc (errors ignored) and frees the object.
    void End();

    bool fExpand;
    QPointer<TCollapsePanel> fControl;
    int fValueFrom;
    int fValueTo;
    int fSteps;
    int fIstep = 0;
    int fStep;
    TTriggerReadyEvent fReadyProc;
};

// The animation thread: while an animation is listed, it hands one tick to the GUI thread about every
// 10 ms and waits for it; while none is, it sleeps until one is appended, so an idle program is not
// woken at all.
class TTriggerThread : public Tov_Thread {
public:
    // How the loop waits between two ticks; null is the system's sleep. Tests put in their own to
    // see and pace the waits.
    using TTickSleep = void (*)(uint32_t milliseconds);

    ~TTriggerThread() override;

    // The tick, on the GUI thread: one step of every running animation, the newest first.
    void DoTriggers();

    // Cancels a tick handed over but not yet run, stops the loop and waits for it to leave (at most
    // one sleep). Animations still in the list are freed without firing their ReadyProc.
    void Shutdown();

    // The running animations, oldest first (a copy).
    [[nodiscard]] std::vector<TTriggerObject*> Triggers() const;

    // True while the loop sleeps because no animation is listed.
    [[nodiscard]] bool Idle() const;
    void SetTickSleep(TTickSleep sleep);

protected:
    TTriggerThread();
    void Execute() override;
    void TerminatedSet() override;
    friend class Tov_Thread;

private:
    friend class TTriggerObject;
    void Append(TTriggerObject* trigger);
    void Remove(TTriggerObject* trigger);
    // Sleeps while no animation is listed; false once the thread is told to terminate.
    bool WaitForAnimation();

    mutable std::recursive_mutex fLock;  // re-entrant: a step's ready handler may start a new animation
    std::condition_variable_any fListed; // with fLock: an append or the end wakes the idle loop
    std::vector<TTriggerObject*> fTriggerList;
    bool fIdle = false;
    std::atomic<TTickSleep> fTickSleep{nullptr};
    int fInterval = 15;
};

// ---------------------------------------------------------------------------------------------
// Styles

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

// ---------------------------------------------------------------------------------------------
// The panel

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
    // Collapses an expanded panel, expands a collapsed one (a click, Space or Enter, the toggle action).
    void Toggle();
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
    // The background colour; while ParentColor is set it is the parent's.
    [[nodiscard]] TColor Color() const;
    void SetColor(TColor value);
    [[nodiscard]] bool ParentColor() const { return fParentColor; }
    void SetParentColor(bool value);
    [[nodiscard]] const TSizeConstraints& Constraints() const { return fConstraints; }
    void SetConstraints(const TSizeConstraints& value);
    void SetAlign(TAlign value) override;

    TNotifyEvent OnBeforeCollapse;
    TNotifyEvent OnAfterCollapse;
    TNotifyEvent OnBeforeExpand;
    TNotifyEvent OnAfterExpand;

    // ---- public properties
    // The registry key of the panel's state (computed once until AutoSaveByName changes).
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
    // Writes "1" (collapsed) or "0" (expanded) as the unnamed value of IniPfad; store errors pass.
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
    // Places the children at once (their client area follows the current state).
    void RealignNow();

    // The enclosing scroll area that keeps the panel in view; null when there is none.
    [[nodiscard]] QScrollArea* GetParentScrollingWinControl();

signals:
    // Beside the events of the same names (OnBeforeCollapse, ...), for connections in Qt's way.
    void BeforeCollapse();
    void AfterCollapse();
    void BeforeExpand();
    void AfterExpand();
    void CollapseChanged(bool collapsed);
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
    bool fDestroying = false;
    QPainter* fCanvas = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Process-wide objects and start-up

[[nodiscard]] TCollapseHolder* CollapseHolder();
[[nodiscard]] TCollapsStyles* CollapsStyles();
[[nodiscard]] TCollapsePanel::TCollapsePanelScaler* CollapsePanelScaler();
[[nodiscard]] TTriggerThread* TriggerThread();
// Panels animate only while both switches are on.
extern bool CollapseAnimationEnabled;
extern bool CollapseAnimationAllowed;

// The collapse panels' scaler, or the main scaler when there is none.
[[nodiscard]] Tov_ScalerWork* PanelScaler();

void RegisterCollapsStyle(const QString& name, const TCollapsStyleClass* styleClass, bool insertFirst);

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
