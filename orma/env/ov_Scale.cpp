/*
 * Computes scaled sizes from percents and applies them to widgets, their fonts and layouts. The
 * main scaler takes its percent from the screen's DPI when it is first asked for; other work
 * scalers start from a default, load their own percent from the settings, and multiply it with the
 * main scaler's to get the effective one. ScaleWinControl walks a widget tree with that percent,
 * and ScaleFormIfNotScaled marks forms so that they are normally scaled once. The main scaler, the
 * class dictionary and the DPI source live in one module state, which InitializeScale and
 * FinalizeScale set up and clear.
 */
#include "orma/env/ov_Scale.h"

#include "orma/env/ov_Thread.h"
#include "orma/env/xProcs.h"
#include "orma/platform/RegIniFile.h"
#include "orma/platform/Rounding.h"
#include "orma/platform/SettingsPlace.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <limits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace orma {
namespace {

constexpr char16_t kScalingSection[] = u"Scaling";
// The percent at which values pass through untouched; the scaling methods test for it before they
// calculate.
constexpr int kUnscaled = 100;

// Owns both objects, so the raw pointers handed out by MainScaler and ScaleClasses are valid only
// until the module releases them.
struct TScaleModule {
    std::unique_ptr<Tov_ScalerWork> mainScaler;
    std::unique_ptr<Tov_Scaler::TScaleClasses> scaleClasses;
    TScreenDpiFunction screenDpi;
};

TScaleModule& Module() {
    static TScaleModule module;
    return module;
}

// Without a screen, 96 DPI is assumed, which Construct turns into 100 percent.
int PrimaryScreenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(RoundHalfEven(screen->logicalDotsPerInchY())) : 96;
}

// A computed percent as an integer, half to even; an absurd stored percent saturates instead of
// wrapping around.
int ToPercent(long double percent) {
    // Clamping has to come before the cast, because converting a floating-point value outside
    // int's range is undefined.
    constexpr long double lowest = std::numeric_limits<int>::min();
    constexpr long double highest = std::numeric_limits<int>::max();
    return static_cast<int>(RoundHalfEven(std::clamp(percent, lowest, highest)));
}

// Size limits of 0 and "unlimited" mean no limit and stay as they are.
int ScaleLimit(int value, int multiplier, int divisor) {
    return value == 0 || value == QWIDGETSIZE_MAX ? value : MulDiv(value, multiplier, divisor);
}

// Reaches nested layouts by recursion, as they belong to no widget of their own. An item that
// holds a widget returns no layout here, so that widget's layout is left to ChangeScale and is not
// scaled twice.
void ScaleLayout(QLayout* layout, int multiplier, int divisor) {
    const QMargins m = layout->contentsMargins();
    layout->setContentsMargins(MulDiv(m.left(), multiplier, divisor), MulDiv(m.top(), multiplier, divisor),
                               MulDiv(m.right(), multiplier, divisor),
                               MulDiv(m.bottom(), multiplier, divisor));
    // Grid and form layouts are handled apart because they keep two spacings, and their spacing()
    // gives -1 when the two differ.
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        grid->setHorizontalSpacing(MulDiv(grid->horizontalSpacing(), multiplier, divisor));
        grid->setVerticalSpacing(MulDiv(grid->verticalSpacing(), multiplier, divisor));
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        form->setHorizontalSpacing(MulDiv(form->horizontalSpacing(), multiplier, divisor));
        form->setVerticalSpacing(MulDiv(form->verticalSpacing(), multiplier, divisor));
    } else if (layout->spacing() >= 0) {
        layout->setSpacing(MulDiv(layout->spacing(), multiplier, divisor));
    }
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout())
            ScaleLayout(inner, multiplier, divisor);
}

// A font has its size either in pixels or in points, and the one not in use reads as -1. At 150
// percent, 12 pixels become 18 and 9 points become 13.5; point sizes keep their fraction. A result
// that is not positive is not set, so the font then keeps its size.
QFont ScaledFont(QFont font, int multiplier, int divisor) {
    if (font.pixelSize() > 0) {
        const int pixels = MulDiv(font.pixelSize(), multiplier, divisor);
        if (pixels > 0)
            font.setPixelSize(pixels);
    } else if (font.pointSizeF() > 0 && multiplier > 0) {
        font.setPointSizeF(font.pointSizeF() * multiplier / divisor);
    }
    return font;
}

