#pragma once
// The display scaler: turns logical pixel values of the program's own controls into device pixels.
//
// Two integer percents are combined: the main percent from the screen density (96 dpi = 100 %),
// held by the one main scaler (MainScaler()), and a per-control-class user percent kept in the
// settings place the application names (SettingsPlace(), section "Scaling", one text value per class;
// the program's is "Software\ORMA Software\Scaling"), held by one class scaler per control class. A class
// scaler's effective percent is main × own / 100. Without a settings place the class percents stay at
// 100 and nothing is read or written.
//
// A class scaler derives from Tov_ScalerWork, overrides GetRegistryValueName (and SetScalePercent to
// re-lay out its controls after the plain store), and is made through the two-phase factory, which
// loads its percent under its own value name from the start:
//
//     class TMyScaler : public Tov_ScalerWork {
//     public:
//         QString GetRegistryValueName() const override { return u"{...}"_s; }
//         void SetScalePercent(int value) override { Tov_ScalerWork::SetScalePercent(value); relayout(); }
//     protected:
//         TMyScaler() = default;
//         friend class Tov_ScalerWork;
//     };
//     std::unique_ptr<TMyScaler> s = Tov_ScalerWork::Create<TMyScaler>(false);
//     ScaleClasses()->Add(&TMyControl::staticMetaObject, s.get());   // remove it before freeing s
//
// Scalers are used on the GUI thread only; nothing here is locked.
#include "orma/platform/StartupSequence.h"

#include <QHash>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

struct QMetaObject; // declared as Qt declares it
class QWidget;

namespace orma {

class Tov_Scaler;

// A programming error of the scaler's callers (the German message is shown as raised).
class EScalerError : public std::logic_error {
public:
    explicit EScalerError(const QString& message);
    [[nodiscard]] QString Message() const { return QString::fromUtf8(what()); }
};

// Answers the scaler object. Implemented by every scaler; lifetimes are explicit, never counted.
class IOrma_ScalerInterface {
public:
    static constexpr char16_t kInterfaceId[] = u"{C15DCDE9-C159-4BF6-9BB0-21D6CAA7A0C1}";

    [[nodiscard]] virtual Tov_Scaler* GetScaler() const = 0;

protected:
    ~IOrma_ScalerInterface() = default;
};

// The base of every scaler: its own percent and the scaling operations that derived scalers give.
class Tov_Scaler : public IOrma_ScalerInterface {
public:
    class TScaleClasses;

    virtual ~Tov_Scaler() = default;
    Tov_Scaler(const Tov_Scaler&) = delete;
    Tov_Scaler& operator=(const Tov_Scaler&) = delete;

    // The scaler's own percent (main scaler: the density percent; class scalers: the user percent).
    [[nodiscard]] int ScalePercent() const { return fScalePercent; }
    // Stores the percent; class scalers override it to re-lay out their controls afterwards.
    virtual void SetScalePercent(int value);
    // True when the effective percent differs from 100.
    [[nodiscard]] bool Scaled() const { return GetScaled(); }
    [[nodiscard]] virtual bool GetScaled() const = 0;
    // Set once a virtual scale has been applied to the main scaler.
    [[nodiscard]] bool IsVirtual() const { return fIsVirtual; }
    // Writer of VirtualScale: on the main scaler at 100 %, applies a percent clamped to 66..150 once.
    // Any other value than 100 on a class scaler raises "Tov_Scaler.IsVirtual darf ausschließlich im
    // HauptScaler gesetzt werden." (unless it is already virtual).
    void SetVirtualScale(int value);
    // The percent that ScaleValue, ScaleValuePartial, ScaleValueReverse, ScaleWinControl and
    // GetScaled use: the main scaler's own percent, or main × own / 100 for any other scaler.
    [[nodiscard]] int EffectiveScalePercent() const;

    virtual void LoadFromRegistry() = 0;
    virtual void SaveToRegistry() = 0;

    // v × effective / 100, halves away from zero.
    [[nodiscard]] virtual int ScaleValue(int value) const = 0;
    // Applies the fraction p (clamped to 0..2; NaN counts as 0) of the scaling.
    [[nodiscard]] virtual int ScaleValuePartial(int value, double partialScale) const = 0;
    // v × own / 100: for font heights, which the toolkit already adapts to the density.
    [[nodiscard]] virtual int ScaleValueNative(int value) const = 0;
    // v × 100 / effective (−1 for an effective percent of 0).
    [[nodiscard]] virtual int ScaleValueReverse(int value) const = 0;
    // Scales left, top, width and height (not the right and bottom edges); false when unscaled or
    // unchanged, and the rectangle is then left alone.
    virtual bool ScaleRect(QRect& rect) const = 0;
    virtual void ScaleForm(QWidget* form) = 0;
    // Rescales the widget and everything in it by effective : 100 (geometry, size limits, layout
    // margins and spacing, and fonts set explicitly on a widget).
    virtual void ScaleWinControl(QWidget* widget) = 0;
    // Scales a form once with the main scaler; see kScaledFormProperty.
    virtual bool ScaleFormIfNotScaled(QWidget* form) = 0;

