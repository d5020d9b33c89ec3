#include "orma/collapse/CollapsePanel.h"

#include "orma/collapse/CollapsePanel.Detail.h"
#include "orma/graphics/XGraphic.h"
#include "orma/platform/ControlColor.h"
#include "orma/platform/Rounding.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace orma {

namespace {

using CollapseDetail::ChildWidgets;
using CollapseDetail::Fire;
using CollapseDetail::IgnoreErrors;
using CollapseDetail::IsSideAlign;

constexpr int kMaxPanelSteps = 100;

bool HasProperty(const QObject* object, const char* name) {
    return object->metaObject()->indexOfProperty(name) >= 0;
}

// Compared after resolving system colours, as RGB.
bool IsButtonFace(TColor colour) {
    return (ColorToRGB(colour) & 0xFFFFFF) == (ColorToRGB(clBtnFace) & 0xFFFFFF);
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
    return CollapseAnimationEnabled && CollapseAnimationAllowed && !fDestroying && !fDesignMode &&
           fExpandSteps != 0 && TriggerThread();
}

void TCollapsePanel::ChangeHeightImmediately(int target, bool collapsing) {
    TTriggerObject::RemoveOngoingProcess(this);
    fSizeing = false;
    ApplyConstraints();
    if (height() != target)
        SetHeight(target);
    TriggerReady(nullptr, collapsing);
}

void TCollapsePanel::TriggerReady(TTriggerObject* sender, bool aDirection) {
    fSizeing = false;
    // A panel being destroyed tells nobody (its siblings may be gone already), and neither does a
    // change that another one superseded: only the change that reached its end reports it.
    if (fDestroying || (sender && !sender->Finished()))
        return;
    // Children of a panel now collapsed at rest move out of sight.
    ApplyConstraints();
    RealignNow();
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
            // The colour x states is the one a child of x would take from it.
            if (!x->property("ParentColor").toBool() && IsButtonFace(ParentControlColor(x)))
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
    if (!isRightToLeft()) {
        PaintWithStyle(painter);
        return;
    }
    // Mirrored as Qt's widgets are in a right-to-left layout (the header's caption at the right, the
    // shadow at the left): painted as a left-to-right panel and shown the other way round. The style
    // draws the caption so that it reads right then (TCollapsStyleStandard::HeaderBitmap).
    const qreal ratio = devicePixelRatioF();
    QImage picture(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter offscreen(&picture);
        PaintWithStyle(offscreen);
    }
    painter.translate(width(), 0);
    painter.scale(-1, 1);
    painter.drawImage(0, 0, picture);
}

void TCollapsePanel::PaintWithStyle(QPainter& painter) {
    fCanvas = &painter;
    const auto done = qScopeGuard([this] { fCanvas = nullptr; });
    if (TCollapsStyle* style = Style()) {
        style->Paint(this);
        if (hasFocus() && !AsPanel())
            DrawFocusFrame(painter, *style);
    }
}

TColor TCollapsePanel::Color() const {
    if (fParentColor && parentWidget())
        return ParentControlColor(parentWidget());
    return fColor;
}

void TCollapsePanel::SetColor(TColor value) {
    if (!fParentColor && fColor == value)
        return;
    // Children that follow their parent's colour read it (ParentControlColor); the panel's palette
    // stays as the application, setPalette or a style sheet made it, which the style paints from.
    fColor = value;
    fParentColor = false;
    emit ColorChanged(color());
}

void TCollapsePanel::SetParentColor(bool value) {
    if (fParentColor == value)
        return;
    fParentColor = value;
    emit ColorChanged(color());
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

} // namespace orma
