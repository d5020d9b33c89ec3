#include "orma/collapse/CollapsePanel.h"

#include "orma/collapse/CollapsePanel.Detail.h"
#include "orma/graphics/XGraphic.h"
#include "orma/platform/Rounding.h"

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
#include <cmath>
#include <stdexcept>

namespace orma {

namespace {

using CollapseDetail::IgnoreErrors;

constexpr int kCollapsedChildOffset = 5000; // children of a collapsed panel at rest lie out of sight
constexpr int kClientMinHeightExtra = 80;   // room a client-aligned panel keeps below its collapsed height
constexpr int kMaxPanelSteps = 100;

bool IsSideAlign(TAlign align) {
    return align == TAlign::alLeft || align == TAlign::alRight || align == TAlign::alClient;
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
    connect(qApp, &QApplication::focusChanged, this, &TCollapsePanel::FocusChanged);
    InstallAccessibility();
}

TCollapsePanel::~TCollapsePanel() {
    fDestroying = true;
    // Focus moves while the base class destroys the children; this part is gone by then.
    disconnect(qApp, nullptr, this, nullptr);
    if (TriggerThread())
        TTriggerObject::RemoveOngoingProcess(this);
    if (fAutoSave)
        IgnoreErrors([this] { WriteEinstellungen(); });
    if (TCollapseHolder* holder = CollapseHolder())
        holder->Remove(this);
}

TCollapsStyle* TCollapsePanel::Style() const {
    TCollapseHolder* holder = CollapseHolder();
    return holder ? holder->CollapsStyleObj() : nullptr;
}

bool TCollapsePanel::IsSideAligned() const {
    return IsSideAlign(Align());
}

// ---- state changes

void TCollapsePanel::SetCollapse(bool value) {
    const bool was = fCollapsed;
    ChangeCollapse(value);
    if (fCollapsed != was)
        emit CollapseChanged(fCollapsed);
}

void TCollapsePanel::ChangeCollapse(bool value) {
    if ((value && fAsPanel) || value == fCollapsed || fDestroying || (value && IsSideAligned()))
        return;
    if (!Style())
        return; // after the subsystem's end nothing can be measured any more
    const auto notify = qScopeGuard([this, was = fCollapsed] {
        if (fCollapsed != was)
            NotifyExpandedChanged();
    });
    if (!BeforeChange(value))
        return;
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
        trigger->SetReadyProc(
            [this](TTriggerObject* sender, bool direction) { TriggerReady(sender, direction); });
    }
    if (fCollapseOtherPanels && !fCollapsed)
        DoCollapseOtherPanels();
}

bool TCollapsePanel::BeforeChange(bool collapsing) {
    try {
        if (!collapsing) {
            Fire(OnBeforeExpand, this);
            emit BeforeExpand();
            return true;
        }
        Fire(OnBeforeCollapse, this);
        emit BeforeCollapse();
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
    const QList<QWidget*> children = ChildWidgets(this);
    return std::any_of(children.rbegin(), children.rend(),
                       [](const QWidget* child) { return IsSideAlign(WidgetAlign(child)); });
}

int TCollapsePanel::StepsFor(int target) const {
    const int steps = std::min(fExpandSteps, kMaxPanelSteps);
    if (steps >= 0)
        return steps;
    const int d = std::abs(target - height());
    if (d >= 300)
        return 15;
    return static_cast<int>(RoundHalfEven((d * 15.0L / 300 * 2 + 15) / 3));
}

bool TCollapsePanel::AnimationPossible() const {
    return CollapseAnimationEnabled && CollapseAnimationAllowed && !fDestroying && fExpandSteps != 0 &&
           TriggerThread();
}

void TCollapsePanel::ChangeHeightImmediately(int target, bool collapsing) {
    TTriggerObject::RemoveOngoingProcess(this);
    fSizeing = false;
    ApplyConstraints();
    if (height() != target)
        SetHeight(target);
    TriggerReady(nullptr, collapsing);
}

void TCollapsePanel::TriggerReady(TTriggerObject*, bool aDirection) {
    fSizeing = false;
    if (!fDestroying) {
        // Children of a panel now collapsed at rest move out of sight.
        ApplyConstraints();
        RealignNow();
    }
    if (FAutoScrollInView) {
        FAutoScrollInView = false;
        ScrollInView();
    }
    TCollapsStyle* style = Style();
    if (aDirection) {
        if (style)
            style->AfterCollapse(this);
        Fire(OnAfterCollapse, this);
        emit AfterCollapse();
    } else {
        if (style)
            style->AfterExpand(this);
        Fire(OnAfterExpand, this);
        emit AfterExpand();
    }
}

void TCollapsePanel::SetCollapseOtherPanels(bool value) {
    if (fCollapseOtherPanels == value)
        return;
    fCollapseOtherPanels = value;
    if (value)
        DoCollapseOtherPanels();
    emit CollapseOtherPanelsChanged(value);
}

void TCollapsePanel::SetExpandSteps(int value) {
    if (fExpandSteps == value)
        return;
    fExpandSteps = value;
    emit ExpandStepsChanged(value);
}

void TCollapsePanel::DoCollapseOtherPanels() {
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    for (QWidget* sibling : ChildWidgets(parent))
        if (auto* panel = qobject_cast<TCollapsePanel*>(sibling); panel && panel != this)
            panel->SetCollapse(true);
}

void TCollapsePanel::SetAsPanel(bool value) {
    if (fAsPanel == value)
        return;
    fAsPanel = value;
    if (value)
        SetCollapse(false);
    RealignNow();
    if (value)
        SetExpand(true);
    AlignRequest();
    update();
}

void TCollapsePanel::SetExpandImmediately(bool value) {
    if (value == Expand())
        return;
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

float TCollapsePanel::ExpandSingle() const {
    if (fSizeing)
        return fExpandProgress;
    return fCollapsed ? 0.0f : 1.0f;
}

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
    value = std::max({value, minHeight, 0});
    if (IsSideAligned())
        resize(width(), value); // the parent's alignment owns the height of these panels
    else
        setFixedHeight(value);
}

void TCollapsePanel::ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {
    if (!fAsPanel && (fSizeing || fCollapsed))
        return; // the panel may become smaller than its minimum while it folds
    minWidth = std::max(minWidth, fConstraints.MinWidth);
    minHeight = std::max(minHeight, fConstraints.MinHeight);
    maxWidth = fConstraints.MaxWidth > 0 ? fConstraints.MaxWidth : maxWidth;
    maxHeight = fConstraints.MaxHeight > 0 ? fConstraints.MaxHeight : maxHeight;
    if (OnConstrainedResize)
        OnConstrainedResize(this, minWidth, minHeight, maxWidth, maxHeight);
    if (!fAsPanel && fAutoConstraint && Align() == TAlign::alClient && Style())
        minHeight =
            std::max(minHeight, Style()->GetCollapsePanelCollapseHeight(this) + kClientMinHeightExtra);
}

void TCollapsePanel::ApplyConstraints() {
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
    setMinimumWidth(minWidth);
    setMaximumWidth(maxWidth > 0 ? maxWidth : QWIDGETSIZE_MAX);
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
    TAlignPanel::SetAlign(value);
    ApplyConstraints();
    AlignRequest();
}

void TCollapsePanel::resizeEvent(QResizeEvent* e) {
    TAlignPanel::resizeEvent(e);
    Resize();
}

void TCollapsePanel::Resize() {
    if (fPrivResize)
        return;
    Fire(OnResize, this);
    if (!fSizeing)
        ReExpand();
}

void TCollapsePanel::AlignRequest() {
    if (OwnsComponents() || Align() == TAlign::alClient)
        return;
    if (fAsPanel || fPrivResize || fSizeing)
        return;
    ReExpand();
}

bool TCollapsePanel::OwnsComponents() const {
    const QObjectList& owned = children();
    return std::any_of(owned.begin(), owned.end(),
                       [this](const QObject* o) { return !o->isWidgetType() && o != layout(); });
}

void TCollapsePanel::Restyle() {
    update();
    Resize();
    RealignNow();
    ReExpand();
}

void TCollapsePanel::RealignNow() {
    Realign();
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
    if (fCollapsed && !fSizeing)
        rect.translate(0, kCollapsedChildOffset);
}

// ---- loading, events, painting

bool TCollapsePanel::event(QEvent* e) {
    if (FireInputEvents(*this, e))
        return true;
    if (e->type() == QEvent::Polish && !fLoadedDone) {
        fLoadedDone = true;
        const bool handled = TAlignPanel::event(e);
        Loaded();
        return handled;
    }
    const bool handled = TAlignPanel::event(e);
    if (e->type() == QEvent::LayoutRequest)
        AlignRequest();
    return handled;
}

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
    fCanvas = &painter;
    try {
        if (TCollapsStyle* style = Style()) {
            style->Paint(this);
            if (hasFocus() && !AsPanel())
                DrawFocusFrame(painter, *style);
        }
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
    fParentColor = value;
    if (value)
        setPalette(QPalette());
}

void TCollapsePanel::SetCaption(const QString& value) {
    if (fCaption == value)
        return;
    fCaption = value;
    update();
    NotifyCaptionChanged();
    emit CaptionChanged(value);
}

void TCollapsePanel::SetAlignment(TAlignment value) {
    if (fAlignment == value)
        return;
    fAlignment = value;
    update();
}

QString TCollapsePanel::CaptionDoubleAmpersand() const {
    if (fCaption.contains(QStringLiteral("&&")))
        return fCaption;
    QString doubled = fCaption;
    return doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// ---- mouse and focus

void TCollapsePanel::Toggle() {
    if (fCollapsed)
        FAutoScrollInView = true;
    SetCollapse(!fCollapsed);
}

void TCollapsePanel::mousePressEvent(QMouseEvent* e) {
    TAlignPanel::mousePressEvent(e);
    if (e->button() != Qt::LeftButton || childAt(e->position().toPoint()))
        return;
    Toggle();
}

void TCollapsePanel::DrawFocusFrame(QPainter& painter, const TCollapsStyle& collapseStyle) const {
    // Shown once the keyboard has moved the focus, as native controls do; inverted dots, as the classic
    // focus rectangle, stand out on any header colour.
    if (!window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    constexpr int inset = 2;
    const qreal ratio = painter.device()->devicePixelRatio();
    QPen dots(Qt::white, std::max(1.0, std::floor(ratio)), Qt::DotLine);
    dots.setCosmetic(true);
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(dots);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        collapseStyle.GetCollapsePanelHeaderRect(this).adjusted(inset, inset, -inset - 1, -inset - 1));
    painter.restore();
}

// A panel in the Tab chain toggles from the keyboard as a click toggles it.
void TCollapsePanel::keyPressEvent(QKeyEvent* e) {
    const bool toggleKey =
        e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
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
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled() &&
           widget->window() == window && !widget->focusProxy();
}

} // namespace

// The focus came from old by Shift+Tab when going forward from old passes another tab stop before now.
bool TCollapsePanel::FocusCameBackwards(const QWidget* old, const QWidget* now) const {
    for (const QWidget* w = old->nextInFocusChain(); w != now && w != old; w = w->nextInFocusChain())
        if (IsTabStop(w, window()))
            return true;
    return false;
}

// The children of a collapsed panel lie out of sight: the focus goes on to the next tab stop outside
// the panel, in the direction it came, as if they were not in the chain.
void TCollapsePanel::PassFocusOn(QWidget* old, QWidget* now) {
    const bool backwards = old && old != now && FocusCameBackwards(old, now);
    QWidget* next = now;
    do
        next = backwards ? next->previousInFocusChain() : next->nextInFocusChain();
    while (next != now && (isAncestorOf(next) || !IsTabStop(next, window())));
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
        Toggle();
    }
    const bool wasInside = old && (old == this || isAncestorOf(old));
    const bool isInside = now && (now == this || isAncestorOf(now));
    if (isInside && !wasInside) {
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

bool TCollapsePanel::IsVisible(bool) const {
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    QScreen* screen = QGuiApplication::screenAt(origin);
    if (!screen)
        screen = this->screen();
    const QRect monitor = screen->geometry();
    return origin.y() >= monitor.top() && origin.y() + height() <= monitor.bottom() + 1;
}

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

} // namespace orma