// The widget and its child widgets (not separate windows), parents first.
void CollectWidgets(QWidget* widget, std::vector<QWidget*>& widgets) {
    widgets.push_back(widget);
    // Child windows are left out with everything below them; children that are not widgets are
    // passed over.
    for (QObject* child : widget->children())
        if (auto* childWidget = qobject_cast<QWidget*>(child); childWidget && !childWidget->isWindow())
            CollectWidgets(childWidget, widgets);
}

void ScaleGeometry(QWidget* widget, int multiplier, int divisor) {
    const QSize min = widget->minimumSize();
    const QSize max = widget->maximumSize();
    // Limits first, so that the new geometry is not held to the old ones.
    widget->setMinimumSize(ScaleLimit(min.width(), multiplier, divisor),
                           ScaleLimit(min.height(), multiplier, divisor));
    widget->setMaximumSize(ScaleLimit(max.width(), multiplier, divisor),
                           ScaleLimit(max.height(), multiplier, divisor));
    const QRect g = widget->geometry();
    const QSize size(MulDiv(g.width(), multiplier, divisor), MulDiv(g.height(), multiplier, divisor));
    if (widget->isWindow())
        widget->resize(size); // a window keeps its place on the screen
    else
        widget->setGeometry(
            QRect(QPoint(MulDiv(g.x(), multiplier, divisor), MulDiv(g.y(), multiplier, divisor)), size));
}

void ChangeScale(QWidget* root, int multiplier, int divisor) {
    std::vector<QWidget*> widgets;
    CollectWidgets(root, widgets);
    // Fonts are computed before any is set: a parent's new font would otherwise reach children
    // that inherit parts of it and be scaled twice.
    std::vector<std::pair<QWidget*, QFont>> fonts;
    // Only widgets with a font of their own are listed; the others inherit and follow when their
    // parent's font is set.
    for (QWidget* widget : widgets)
        if (widget->testAttribute(Qt::WA_SetFont))
            fonts.emplace_back(widget, ScaledFont(widget->font(), multiplier, divisor));
    for (QWidget* widget : widgets) {
        ScaleGeometry(widget, multiplier, divisor);
        if (QLayout* layout = widget->layout())
            ScaleLayout(layout, multiplier, divisor);
    }
    for (const auto& [widget, font] : fonts)
        widget->setFont(font);
}

} // namespace

// The message is kept as UTF-8, so what() must be read back as UTF-8 for the umlauts to survive.
EScalerError::EScalerError(const QString& message) : std::logic_error(message.toStdString()) {}

// --- Tov_Scaler ---

void Tov_Scaler::SetScalePercent(int value) {
    fScalePercent = value;
}

// Takes effect at most once, and only while the scaler stands at 100 percent, so a real screen
// scaling wins over a virtual one. The value is held to 66 to 150 first: 200 becomes 150. A value
// of 100 returns before the class test and so never throws.
void Tov_Scaler::SetVirtualScale(int value) {
    const int clamped = std::clamp(value, 66, 150);
    if (fIsVirtual || clamped == kUnscaled)
        return;
    if (typeid(*this) != typeid(Tov_ScalerWork))
        throw EScalerError(
            QStringLiteral("Tov_Scaler.IsVirtual darf ausschließlich im HauptScaler gesetzt werden."));
    if (fScalePercent != kUnscaled)
        return;
    SetScalePercent(clamped);
    fIsVirtual = true;
}

// The main scaler is recognised by its address and returns its own percent, since multiplying
// would count it twice. For others the two percents multiply: a main percent of 125 and an own one
// of 120 give 150. MainScaler() creates the main scaler if there is none yet.
int Tov_Scaler::EffectiveScalePercent() const {
    if (this == Module().mainScaler.get())
        return fScalePercent;
    const int mainPercent = MainScaler()->ScalePercent();
    return ToPercent(mainPercent / 100.0L * (fScalePercent / 100.0L) * 100.0L);
}

// --- Tov_ScalerWork ---

void Tov_ScalerWork::Construct(bool mainScaler) {
    fIsVirtual = false;
    if (mainScaler) {
        // 96 DPI counts as 100 percent, so 120 DPI gives 125 and 144 DPI gives 150. The main
        // scaler returns here and neither reads nor writes a stored percent.
        fScalePercent = MulDiv(ScreenDpi(), 100, 96);
        return;
    }
    // The default must be in place before loading, because LoadFromRegistry writes the current
    // percent when it finds none stored.
    fScalePercent = GetDefaultScalePercent();
    LoadFromRegistry();
}

bool Tov_ScalerWork::IsPlainWorkScaler() const {
    return typeid(*this) == typeid(Tov_ScalerWork);
}

