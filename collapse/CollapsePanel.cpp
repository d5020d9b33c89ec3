/*
 * Implements a panel that folds down to its header and opens again, with its drawing and measures
 * taken from one style object shared by the panels. A change of state goes through SetCollapse,
 * which measures the target height and hands it to an animation object; a worker thread times the
 * ticks and runs them in the GUI thread, where they set the height until the ready handler fires
 * the closing events. The holder owns the style and knows the panels, and a registry creates
 * styles by name. InitializeCollapsePanelUnit must run before a panel is constructed, since the
 * constructor throws without a holder. After FinalizeCollapsePanelUnit the accessors return null,
 * which the panel code tests for.
 */
#include "collapse/CollapsePanel.h"

#include "collapse/CollapsePanel.Styles.Default.h"
#include "graphics/XGraphic.h"
#include "platform/RegIniFile.h"
#include "platform/Rounding.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <thread>

namespace orma {
namespace {

// Upper limit for one animation. A panel may ask for up to kMaxPanelSteps (100), but the animation
// object cuts that to 50.
constexpr int kMaxTriggerSteps = 50;
// Least pause before a tick, so that a late loop still leaves the GUI thread time between two
// ticks.
constexpr int kMinTickSleepMs = 10;

// Owners of the process-wide objects. The accessors near the end of the code hand out plain
// pointers to them, which callers must not delete and must test for null.
std::unique_ptr<TCollapseHolder> gCollapseHolder;
std::unique_ptr<TCollapsStyles> gCollapsStyles;
std::unique_ptr<TCollapsePanel::TCollapsePanelScaler> gCollapsePanelScaler;
std::unique_ptr<TTriggerThread> gTriggerThread;

// Runs work and drops whatever it throws: loops over panels and animations go on with the next item.
template <typename Work> void IgnoreErrors(Work&& work) {
    try {
        work();
    } catch (...) {
    }
}

// The system's millisecond counter: 32 bits wide, so it wraps after about 49.7 days.
uint32_t MillisecondCounter() {
    // A steady clock, so setting the system time does not disturb the tick distances.
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

} // namespace

// Both switches must be true for a change to be animated (see AnimationPossible);
// InitializeCollapsePanelUnit sets them back to true.
bool CollapseAnimationEnabled = true;
bool CollapseAnimationAllowed = true;

// ---------------------------------------------------------------------------------------------
// Animation

int TriggerStepValue(int valueFrom, int valueTo, int istep, int steps) {
    // Eases out: the height moves fast at first and slowly near the end. From 20 to 220 in 10
    // steps, step 1 gives f = 0.396 and the value 99, step 5 gives f = 0.841 and 188. The steps
    // must not be 0; DoTrigger handles that case itself.
    const long double f =
        std::sqrt(std::sin(static_cast<long double>(istep) / steps * std::numbers::pi_v<long double> / 2));
    const int step = valueFrom + static_cast<int>(RoundHalfEven(f * (valueTo - valueFrom)));
    // Keeps the value from passing the target in either direction. Rounding can reach the target
    // early: from 20 to 60 in 10 steps, step 9 already gives 60, and the animation ends there.
    return valueTo > valueFrom ? std::min(step, valueTo) : std::max(step, valueTo);
}

// How far the panel is open, from 0 to 1. Step 1 of 4 gives 0.38 while expanding, and 0.92 while
// collapsing, where the time runs backwards from 1.
double TriggerProgress(int istep, int steps, bool collapsing) {
    const double done = static_cast<double>(istep) / steps;
    const double p = collapsing ? 1.0 - done : done;
    return std::sin(p * std::numbers::pi / 2);
}

// What is left of the interval since last. With an interval of 40, 12 ms elapsed leave 28; 35 ms
// would leave 5 and are raised to 10.
uint32_t TriggerSleepTime(uint32_t now, uint32_t last, int interval) {
    const uint32_t elapsed = now - last; // unsigned: a wrapped counter still gives the true distance
    // Signed and 64 bits wide, because the difference turns negative when a tick comes late.
    const int64_t wait = static_cast<int64_t>(interval) - static_cast<int64_t>(elapsed);
    return static_cast<uint32_t>(std::max<int64_t>(wait, kMinTickSleepMs));
}

// The value starts at v1, so an animation whose v1 equals v2 ends on its first tick without
// touching the height. The flag expand is true when the panel collapses: SetCollapse passes its
// new collapsed state here.
TTriggerObject::TTriggerObject(TCollapsePanel* control, int v1, int v2, int st, bool expand)
    : fExpand(expand), fControl(control), fValueFrom(v1), fValueTo(v2),
      fSteps(std::clamp(st, 0, kMaxTriggerSteps)), fStep(v1) {}

// Starts an animation and returns it still owned by itself: the pointer is good until the
// animation ends. The caller can still set the ready handler afterwards in the GUI thread, because
// ticks run in that thread too.
TTriggerObject* TTriggerObject::Create(TCollapsePanel* control, int v1, int v2, int st, bool expand) {
    TTriggerThread* thread = TriggerThread();
    if (!thread)
        throw std::logic_error("TTriggerObject: es läuft kein Animations-Thread");
    // Leaves at most one animation per panel. This must come before the sizing state is set below,
    // because the ready handler of the ended animation clears that state in TriggerReady.
    if (control)
        RemoveOngoingProcess(control);
    // Owned by the animation list until it ends itself.
    auto* trigger = new TTriggerObject(control, v1, v2, st, expand);
    if (control) {
        control->SetSizeing(true);
        // The starting value: 1 when collapsing, 0 when expanding.
        control->SetExpandProgress(static_cast<float>(TriggerProgress(0, 1, expand)));
    }
    thread->Append(trigger);
    return trigger;
}

// Ends the animations of a control where they stand: the height is not moved to the target, but
// the ready handlers still run.
void TTriggerObject::RemoveOngoingProcess(const QWidget* control) {
    TTriggerThread* thread = TriggerThread();
    if (!thread)
        return;
    // Held while End runs, and End takes the same lock again in Remove, so the mutex has to allow
    // repeated locking by one thread. DoTriggers relies on this as well.
    std::lock_guard lock(thread->fLock);
    // Runs backwards because End takes the entry out of the list, which shifts the entries behind
    // it.
    for (int i = static_cast<int>(thread->fTriggerList.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(thread->fTriggerList.size()))
            continue; // a ready handler removed more than its own object
        TTriggerObject* trigger = thread->fTriggerList[static_cast<size_t>(i)];
        if (trigger->fControl == control)
            IgnoreErrors([trigger] { trigger->End(); });
    }
}

// One tick of one animation, run in the GUI thread. It computes the next height, applies it to the
// panel and ends the animation at the target.
void TTriggerObject::DoTrigger(TTriggerThread*) {
    TCollapsePanel* panel = fControl;
    if (fStep != fValueTo) {
        // Without steps the value jumps to the target, which also avoids a division by zero in
        // TriggerStepValue.
        if (fSteps == 0) {
            fStep = fValueTo;
        } else {
            ++fIstep;
            fStep = TriggerStepValue(fValueFrom, fValueTo, fIstep, fSteps);
        }
        if (panel) {
            // The sizing state ends before the last height is set, so that this height is treated
            // as one of a panel at rest.
            if (fStep == fValueTo)
                panel->SetSizeing(false);
            else
                panel->SetExpandProgress(static_cast<float>(TriggerProgress(fIstep, fSteps, fExpand)));
            if (fStep != panel->Height()) {
                panel->SetHeight(fStep);
                if (panel->AutoScrollInView())
                    panel->ScrollInView();
            }
        }
    }
    // End deletes this object, so nothing may follow that touches a member.
    if (fStep == fValueTo)
        End();
}

// Leaves the list before the ready handler runs: a handler that starts another animation for the
// same panel goes through RemoveOngoingProcess, which would otherwise find this object and end it
// twice. Errors are dropped on the way so that the delete is reached.
void TTriggerObject::End() {
    if (TTriggerThread* thread = TriggerThread())
        IgnoreErrors([&] { thread->Remove(this); });
    if (fReadyProc)
        IgnoreErrors([this] { fReadyProc(this, fExpand); });
    delete this;
}

TTriggerThread::TTriggerThread() : Tov_Thread(QStringLiteral("TTriggerThread")) {
    SetThreadName(QStringLiteral("CollapseTrigger(TTriggerThread)"));
    SetPriority(TThreadPriority::tpHigher);
}

// At the subsystem's end Shutdown has already run once by the time this calls it, so it must bear
// a second call.
TTriggerThread::~TTriggerThread() {
    Shutdown();
}

void TTriggerThread::Shutdown() {
    // The GUI thread must not wait for a thread that waits for the GUI thread.
    CancelSynchronize();
    // The thread has to be finished before the list is cleared, because a tick still running would
    // use deleted animations.
    Terminate();
    WaitFor();
    std::lock_guard lock(fLock);
    // Abandoned animations: their panels are going away with the subsystem, so nobody is told.
    for (TTriggerObject* trigger : fTriggerList)
        delete trigger;
    fTriggerList.clear();
}

// Returns a copy of the list taken under the lock. The animations in it are not owned by the
// caller and delete themselves when they end.
std::vector<TTriggerObject*> TTriggerThread::Triggers() const {
    std::lock_guard lock(fLock);
    return fTriggerList;
}

void TTriggerThread::Append(TTriggerObject* trigger) {
    std::lock_guard lock(fLock);
    fTriggerList.push_back(trigger);
    // The loop waits just while the list is empty, so the step from none to one is the one that
    // has to wake it.
    if (fTriggerList.size() == 1)
        fListed.notify_one();
}

// Takes the entry out without deleting it; End does that afterwards. An unknown pointer changes
// nothing.
void TTriggerThread::Remove(TTriggerObject* trigger) {
    std::lock_guard lock(fLock);
    std::erase(fTriggerList, trigger);
}

void TTriggerThread::DoTriggers() {
    IgnoreErrors([this] {
        // Held for the whole pass, handlers included. They may append or remove animations, since
        // they run in this same thread.
        std::lock_guard lock(fLock);
        // Goes backwards so that an animation ending itself at i moves just the entries already
        // visited.
        for (int i = static_cast<int>(fTriggerList.size()) - 1; i >= 0; --i) {
            if (i >= static_cast<int>(fTriggerList.size()))
                continue; // handlers removed several objects
            TTriggerObject* trigger = fTriggerList[static_cast<size_t>(i)];
            IgnoreErrors([&] { trigger->DoTrigger(this); });
        }
    });
}

// True while the loop waits for an animation. Right after Append it can still be true, until the
// thread has woken up.
bool TTriggerThread::Idle() const {
    std::lock_guard lock(fLock);
    return fIdle;
}

// Replaces the pause between ticks; an empty value brings back the ordinary sleep.
void TTriggerThread::SetTickSleep(TTickSleep sleep) {
    fTickSleep = sleep;
}

// A tick without animations would change nothing, so the loop sleeps instead. The first tick after an
// append still comes within one interval: the wait before it (TriggerSleepTime) is never longer.
bool TTriggerThread::WaitForAnimation() {
    // The wait gives the lock free, so that Append can get in. The condition is checked again
    // after each wake-up, and false is returned when the thread is to end.
    std::unique_lock lock(fLock);
    fIdle = true;
    fListed.wait(lock, [this] { return Terminated() || !fTriggerList.empty(); });
    fIdle = false;
    return !Terminated();
}

// Wakes the loop for its end. A notification sent between its check and its wait would be lost,
// and WaitFor would then hang.
void TTriggerThread::TerminatedSet() {
    // Taking the lock first: the loop is then either before its check of the flag or waiting.
    { std::lock_guard lock(fLock); }
    fListed.notify_all();
}

void TTriggerThread::Execute() {
    uint32_t last = MillisecondCounter();
    while (WaitForAnimation()) {
        // last holds the time before the previous pause, so that pause and its tick both count
        // against the interval. After a long idle time nothing of the interval is left, and the
        // first wait is the minimum of 10 ms.
        const uint32_t now = MillisecondCounter();
        const uint32_t wait = TriggerSleepTime(now, last, fInterval);
        if (const TTickSleep sleep = fTickSleep)
            sleep(wait);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        // Checked again after the pause, since termination may have come meanwhile. A false result
        // from Synchronize also ends the loop.
        if (Terminated() || !Synchronize([this] { DoTriggers(); }))
            break;
        last = now;
    }
}

// ---------------------------------------------------------------------------------------------
// Style base

TColor TCollapsStyle::GetInnerColor() const {
    return clBtnFace;
}

QRect TCollapsStyle::GetClientRect(const TCollapsePanel* collapsePanel) const {
    return collapsePanel->FullRect();
}

// Draws nothing by default. The panel is marked as opaque, so a style has to fill the whole area
// itself.
void TCollapsStyle::Paint(TCollapsePanel*) {}

int TCollapsStyle::GetCollapsePanelHeaderHeight(const TCollapsePanel*) const {
    return 16;
}

// Height of a folded panel: a header of 16, a shadow of 3 and outer bevels of 2 above and 2 below
// give 23.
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

// Compares the address of the class description, not its content, so a style must report the same
// object it was registered with.
int TCollapsStyles::IndexOfClass(const TCollapsStyleClass* styleClass) const {
    const auto it = std::ranges::find(fEntries, styleClass, &TCollapsStyleEntry::styleClass);
    return it == fEntries.end() ? -1 : static_cast<int>(it - fEntries.begin());
}

// Throws for an unknown name. SetCollapsStyle relies on this to keep the current style.
std::unique_ptr<TCollapsStyle> TCollapsStyles::CreateStyleObject(const QString& name) const {
    const int index = IndexOf(name.toUpper());
    if (index < 0)
        throw std::out_of_range("List index out of bounds (-1)");
    return fEntries[static_cast<size_t>(index)].styleClass->create();
}

// The index must lie between 0 and the number of entries; it is not checked here.
void TCollapsStyles::Insert(int index, TCollapsStyleEntry entry) {
    fEntries.insert(fEntries.begin() + index, std::move(entry));
}

void TCollapsStyles::Append(TCollapsStyleEntry entry) {
    fEntries.push_back(std::move(entry));
}

// The first registration of a name wins, and later ones are ignored. The registry keeps just the
// pointer, so the class description must outlive it. Without a registry the call does nothing.
void RegisterCollapsStyle(const QString& name, const TCollapsStyleClass* styleClass, bool insertFirst) {
    TCollapsStyles* styles = CollapsStyles();
    if (!styles || styles->IndexOf(name) >= 0)
        return;
    if (insertFirst)
        styles->Insert(0, {name, styleClass});
    else
        styles->Append({name, styleClass});
}

// ---------------------------------------------------------------------------------------------
// Holder

TCollapseHolder::~TCollapseHolder() {
    // The style is moved out first, so the member is already null while the style's destructor
    // runs.
    IgnoreErrors([this] { std::unique_ptr<TCollapsStyle> style = std::move(fCollapsStyle); });
}

// Keeps a guarded pointer that turns null when the panel is destroyed; the holder does not own its
// panels.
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
    // Works on a copy, because the work may create or destroy panels. One destroyed on the way is
    // null in its guarded pointer and is skipped.
    const std::vector<QPointer<TCollapsePanel>> panels = fPanels;
    for (const QPointer<TCollapsePanel>& panel : panels)
        if (panel)
            IgnoreErrors([&] { work(*panel); });
}

// Takes over the style and lets the panels measure themselves again. Null leaves the current style
// in place.
void TCollapseHolder::SetCollapsStyleObj(std::unique_ptr<TCollapsStyle> style) {
    // Without the release, passing the object already held would delete it while the holder still
    // uses it.
    if (!style || style.get() == fCollapsStyle.get()) {
        (void)style.release(); // the object already held stays owned by the holder
        return;
    }
    std::unique_ptr<TCollapsStyle> old = std::move(fCollapsStyle);
    // The new style is in place before the old one is destroyed, so code reached from the old
    // one's destructor finds a valid style.
    fCollapsStyle = std::move(style);
    old.reset();
    ForEachPanel([](TCollapsePanel& panel) { panel.Restyle(); });
}

// Takes ownership of the pointer; the caller must not delete it.
void TCollapseHolder::SetCollapsStyleObj(TCollapsStyle* style) {
    SetCollapsStyleObj(std::unique_ptr<TCollapsStyle>(style));
}

QString TCollapseHolder::CollapsStyle() const {
    const TCollapsStyles* styles = CollapsStyles();
    if (!styles || !fCollapsStyle)
        return {};
    // Looks the name up by the style's class, so it is empty for a style whose class is not
    // registered.
    const int index = styles->IndexOfClass(fCollapsStyle->ClassType());
    return index < 0 ? QString() : styles->Entries()[static_cast<size_t>(index)].name;
}

void TCollapseHolder::SetCollapsStyle(const QString& name) {
    const TCollapsStyles* styles = CollapsStyles();
    if (!styles)
        return;
    // An unknown name throws in CreateStyleObject; the error is dropped and the current style
    // stays.
    IgnoreErrors([&] { SetCollapsStyleObj(styles->CreateStyleObject(name)); });
}

// Replaces the style with a fresh object of the same class, which restyles the panels. A style
// without a registered name is left as it is. A name that is not empty also proves that the
// registry exists.
void TCollapseHolder::InvalidateStyle() {
    const QString name = CollapsStyle();
    if (!name.isEmpty())
        SetCollapsStyleObj(CollapsStyles()->CreateStyleObject(name));
}

// Loads the new skin into the existing style object and then just repaints; the heights are not
// measured again.
void TCollapseHolder::SetSkinName(const QString& value) {
    fSkinName = value;
    if (fCollapsStyle && fCollapsStyle->IsLookAndSkin()) {
        fSkinLoading = true;
        IgnoreErrors([this] { fCollapsStyle->LoadSkin(); });
        // Reached even when loading throws, because the error is dropped above.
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

// ---------------------------------------------------------------------------------------------
// Panel

namespace {

constexpr int kCollapsedChildOffset = 5000; // children of a collapsed panel at rest lie out of sight
constexpr int kClientMinHeightExtra = 80;   // room a client-aligned panel keeps below its collapsed height
constexpr int kMaxPanelSteps = 100;
constexpr char kCollapsePanelsKey[] = "CollapsePanels";

// With these alignments the parent decides the height. Such a panel cannot collapse, and a child
// aligned this way keeps its parent from collapsing.
bool IsSideAlign(TAlign align) {
    return align == TAlign::alLeft || align == TAlign::alRight || align == TAlign::alClient;
}

// The class name as the program names it, without namespaces.
QString PlainClassName(const QObject* object) {
    const QString name = QString::fromLatin1(object->metaObject()->className());
    return name.section(QStringLiteral("::"), -1);
}

bool HasProperty(const QObject* object, const char* name) {
    return object->metaObject()->indexOfProperty(name) >= 0;
}

// Compared after resolving system colours, as RGB.
bool IsButtonFace(TColor colour) {
    return (ColorToRGB(colour) & 0xFFFFFF) == (ColorToRGB(clBtnFace) & 0xFFFFFF);
}

QList<QWidget*> ChildWidgets(const QWidget* parent) {
    return parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

void Fire(const TNotifyEvent& event, QObject* sender) {
    if (event)
        event(sender);
}

} // namespace

TCollapsePanel::TCollapsePanel(QWidget* parent) : TAlignPanel(parent) {
    TCollapseHolder* holder = CollapseHolder();
    if (!holder)
        throw std::logic_error("Keine gültige Layoutkomponente für TCollapsePanel");
    // The style paints every pixel; nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // The toolkit reports every mouse move over a control, not only those with a button held.
    setMouseTracking(true);
    holder->Add(this);
    // The signal covers the whole application, so the slot has to sort out the changes that
    // concern this panel.
    connect(qApp, &QApplication::focusChanged, this, &TCollapsePanel::FocusChanged);
    InstallAccessibility();
}

TCollapsePanel::~TCollapsePanel() {
    // Set first: ending an animation below still calls TriggerReady, which then leaves out the
    // layout and the scrolling.
    fDestroying = true;
    // Focus moves while the base class destroys the children; this part is gone by then.
    disconnect(qApp, nullptr, this, nullptr);
    if (TriggerThread())
        TTriggerObject::RemoveOngoingProcess(this);
    // Saves the state the panel was heading for, even if its animation was cut off, because
    // SetCollapse sets fCollapsed at the start. Errors must not leave a destructor.
    if (fAutoSave)
        IgnoreErrors([this] { WriteEinstellungen(); });
    if (TCollapseHolder* holder = CollapseHolder())
        holder->Remove(this);
}

// Null once the holder is gone, so callers test the result before measuring or painting.
TCollapsStyle* TCollapsePanel::Style() const {
    TCollapseHolder* holder = CollapseHolder();
    return holder ? holder->CollapsStyleObj() : nullptr;
}

bool TCollapsePanel::IsSideAligned() const {
    return IsSideAlign(Align());
}

// ---- state changes

void TCollapsePanel::SetCollapse(bool value) {
    // Expanding is possible in each mode, but a panel in AsPanel mode or one sized by its parent
    // refuses to collapse.
    if ((value && fAsPanel) || value == fCollapsed || fDestroying || (value && IsSideAligned()))
        return;
    if (!Style())
        return; // after the subsystem's end nothing can be measured any more
    // Reports a changed state on each way out from here on, including the cases where BeforeChange
    // sets fCollapsed itself and returns false.
    const auto notify = qScopeGuard([this, was = fCollapsed] {
        if (fCollapsed != was)
            NotifyExpandedChanged();
    });
    if (!BeforeChange(value))
        return;
    // The order matters. The two flags lift the minimum height and bring the children back from
    // their offset, and RealignNow applies that at once. HeightExpanded reads the children's
    // positions, so an expanding panel measured earlier would come out about 5000 pixels too high.
    fSizeing = true;
    fCollapsed = value;
    ApplyConstraints();
    RealignNow();
    const int target = value ? Style()->GetCollapsePanelCollapseHeight(this) : HeightExpanded();
    const int steps = StepsFor(target);
    if (!AnimationPossible()) {
        ChangeHeightImmediately(target, value);
    } else {
        TTriggerObject* trigger = TTriggerObject::Create(this, height(), target, steps, value);
        // Capturing this is possible because the destructor ends the panel's animations before the
        // panel is gone.
        trigger->SetReadyProc(
            [this](TTriggerObject* sender, bool direction) { TriggerReady(sender, direction); });
    }
    if (fCollapseOtherPanels && !fCollapsed)
        DoCollapseOtherPanels();
}

// Fires the event before the change and tells whether the height is to change as well.
bool TCollapsePanel::BeforeChange(bool collapsing) {
    try {
        if (!collapsing) {
            Fire(OnBeforeExpand, this);
            return true;
        }
        Fire(OnBeforeCollapse, this);
        // A panel without children takes the collapsed state at once and keeps its height: false
        // stops SetCollapse before it measures.
        if (ChildWidgets(this).isEmpty()) {
            fCollapsed = true;
            return false;
        }
        return !HasBlockingChild();
    } catch (...) {
        // A failing handler still changes the state, but nothing else happens.
        fCollapsed = collapsing;
        return false;
    }
}

bool TCollapsePanel::HasBlockingChild() const {
    // Hidden children count here too.
    const QList<QWidget*> children = ChildWidgets(this);
    return std::any_of(children.rbegin(), children.rend(),
                       [](const QWidget* child) { return IsSideAlign(WidgetAlign(child)); });
}

// A setting of 0 or more is used as it is, up to 100. A negative one derives the steps from the
// distance: 100 pixels give (10 + 15) / 3, rounded to 8, and the number grows from 5 at no
// distance to 15 at 300 pixels and more.
int TCollapsePanel::StepsFor(int target) const {
    const int steps = std::min(fExpandSteps, kMaxPanelSteps);
    if (steps >= 0)
        return steps;
    const int d = std::abs(target - height());
    if (d >= 300)
        return 15;
    return static_cast<int>(RoundHalfEven((d * 15.0L / 300 * 2 + 15) / 3));
}

// Zero steps mean a change without animation, which SetExpandImmediately makes use of.
bool TCollapsePanel::AnimationPossible() const {
    return CollapseAnimationEnabled && CollapseAnimationAllowed && !fDestroying && fExpandSteps != 0 &&
           TriggerThread();
}

// Same outcome as an animation in one go. A running animation is ended first, and its own ready
// handler still fires for its old direction.
void TCollapsePanel::ChangeHeightImmediately(int target, bool collapsing) {
    TTriggerObject::RemoveOngoingProcess(this);
    fSizeing = false;
    ApplyConstraints();
    if (height() != target)
        SetHeight(target);
    // Called directly, so that the events after the change come without an animation too.
    TriggerReady(nullptr, collapsing);
}

// Common end of both ways of changing the height; aDirection is true for a collapse.
void TCollapsePanel::TriggerReady(TTriggerObject*, bool aDirection) {
    fSizeing = false;
    if (!fDestroying) {
        // Children of a panel now collapsed at rest move out of sight.
        ApplyConstraints();
        RealignNow();
    }
    // A request from Toggle that holds for one change: it is cleared here, after the panel has its
    // final height.
    if (FAutoScrollInView) {
        FAutoScrollInView = false;
        ScrollInView();
    }
    TCollapsStyle* style = Style();
    if (aDirection) {
        if (style)
            style->AfterCollapse(this);
        Fire(OnAfterCollapse, this);
    } else {
        if (style)
            style->AfterExpand(this);
        Fire(OnAfterExpand, this);
    }
}

void TCollapsePanel::SetCollapseOtherPanels(bool value) {
    if (fCollapseOtherPanels == value)
        return;
    // Switching this on folds the siblings at once, even when this panel is collapsed itself.
    fCollapseOtherPanels = value;
    if (value)
        DoCollapseOtherPanels();
}

void TCollapsePanel::DoCollapseOtherPanels() {
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    // Reaches the panels with the same parent. SetCollapse still refuses for those in AsPanel mode
    // or sized by their parent.
    for (QWidget* sibling : ChildWidgets(parent))
        if (auto* panel = qobject_cast<TCollapsePanel*>(sibling); panel && panel != this)
            panel->SetCollapse(true);
}

void TCollapsePanel::SetAsPanel(bool value) {
    if (fAsPanel == value)
        return;
    // Set before expanding, so that HeightExpanded already measures without a header.
    fAsPanel = value;
    if (value)
        SetCollapse(false);
    RealignNow();
    if (value)
        SetExpand(true);
    // Has an effect when the mode is switched off: the height is then fitted again. In AsPanel
    // mode AlignRequest returns at once.
    AlignRequest();
    update();
}

void TCollapsePanel::SetExpandImmediately(bool value) {
    if (value == Expand())
        return;
    // Zero steps switch the animation off for this one change; the old number comes back even if a
    // handler throws.
    const int steps = fExpandSteps;
    fExpandSteps = 0;
    try {
        SetExpand(value);
    } catch (...) {
        fExpandSteps = steps;
        throw;
    }
    fExpandSteps = steps;
}

// ---- heights

int TCollapsePanel::CollapsePanelHeaderHeight() const {
    const TCollapsStyle* style = Style();
    return style ? style->GetCollapsePanelHeaderHeight(this) : 0;
}

int TCollapsePanel::CollapsePanelBottomSpace() const {
    const TCollapsStyle* style = Style();
    return style ? style->GetCollapsePanelBottomSpace(this) : 0;
}

// How far the panel is open: 0 collapsed, 1 expanded, and the progress of the animation in
// between.
float TCollapsePanel::ExpandSingle() const {
    if (fSizeing)
        return fExpandProgress;
    return fCollapsed ? 0.0f : 1.0f;
}

// Lowest child edge plus the style's bottom space. A child at y 30 with height 25 has bottom() 54,
// since Qt counts the last row; with a space of 5 that gives 54 + 1 + 5 + 1 = 61. Hidden children
// and separate windows do not count, and the header height is the least result. isHidden is asked
// because isVisible would be false for children of a panel not yet shown.
int TCollapsePanel::HeightExpanded() const {
    const int base = fAsPanel ? 0 : CollapsePanelHeaderHeight();
    if (IsSideAligned())
        return std::max(height(), base);
    const int bottomSpace = CollapsePanelBottomSpace();
    int result = base;
    for (const QWidget* child : ChildWidgets(this))
        if (!child->isHidden() && !child->isWindow())
            result = std::max(result, child->geometry().bottom() + 1 + bottomSpace + 1);
    return result;
}

void TCollapsePanel::ReExpand() {
    if (!Style())
        return;
    // Keeps Resize from answering the size change made here, which would call ReExpand again. The
    // old value is put back rather than false, so that nested calls stay blocked.
    const bool privResize = fPrivResize;
    fPrivResize = true;
    try {
        const int wanted = fCollapsed ? Style()->GetCollapsePanelCollapseHeight(this) : HeightExpanded();
        if (wanted != height())
            SetHeight(wanted);
    } catch (...) {
        fPrivResize = privResize;
        throw;
    }
    fPrivResize = privResize;
}

// Sets the height within the limits, after OnCanResize has had the chance to refuse.
void TCollapsePanel::SetHeight(int value) {
    if (OnCanResize) {
        int newWidth = width();
        bool resize = true;
        OnCanResize(this, newWidth, value, resize);
        if (!resize)
            return;
    }
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
    if (maxHeight > 0)
        value = std::min(value, maxHeight);
    // Applied after the maximum, so the minimum wins if they conflict: limits of 120 to 100 give
    // 120.
    value = std::max({value, minHeight, 0});
    if (IsSideAligned())
        resize(width(), value); // the parent's alignment owns the height of these panels
    else
        setFixedHeight(value);
}

// Collects the limits; the caller passes zeros, and 0 means no limit. A panel in AsPanel mode
// keeps its limits in each state.
void TCollapsePanel::ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {
    if (!fAsPanel && (fSizeing || fCollapsed))
        return; // the panel may become smaller than its minimum while it folds
    minWidth = std::max(minWidth, fConstraints.MinWidth);
    minHeight = std::max(minHeight, fConstraints.MinHeight);
    maxWidth = fConstraints.MaxWidth > 0 ? fConstraints.MaxWidth : maxWidth;
    maxHeight = fConstraints.MaxHeight > 0 ? fConstraints.MaxHeight : maxHeight;
    if (OnConstrainedResize)
        OnConstrainedResize(this, minWidth, minHeight, maxWidth, maxHeight);
    // Comes after the handler, so the handler cannot go below it: a collapsed height of 23 gives a
    // minimum of 103.
    if (!fAsPanel && fAutoConstraint && Align() == TAlign::alClient && Style())
        minHeight =
            std::max(minHeight, Style()->GetCollapsePanelCollapseHeight(this) + kClientMinHeightExtra);
}

void TCollapsePanel::ApplyConstraints() {
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
    setMinimumWidth(minWidth);
    setMaximumWidth(maxWidth > 0 ? maxWidth : QWIDGETSIZE_MAX);
    // For the other alignments SetHeight has fixed the height, and new limits here would loosen
    // it.
    if (IsSideAligned()) {
        setMinimumHeight(minHeight);
        setMaximumHeight(maxHeight > 0 ? maxHeight : QWIDGETSIZE_MAX);
    }
}

void TCollapsePanel::SetConstraints(const TSizeConstraints& value) {
    if (fConstraints == value)
        return;
    fConstraints = value;
    ApplyConstraints();
    // Sends the present height through the new limits. While folding or folded the limits do not
    // apply, so nothing is done then.
    if (!IsSideAligned() && !fSizeing && !fCollapsed)
        SetHeight(height());
}

void TCollapsePanel::SetAutoConstraint(bool value) {
    fAutoConstraint = value;
    ApplyConstraints();
}

void TCollapsePanel::SetAlign(TAlign value) {
    if (value == Align())
        return;
    if (IsSideAlign(value)) {
        // These are sized by their parent; a fixed height from an earlier alignment would block that.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // Must come before ApplyConstraints, which asks for the alignment now in force.
    TAlignPanel::SetAlign(value);
    ApplyConstraints();
    AlignRequest();
}

void TCollapsePanel::resizeEvent(QResizeEvent* e) {
    TAlignPanel::resizeEvent(e);
    Resize();
}

void TCollapsePanel::Resize() {
    // Size changes made by ReExpand stay silent. During an animation OnResize fires but the height
    // is not fitted, as that would jump to the end.
    if (fPrivResize)
        return;
    Fire(OnResize, this);
    if (!fSizeing)
        ReExpand();
}

// Fits the height to the children after a layout request, unless the parent sizes the panel or a
// change is under way.
void TCollapsePanel::AlignRequest() {
    if (OwnsComponents() || Align() == TAlign::alClient)
        return;
    if (fAsPanel || fPrivResize || fSizeing)
        return;
    ReExpand();
}

// True if the panel owns an object that is neither a widget nor its own layout, such as a timer;
// AlignRequest then leaves the height alone.
bool TCollapsePanel::OwnsComponents() const {
    const QObjectList& owned = children();
    return std::any_of(owned.begin(), owned.end(),
                       [this](const QObject* o) { return !o->isWidgetType() && o != layout(); });
}

void TCollapsePanel::Restyle() {
    update();
    Resize();
    // The new style may leave the children another area, so they are placed first and the height
    // is measured again from their new positions.
    RealignNow();
    ReExpand();
}

void TCollapsePanel::RealignNow() {
    Realign();
    // Runs the layout now instead of at the next event, because callers read the children's
    // positions right afterwards.
    AlignLayout()->activate();
}

void TCollapsePanel::AdjustClientRect(QRect& rect) const {
    if (fAsPanel)
        return;
    TCollapsStyle* style = Style();
    if (!style)
        return;
    // The style measures the panel's current size; the layout may ask about another one.
    rect = style->GetClientRect(this).adjusted(1, 1, -1, -1).translated(rect.topLeft());
    // At rest a child at y 20 lands at 5020. While the panel folds the children stay in place and
    // are covered step by step.
    if (fCollapsed && !fSizeing)
        rect.translate(0, kCollapsedChildOffset);
}

// ---- loading, events, painting

bool TCollapsePanel::event(QEvent* e) {
    if (FireInputEvents(*this, e))
        return true;
    // Qt sends this event before the first show, when the panel's properties and children are
    // normally set. The flag keeps Loaded to a single run.
    if (e->type() == QEvent::Polish && !fLoadedDone) {
        fLoadedDone = true;
        const bool handled = TAlignPanel::event(e);
        Loaded();
        return handled;
    }
    const bool handled = TAlignPanel::event(e);
    // After the base class, so that the layout has dealt with the request before the height is
    // measured.
    if (e->type() == QEvent::LayoutRequest)
        AlignRequest();
    return handled;
}

// The saved state comes first, since it decides whether the height has to be fitted at the end. A
// failed read leaves the state as it was.
void TCollapsePanel::Loaded() {
    if (fAutoLoad)
        IgnoreErrors([this] { LoadEinstellungen(); });
    PrepareChildControls(this);
    if (!fDestroying && !fCollapsed)
        ReExpand();
}

void TCollapsePanel::PrepareChildControls(QWidget* x) {
    // The style paints the panel's background: a control must not cover it with a background of
    // its own, and one in the button-face colour of its own takes its parent's colour instead.
    if (HasProperty(x, "ParentBackground"))
        x->setProperty("ParentBackground", false);
    const bool panel = IsPanelBased(x);
    // A nested collapse panel keeps its own colour, but its children are still visited below.
    if (panel && !qobject_cast<TCollapsePanel*>(x)) {
        if (HasProperty(x, "ParentColor") && HasProperty(x, "Color")) {
            if (!x->property("ParentColor").toBool() &&
                IsButtonFace(static_cast<TColor>(x->property("Color").toInt())))
                x->setProperty("ParentColor", true);
        } else if (x->testAttribute(Qt::WA_SetPalette) &&
                   IsButtonFace(FromQColor(x->palette().color(x->backgroundRole())))) {
            x->setPalette(QPalette()); // a plain container's own colour is its palette's
        }
    } else if (auto* label = qobject_cast<QLabel*>(x); label && label->autoFillBackground()) {
        const TColor colour = FromQColor(label->palette().color(label->backgroundRole()));
        if (!label->testAttribute(Qt::WA_SetPalette) || IsButtonFace(colour) || colour == clSilver)
            label->setAutoFillBackground(false); // transparent: the panel shows through
    }
    if (panel)
        for (QWidget* child : ChildWidgets(x))
            PrepareChildControls(child);
}

void TCollapsePanel::paintEvent(QPaintEvent* e) {
    QPainter painter(this);
    painter.setClipRegion(e->region());
    // Valid just during this call. The style draws through it, and SetColor takes it as the sign
    // that painting is under way, so it must be cleared on an error too.
    fCanvas = &painter;
    try {
        if (TCollapsStyle* style = Style())
            style->Paint(this);
    } catch (...) {
        fCanvas = nullptr;
        throw;
    }
    fCanvas = nullptr;
}

TColor TCollapsePanel::Color() const {
    if (fParentColor && parentWidget())
        return FromQColor(parentWidget()->palette().color(parentWidget()->backgroundRole()));
    return fColor;
}

void TCollapsePanel::SetColor(TColor value) {
    // With the parent's colour in force, even an equal value must go on, to switch the panel to a
    // colour of its own.
    if (!fParentColor && fColor == value)
        return;
    fColor = value;
    fParentColor = false;
    QPalette own = palette();
    own.setColor(QPalette::Window, ToQColor(value));
    // The style sets the colour while painting, which must not ask for another paint of the panel.
    const bool painting = fCanvas != nullptr;
    const bool updatesWereDisabled = testAttribute(Qt::WA_UpdatesDisabled);
    if (painting)
        setAttribute(Qt::WA_UpdatesDisabled, true);
    setPalette(own);
    if (painting)
        setAttribute(Qt::WA_UpdatesDisabled, updatesWereDisabled);
}

void TCollapsePanel::SetParentColor(bool value) {
    if (fParentColor == value)
        return;
    // An empty palette drops the panel's own colours, so it inherits its parent's again.
    fParentColor = value;
    if (value)
        setPalette(QPalette());
}

void TCollapsePanel::SetCaption(const QString& value) {
    if (fCaption == value)
        return;
    fCaption = value;
    update();
}

void TCollapsePanel::SetAlignment(TAlignment value) {
    if (fAlignment == value)
        return;
    fAlignment = value;
    update();
}

// Keeps an ampersand visible where a single one would mark a shortcut key: "A & B" becomes "A &&
// B". A caption that already contains a double one is taken as prepared and returned unchanged.
QString TCollapsePanel::CaptionDoubleAmpersand() const {
    if (fCaption.contains(QStringLiteral("&&")))
        return fCaption;
    QString doubled = fCaption;
    return doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// ---- mouse and focus

void TCollapsePanel::Toggle() {
    // Asks for scrolling when opening; DoTrigger follows it during the animation and TriggerReady
    // clears it.
    if (fCollapsed)
        FAutoScrollInView = true;
    SetCollapse(!fCollapsed);
}

void TCollapsePanel::mousePressEvent(QMouseEvent* e) {
    TAlignPanel::mousePressEvent(e);
    // A left click anywhere on the panel's own surface toggles it, not just one on the header;
    // clicks on a child do not.
    if (e->button() != Qt::LeftButton || childAt(e->position().toPoint()))
        return;
    Toggle();
}

// A panel in the Tab chain toggles from the keyboard as a click toggles it.
void TCollapsePanel::keyPressEvent(QKeyEvent* e) {
    const bool toggleKey =
        e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // The Enter key of the number pad carries the keypad modifier, which must not count as a held
    // key.
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!toggleKey || !plain || !(focusPolicy() & Qt::TabFocus)) {
        TAlignPanel::keyPressEvent(e);
        return;
    }
    Toggle();
}

namespace {

// A widget the Tab key may stop at in window.
bool IsTabStop(const QWidget* widget, const QWidget* window) {
    // A widget with a focus proxy hands the focus on, so it is no stop itself.
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled() &&
           widget->window() == window && !widget->focusProxy();
}

} // namespace

// The focus came from old by Shift+Tab when going forward from old passes another tab stop before now.
bool TCollapsePanel::FocusCameBackwards(const QWidget* old, const QWidget* now) const {
    // The focus chain is a ring. With the stops A, B and C, going from A to B passes no other
    // stop, while going from B back to A passes C and returns true. With just two stops the answer
    // is false in both directions.
    for (const QWidget* w = old->nextInFocusChain(); w != now && w != old; w = w->nextInFocusChain())
        if (IsTabStop(w, window()))
            return true;
    return false;
}

// The children of a collapsed panel lie out of sight: the focus goes on to the next tab stop outside
// the panel, in the direction it came, as if they were not in the chain.
void TCollapsePanel::PassFocusOn(QWidget* old, QWidget* now) {
    // Without an old widget there is no direction to tell, and the focus goes forwards.
    const bool backwards = old && old != now && FocusCameBackwards(old, now);
    QWidget* next = now;
    // Ends at the first stop outside the panel, or back at now after a full round; then there is
    // no other place and the focus is cleared.
    do
        next = backwards ? next->previousInFocusChain() : next->nextInFocusChain();
    while (next != now && (isAncestorOf(next) || !IsTabStop(next, window())));
    // This raises the focus signal again, so another collapsed panel that is hit passes the focus
    // on in its turn.
    if (next != now)
        next->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    else
        now->clearFocus();
}

void TCollapsePanel::FocusChanged(QWidget* old, QWidget* now) {
    // A child of a collapsed panel never keeps the focus while it is out of sight: the panel expands
    // (AutoExpandOnFocus), or the focus passes on.
    if (now && now != this && isAncestorOf(now) && fCollapsed) {
        if (!FAutoExpandOnFocus) {
            PassFocusOn(old, now);
            return;
        }
        // The panel is collapsed here, so this expands it and asks for scrolling.
        Toggle();
    }
    // Moves between two widgets inside the panel are neither entering nor leaving. now is null
    // when no widget has the focus, which counts as leaving.
    const bool wasInside = old && (old == this || isAncestorOf(old));
    const bool isInside = now && (now == this || isAncestorOf(now));
    if (isInside && !wasInside) {
        // The setting works both ways: the panel opens on entering and folds on leaving.
        if (FAutoCollapseOnLostFocus)
            SetCollapse(false);
        Fire(OnEnter, this);
    } else if (wasInside && !isInside) {
        if (FAutoCollapseOnLostFocus)
            SetCollapse(true);
        Fire(OnExit, this);
    }
}

// ---- scrolling and visibility

QScrollArea* TCollapsePanel::GetParentScrollingWinControl() {
    // The search runs once and its result is kept, null included, so the panel must already sit in
    // its scroll area at the first call.
    if (!fScrollingLookedUp) {
        fScrollingLookedUp = true;
        for (QWidget* w = this; w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                fParentScrollingWinControl = area;
                break;
            }
    }
    return fParentScrollingWinControl;
}

void TCollapsePanel::ScrollInView() {
    if (fAsPanel || fDestroying)
        return;
    IgnoreErrors([this] {
        if (QScrollArea* area = GetParentScrollingWinControl())
            area->ensureWidgetVisible(this, 0, 0);
    });
}

// Tells whether the panel's full height lies on its screen; the width and the shown state are not
// looked at.
bool TCollapsePanel::IsVisible(bool) const {
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    QScreen* screen = QGuiApplication::screenAt(origin);
    // The upper left corner may lie outside the screens; the panel's own screen is used then.
    if (!screen)
        screen = this->screen();
    const QRect monitor = screen->geometry();
    // QRect's bottom is the last row inside. On a screen with rows 0 to 1079, a panel at 1000 with
    // height 80 fits, and one with 81 does not.
    return origin.y() >= monitor.top() && origin.y() + height() <= monitor.bottom() + 1;
}

// Keeps the font colour if it differs enough from the base colour. Otherwise it tries colours
// derived from the base, from its inverse and from black, and stops at the first that differs
// enough from its source; the one from white is taken without a check.
void TCollapsePanel::MakeFontKontrast(TColor cBaseColor, float minKontrast) {
    constexpr float kBrightThreshold = 0.66f;
    auto mix = [&](TColor c) { return ContrastColor(c, minKontrast, kBrightThreshold); };
    auto enough = [&](TColor reference) { return ColorDifference(fFontColor, reference) >= minKontrast; };
    TColor reference = cBaseColor;
    if (enough(reference))
        return;
    fFontColor = mix(reference);
    if (enough(reference))
        return;
    const TColor base = ColorToRGB(cBaseColor);
    // The inverse per channel: 200, 220, 240 becomes 55, 35, 15.
    reference = RGBToColor(255 - GetRValue(base), 255 - GetGValue(base), 255 - GetBValue(base));
    fFontColor = mix(reference);
    if (enough(reference))
        return;
    reference = clBlack;
    fFontColor = mix(reference);
    if (enough(reference))
        return;
    fFontColor = mix(clWhite);
}

// ---- registry

void TCollapsePanel::SetAutoSaveByName(const QString& value) {
    if (fAutoSaveByName == value)
        return;
    fAutoSaveByName = value;
    // Drops the cached path, so that the next IniPfad builds it with the new name.
    fIniPfad.clear();
}

// The path is built once and kept, so object name and window must be settled before the first
// call; later changes to them have no effect.
QString TCollapsePanel::IniPfad() {
    if (!fIniPfad.isEmpty())
        return fIniPfad;
    QStringList parts{QStringLiteral("Software\\ORMA Software"), QGuiApplication::applicationDisplayName(),
                      QString::fromLatin1(kCollapsePanelsKey)};
    const QString name = fAutoSaveByName.trimmed();
    if (!name.isEmpty()) {
        parts << name;
    } else {
        // Without a name of its own, the entry is the window's class plus the object name: TForm55
        // and Panel1 give TForm55Panel1. Panels that agree in both share one entry.
        const QWidget* form = window();
        parts << (form == this ? PlainClassName(this) : PlainClassName(form)) + objectName();
    }
    fIniPfad = parts.join(QLatin1Char('\\'));
    return fIniPfad;
}

void TCollapsePanel::WriteEinstellungen() {
    TRegIniFile reg(IniPfad());
    reg.WriteString(QString(), QString(), fCollapsed ? QStringLiteral("1") : QStringLiteral("0"));
}

void TCollapsePanel::LoadEinstellungen() {
    TRegIniFile reg(IniPfad());
    const int current = fCollapsed ? 1 : 0;
    bool ok = false;
    // A missing or unreadable number keeps the current state, for which SetCollapse does nothing.
    // Otherwise 0 means expanded and each other number collapsed.
    int value = reg.ReadString(QString(), QString(), QString()).trimmed().toInt(&ok);
    if (!ok)
        value = current;
    // Goes through SetCollapse, so the usual refusals, events and animation apply to a loaded
    // state too.
    SetCollapse(value != 0);
}

// ---- scaler

void TCollapsePanel::TCollapsePanelScaler::SetScalePercent(int value) {
    Tov_ScalerWork::SetScalePercent(value);
    if (TCollapseHolder* holder = CollapseHolder()) {
        // Setting the style to its own name builds a new style object after the scale has changed,
        // and the panels measure themselves again. A style without a registered name stays as it
        // is, and the repaint below still follows.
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
    return gCollapseHolder.get();
}

TCollapsStyles* CollapsStyles() {
    return gCollapsStyles.get();
}

TCollapsePanel::TCollapsePanelScaler* CollapsePanelScaler() {
    return gCollapsePanelScaler.get();
}

TTriggerThread* TriggerThread() {
    return gTriggerThread.get();
}

// Falls back to the main scaler while the panels have none of their own.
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
    // The list was given a plain pointer to the scaler, so the entry goes before the scaler is
    // destroyed.
    if (Tov_Scaler::TScaleClasses* classes = ScaleClasses())
        classes->Remove(&TCollapsePanel::staticMetaObject);
    std::unique_ptr<TCollapsePanel::TCollapsePanelScaler> scaler = std::move(gCollapsePanelScaler);
}

void InitializeCollapsePanelUnit() {
    // A thread from an earlier start must end before the objects its ticks work with are replaced.
    gTriggerThread.reset();
    CollapseAnimationEnabled = true;
    CollapseAnimationAllowed = true;
    gCollapseHolder = std::make_unique<TCollapseHolder>();
    gCollapsStyles = std::make_unique<TCollapsStyles>();
    gCollapseHolder->SetCollapsStyleObj(std::make_unique<TCollapsStyleInvert>());
    RegisterCollapsStyle(QStringLiteral("Standard"), &TCollapsStyleStandard::Class, false);
    // Started last, when the holder and the style are in place.
    gTriggerThread.reset(Tov_Thread::Create<TTriggerThread>(false));
}

// The thread goes first, so no tick can reach a panel while the rest is taken down. Panels that
// live longer find null from the accessors, and their destructors test for that.
void FinalizeCollapsePanelUnit() {
    // Each variable is emptied before its object goes, so late users find nothing.
    if (std::unique_ptr<TTriggerThread> thread = std::move(gTriggerThread))
        thread->Shutdown();
    std::unique_ptr<TCollapseHolder> holder = std::move(gCollapseHolder);
    std::unique_ptr<TCollapsStyles> styles = std::move(gCollapsStyles);
    // The holder and its style go before the registry, which is destroyed at the end of the
    // function.
    holder.reset();
}

} // namespace orma