    // The dynamic property that marks a form as already scaled.
    static constexpr char kScaledFormProperty[] = "ormaScaled";

protected:
    Tov_Scaler() = default;

    bool fIsVirtual = false;
    int fScalePercent = 100;
};

// The concrete scaler. Plain instances serve as the main scaler; class scalers derive from it.
class Tov_ScalerWork : public Tov_Scaler {
public:
    // Two-phase creation. mainScaler true: the percent is the density percent and the registry is not
    // touched. False: the percent starts at GetDefaultScalePercent() and is then loaded from the
    // settings place under GetRegistryValueName() (a missing or invalid value writes the default there;
    // a store that fails is silent and the scaler keeps its default; without a place nothing happens).
    // Further arguments go to T's constructor.
    template <class T = Tov_ScalerWork, class... Args>
    [[nodiscard]] static std::unique_ptr<T> Create(bool mainScaler, Args&&... args) {
        std::unique_ptr<T> scaler(new T(std::forward<Args>(args)...));
        scaler->Construct(mainScaler);
        return scaler;
    }

    [[nodiscard]] bool GetScaled() const override;
    void LoadFromRegistry() override;
    // Writes the own percent; a failure raises ERegistryError with the store's message followed by
    // "\r\r in Registrierung <key path>Scaling\" (the program's: "Software\ORMA Software\Scaling\").
    // Without a settings place it raises ERegistryError with NoSettingsPlaceMessage().
    void SaveToRegistry() override;
    // The content of the main-scaler variable (null if MainScaler() was never called).
    [[nodiscard]] Tov_Scaler* GetScaler() const override;
    [[nodiscard]] int ScaleValue(int value) const override;
    [[nodiscard]] int ScaleValuePartial(int value, double partialScale) const override;
    [[nodiscard]] int ScaleValueNative(int value) const override;
    [[nodiscard]] int ScaleValueReverse(int value) const override;
    bool ScaleRect(QRect& rect) const override;
    void ScaleForm(QWidget* form) override;
    void ScaleWinControl(QWidget* widget) override;
    bool ScaleFormIfNotScaled(QWidget* form) override;

    // The writer of ScalePercent on working scalers: raises "ScalePercent darf nur in Ableitungen
    // gesetzt werden" on a plain Tov_ScalerWork; stores the value (without re-layout) otherwise.
    virtual void SetWorkScalePercent(int value);
    [[nodiscard]] virtual QString GetRegistryValueName() const;
    [[nodiscard]] virtual int GetDefaultScalePercent() const;

protected:
    Tov_ScalerWork() = default;

private:
    void Construct(bool mainScaler);
    [[nodiscard]] bool IsPlainWorkScaler() const;
};

// Every class scaler by its control class (QMetaObject of the control); does not own the scalers.
class Tov_Scaler::TScaleClasses {
public:
    explicit TScaleClasses(int scaleValue = 100) : fScaleValue(scaleValue) {}

    // Raises EScalerError when the class already has a scaler.
    void Add(const QMetaObject* controlClass, Tov_Scaler* scaler);
    void Remove(const QMetaObject* controlClass);
    [[nodiscard]] Tov_Scaler* Value(const QMetaObject* controlClass) const;
    [[nodiscard]] int Count() const { return static_cast<int>(fScalers.size()); }

    [[nodiscard]] int ScaleValue() const { return fScaleValue; }
    // A new value is stored and given to every registered scaler's SetScalePercent; an equal one
    // does nothing.
    void SetScaleValue(int value);

private:
    int fScaleValue;
    QHash<const QMetaObject*, Tov_Scaler*> fScalers;
};

// The main scaler, created on the first call (GUI thread only).
[[nodiscard]] Tov_ScalerWork* MainScaler();
// The process-wide class dictionary; null outside the module's life.
[[nodiscard]] Tov_Scaler::TScaleClasses* ScaleClasses();

// The screen density source: the primary screen's logical dots per inch. Replaceable so that a
// different density can be used (tests); returns the previous source. The main scaler reads it once,
// when it is created.
using TScreenDpiFunction = std::function<int()>;
TScreenDpiFunction SetScreenDpiFunction(TScreenDpiFunction source);
[[nodiscard]] int ScreenDpi();
// Empties the main-scaler variable and frees the main scaler; the next MainScaler() makes a new one.
void ReleaseMainScaler();

// Module start-up: ScaleClasses with value 100, then the empty main-scaler variable.
void InitializeScale();
// Module end: frees the main scaler, then ScaleClasses (each variable emptied first).
void FinalizeScale();
// The module's start-up and end steps, after those of the modules it needs, for
// StartModulesOnFirstUse and the program's sequence.
[[nodiscard]] std::vector<TModuleStep> ScaleModules();

} // namespace orma