// Goes by the effective percent: a main percent of 125 and an own one of 80 cancel out to 100,
// which counts as not scaled.
bool Tov_ScalerWork::GetScaled() const {
    return EffectiveScalePercent() != kUnscaled;
}

void Tov_ScalerWork::LoadFromRegistry() {
    const std::optional<TSettingsPlace>& place = SettingsPlace();
    if (!place)
        return; // the application keeps no settings: the default percent, nothing written
    int stored = -1;
    try {
        const TRegIniFile registry(place->keyPath, place->file);
        stored = registry.ReadInteger(QString::fromUtf16(kScalingSection), GetRegistryValueName(), -1);
    } catch (const ERegistryError&) {
        // A store that cannot be read counts as one without a value.
    }
    // A missing value reads as -1, and a stored 0 or 1 is treated the same way: the current
    // percent is written in its place. SaveToRegistry turns other standard exceptions into
    // ERegistryError, so the catch below covers them too.
    if (stored < 2) {
        try {
            SaveToRegistry();
        } catch (const ERegistryError&) {
            // Start-up stays silent; the scaler keeps its default.
        }
        return;
    }
    SetWorkScalePercent(stored);
}

void Tov_ScalerWork::SaveToRegistry() {
    const std::optional<TSettingsPlace>& place = SettingsPlace();
    if (!place)
        throw ERegistryError(NoSettingsPlaceMessage());
    const QString section = QString::fromUtf16(kScalingSection);
    try {
        TRegIniFile registry(place->keyPath, place->file);
        registry.WriteInteger(section, GetRegistryValueName(), ScalePercent());
    } catch (const std::exception& e) {
        throw ERegistryError(QString::fromUtf8(e.what()) + QStringLiteral("\r\r in Registrierung ") +
                             place->keyPath + section + u'\\');
    }
}

// Unlike MainScaler(), this creates nothing and returns null while there is no main scaler.
Tov_Scaler* Tov_ScalerWork::GetScaler() const {
    return Module().mainScaler.get();
}

int Tov_ScalerWork::ScaleValue(int value) const {
    const int percent = EffectiveScalePercent();
    return percent == kUnscaled ? value : MulDiv(value, percent, 100);
}

// Applies only a share of the scaling: 0 leaves the value as it is, 1 scales fully and 2, the
// upper limit, doubles the change. At 150 percent a share of 0.5 gives 125 percent, so 40 becomes
// 50.
int Tov_ScalerWork::ScaleValuePartial(int value, double partialScale) const {
    const int percent = EffectiveScalePercent();
    if (percent == kUnscaled)
        return value;
    long double part = partialScale;
    if (!(part >= 0)) // negative or not a number
        part = 0;
    else if (part > 2)
        part = 2;
    const int partialPercent = ToPercent(((percent / 100.0L - 1) * part + 1) * 100.0L);
    return MulDiv(value, partialPercent, 100);
}

// Uses the scaler's own percent alone, without the main scaler's share.
int Tov_ScalerWork::ScaleValueNative(int value) const {
    return fScalePercent == kUnscaled ? value : MulDiv(value, fScalePercent, 100);
}

// At 125 percent, 20 goes back to 16. Both directions give whole numbers, so a round trip need not
// return the starting value.
int Tov_ScalerWork::ScaleValueReverse(int value) const {
    const int percent = EffectiveScalePercent();
    return percent == kUnscaled ? value : MulDiv(value, 100, percent);
}

bool Tov_ScalerWork::ScaleRect(QRect& rect) const {
    if (!GetScaled())
        return false;
    // Width and height are scaled rather than the right and bottom edges, because QRect's right()
    // is left plus width minus one. At 125 percent, position 8, 8 with size 80 by 40 becomes 10,
    // 10 with 100 by 50.
    const QRect scaled(ScaleValue(rect.left()), ScaleValue(rect.top()), ScaleValue(rect.width()),
                       ScaleValue(rect.height()));
    if (scaled == rect)
        return false;
    rect = scaled;
    return true;
}

void Tov_ScalerWork::ScaleForm(QWidget*) {}

// Starts from the widget's present sizes, so a second call scales on top of the first.
void Tov_ScalerWork::ScaleWinControl(QWidget* widget) {
    const int percent = EffectiveScalePercent();
    if (widget && percent != kUnscaled)
        ChangeScale(widget, percent, 100);
}

bool Tov_ScalerWork::ScaleFormIfNotScaled(QWidget* form) {
    // The main scaler does the work, whichever scaler this is called on; the own percent plays no
    // part.
    Tov_ScalerWork* main = MainScaler();
    if (!main->Scaled())
        return false;
    // A form without the mark yields an invalid variant, which reads as false. Under a virtual
    // scale the mark is not heeded, so each call scales the form again.
    if (form->property(kScaledFormProperty).toBool() && !main->IsVirtual())
        return false;
    main->ScaleWinControl(form);
    form->setProperty(kScaledFormProperty, true);
    return true;
}

// The test is for the exact class: subclasses pass, while a plain work scaler, the main one
// included, throws.
void Tov_ScalerWork::SetWorkScalePercent(int value) {
    if (IsPlainWorkScaler())
        throw EScalerError(QStringLiteral("ScalePercent darf nur in Ableitungen gesetzt werden"));
    fScalePercent = value;
}

// The percent is stored under this name. Changing it would leave percents already stored unread,
// and scalers returning the same name share one stored value.
QString Tov_ScalerWork::GetRegistryValueName() const {
    return QStringLiteral("{17DFC259-3EAB-48FB-9556-50F656EFDD8D}");
}

int Tov_ScalerWork::GetDefaultScalePercent() const {
    return kUnscaled;
}

// --- TScaleClasses ---

void Tov_Scaler::TScaleClasses::Add(const QMetaObject* controlClass, Tov_Scaler* scaler) {
    if (fScalers.contains(controlClass))
        throw EScalerError(QStringLiteral("Für diese Klasse ist bereits ein Scaler eingetragen"));
    fScalers.insert(controlClass, scaler);
}

void Tov_Scaler::TScaleClasses::Remove(const QMetaObject* controlClass) {
    fScalers.remove(controlClass);
}

// Matches the exact class only: a scaler entered for a base class is not found for its subclass,
// and null is returned.
Tov_Scaler* Tov_Scaler::TScaleClasses::Value(const QMetaObject* controlClass) const {
    return fScalers.value(controlClass, nullptr);
}

void Tov_Scaler::TScaleClasses::SetScaleValue(int value) {
    if (value == fScaleValue)
        return;
    // Stored before the scalers are told, so a nested call with the same value returns at once.
    fScaleValue = value;
    // A copy: a scaler's re-layout may change the dictionary.
    const QList<Tov_Scaler*> scalers = fScalers.values();
    for (Tov_Scaler* scaler : scalers)
        scaler->SetScalePercent(value);
}

// --- module ---

Tov_ScalerWork* MainScaler() {
    TScaleModule& module = Module();
    // The pointer is filled only after Create has returned, so creating the main scaler must not
    // itself ask for MainScaler().
    if (!module.mainScaler)
        module.mainScaler = Tov_ScalerWork::Create(true);
    return module.mainScaler.get();
}

// The dictionary exists only after InitializeScale has run, so first use starts the modules.
Tov_Scaler::TScaleClasses* ScaleClasses() {
    if (!Module().scaleClasses)
        StartModulesOnFirstUse(ScaleModules());
    return Module().scaleClasses.get();
}

// Returns the former source so that a caller can put it back; an empty function restores the
// primary screen. The main scaler reads the DPI only when it is built, so a new source shows in
// its percent only after ReleaseMainScaler.
TScreenDpiFunction SetScreenDpiFunction(TScreenDpiFunction source) {
    return std::exchange(Module().screenDpi, std::move(source));
}

int ScreenDpi() {
    const TScreenDpiFunction& source = Module().screenDpi;
    return source ? source() : PrimaryScreenDpi();
}

// Moving the pointer out first leaves the module without a main scaler while the old one is
// destroyed. The next MainScaler() call builds a new one from the DPI of that time.
void ReleaseMainScaler() {
    const std::unique_ptr<Tov_ScalerWork> scaler = std::move(Module().mainScaler);
}

void InitializeScale() {
    Module().scaleClasses = std::make_unique<Tov_Scaler::TScaleClasses>(100);
    // A main scaler made before start-up is dropped, so pointers to it must not be kept across
    // this call.
    Module().mainScaler.reset();
}

// The main scaler goes before the class dictionary, so the dictionary is still there while it is
// destroyed.
void FinalizeScale() {
    ReleaseMainScaler();
    const std::unique_ptr<Tov_Scaler::TScaleClasses> classes = std::move(Module().scaleClasses);
}

// Lists the modules this one builds on ahead of its own step.
std::vector<TModuleStep> ScaleModules() {
    return JoinModules(
        {XProcsModules(), ThreadModules(), {{QStringLiteral("ov_Scale"), InitializeScale, FinalizeScale}}});
}

} // namespace orma
