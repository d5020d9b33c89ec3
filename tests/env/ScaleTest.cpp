/*
 * Checks how scalers compute, store and hand on their percent. The main scaler takes its percent
 * from the screen density, a class scaler has a percent of its own that is loaded from the store,
 * and the two multiply into the effective percent. TScreenAt sets the density and renews the main
 * scaler, so each test that depends on a density creates it before asking a scaler for anything.
 * The fixture points the configuration at a temporary folder, so stored values do not pass from
 * one test to the next.
 */
#include "orma/env/ov_Scale.h"
#include "orma/platform/RegIniFile.h"
#include "tests/support/ConfigHome.h"
#include "tests/env/ScreenAt.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orma {
namespace {

using test::TScreenAt;

// Gives each test a value name of its choosing and counts the calls that arrive through the
// virtual SetScalePercent. Loading and SetWorkScalePercent must not come this way, which the tests
// prove by a count of 0.
class TTestScaler : public Tov_ScalerWork {
public:
    QString GetRegistryValueName() const override { return name_; }
    void SetScalePercent(int value) override {
        Tov_ScalerWork::SetScalePercent(value);
        ++relayouts_;
    }
    int relayouts_ = 0;

protected:
    // Not public, so a scaler comes from Tov_ScalerWork::Create, which is a friend and also loads
    // the stored percent.
    explicit TTestScaler(QString name) : name_(std::move(name)) {}
    friend class Tov_ScalerWork;

private:
    QString name_;
};

// Each test has a store of its own.
class ScaleTest : public ::testing::Test {
protected:
    [[nodiscard]] QString StoreFile() const { return folder_.path() + "/ORMA Software/registry.ini"; }
    // A missing entry reads as an empty string, so comparing with "100" also proves that the entry
    // exists.
    [[nodiscard]] QString StoredText(const QString& name) const {
        return QSettings(StoreFile(), QSettings::IniFormat)
            .value("Software/ORMA Software/Scaling/" + name)
            .toString();
    }
    // The temporary QSettings writes its change out when it is destroyed at the end of the
    // statement, so a scaler created afterwards finds the text.
    void Store(const QString& name, const QString& text) const {
        QSettings(StoreFile(), QSettings::IniFormat).setValue("Software/ORMA Software/Scaling/" + name, text);
    }
    // Creation loads the percent under {test} first; the wanted percent then replaces it without a
    // call of SetScalePercent, so relayouts_ is still 0 in the scaler returned.
    [[nodiscard]] static std::unique_ptr<TTestScaler> ClassScaler(int percent) {
        auto scaler = Tov_ScalerWork::Create<TTestScaler>(false, QStringLiteral("{test}"));
        scaler->SetWorkScalePercent(percent);
        return scaler;
    }

    // Must stay declared before home_, which is built from its path and has to be gone before the
    // folder is deleted.
    QTemporaryDir folder_;
    test::TConfigHome home_{folder_.path()};
};

TEST_F(ScaleTest, MainPercentFromTheScreenDensity) {
    struct TCase {
        int dpi, percent;
    };
    // The percent is dpi * 100 / 96, rounded: 97 dpi gives 101.04, hence 101, and 108 dpi gives
    // 112.5, hence 113.
    for (const TCase& c : {TCase{96, 100}, TCase{120, 125}, TCase{144, 150}, TCase{168, 175}, TCase{192, 200},
                           TCase{97, 101}, TCase{108, 113} /* 112.5: half away from zero */}) {
        TScreenAt screen(c.dpi);
        EXPECT_EQ(MainScaler()->ScalePercent(), c.percent) << c.dpi;
        EXPECT_EQ(MainScaler()->EffectiveScalePercent(), c.percent) << c.dpi;
        EXPECT_EQ(MainScaler()->GetScaler(), MainScaler());
    }
}

// ScaleValue multiplies by the effective percent and ScaleValueReverse divides by it, while
// ScaleValueNative uses the scaler's own percent alone. At 120 dpi with an own percent of 120, 3
// becomes 4.5 and rounds to 5, 15 goes back to 10, and the native -12 becomes -14.4, hence -14.
TEST_F(ScaleTest, ValueScalingAtEachDensity) {
    enum TOp { Value, Native, Reverse };
    struct TCase {
        int dpi, own;
        TOp op;
        int in, out;
    };
    const TCase cases[] = {// 96 dpi, nothing stored: everything stays.
                           {96, 100, Value, 5, 5},
                           {96, 100, Native, -12, -12},
                           {96, 100, Reverse, 8, 8},
                           // 120 dpi: 125 %.
                           {120, 100, Value, 5, 6},
                           {120, 100, Value, 2, 3},
                           {120, 100, Value, -2, -3},
                           {120, 100, Reverse, 8, 6},
                           {120, 100, Native, -12, -12},
                           // 144 dpi: 150 %; 7.5 goes up, -7.5 down.
                           {144, 100, Value, 5, 8},
                           {144, 100, Value, -5, -8},
                           {144, 100, Reverse, 8, 5},
                           {144, 100, Native, -12, -12},
                           // A class percent of 120: 150 % at 120 dpi, 180 % at 144 dpi, 120 % at 96 dpi.
                           {120, 120, Value, 3, 5},
                           {120, 120, Native, -12, -14},
                           {120, 120, Reverse, 15, 10},
                           {144, 120, Value, 3, 5},
                           {144, 120, Native, -12, -14},
                           {96, 120, Value, 3, 4},
                           {96, 120, Reverse, 6, 5}};
    for (const TCase& c : cases) {
        // Lives for one pass of the loop, so the next case starts from the previous density
        // function and a new main scaler.
        TScreenAt screen(c.dpi);
        const auto scaler = ClassScaler(c.own);
        const int out = c.op == Value    ? scaler->ScaleValue(c.in)
                        : c.op == Native ? scaler->ScaleValueNative(c.in)
                                         : scaler->ScaleValueReverse(c.in);
        // The operation is printed as its number: 0 is Value, 1 Native, 2 Reverse.
        EXPECT_EQ(out, c.out) << "dpi " << c.dpi << " own " << c.own << " op " << c.op << " in " << c.in;
    }
}

TEST_F(ScaleTest, EffectivePercentCombinesMainAndOwn) {
    struct TCase {
        int dpi, own, effective;
        bool scaled;
    };
    // Scaled() looks at the product, not at the factors: 125 % of 80 is 100, so that case counts
    // as unscaled although neither factor is 100.
    for (const TCase& c : {TCase{96, 100, 100, false}, TCase{120, 120, 150, true}, TCase{144, 100, 150, true},
                           TCase{120, 80, 100, false}, TCase{96, 0, 0, true}}) {
        TScreenAt screen(c.dpi);
        const auto scaler = ClassScaler(c.own);
        EXPECT_EQ(scaler->EffectiveScalePercent(), c.effective) << c.dpi << " " << c.own;
        EXPECT_EQ(scaler->Scaled(), c.scaled) << c.dpi << " " << c.own;
    }
}

// With an effective percent of 0 the way back would divide by zero; the answer is -1 instead,
// while the way forth simply gives 0.
TEST_F(ScaleTest, AClassPercentOfZeroCannotBreakTheReverse) {
    TScreenAt screen(144);
    const auto scaler = ClassScaler(0);
    EXPECT_EQ(scaler->ScaleValueReverse(10), -1);
    EXPECT_EQ(scaler->ScaleValue(10), 0);
}

// Twice the largest int does not fit, so the effective percent stops at that largest value.
// Scaling 1000 by it overflows again, and there the result is -1 rather than a saturated number.
TEST_F(ScaleTest, AnAbsurdPercentSaturatesInsteadOfWrapping) {
    TScreenAt screen(192);
    const auto scaler = ClassScaler(std::numeric_limits<int>::max());
    EXPECT_EQ(scaler->EffectiveScalePercent(), std::numeric_limits<int>::max());
    EXPECT_EQ(scaler->ScaleValue(1000), -1); // the system's overflow answer
}

// The share p says how much of the enlargement applies: at 125 %, p = 0.5 turns 100 into 100 + 25
// * 0.5 = 112.5. That rounds to the even 112, unlike ScaleValue, which would go up to 113. A p
// above 2 counts as 2, and a negative p or NaN leaves the value as it is.
TEST_F(ScaleTest, PartialScaling) {
    const double nan = std::nan("");
    struct TCase {
        int dpi;
        double p;
        int out;
    };
    const TCase cases[] = {{96, -1, 100},  {96, 0.5, 100},  {96, 2, 100},  {96, 3, 100},    {96, nan, 100},
                           {120, -1, 100}, {120, nan, 100}, {120, 0, 100}, {120, 0.5, 112}, // 112.5 to even
                           {120, 1, 125},  {120, 2, 150},   {120, 3, 150}, {144, -1, 100},  {144, nan, 100},
                           {144, 0, 100},  {144, 0.5, 125}, {144, 1, 150}, {144, 2, 200},   {144, 3, 200}};
    for (const TCase& c : cases) {
        TScreenAt screen(c.dpi);
        EXPECT_EQ(ClassScaler(100)->ScaleValuePartial(100, c.p), c.out) << c.dpi << " p=" << c.p;
    }
}

// Position and size are rounded separately: at 125 %, a position of 10 and a width of 10 both
// become 12.5, hence 13, so the right edge lands on 26, where scaling the edge itself would give
// 25. The return value tells whether any number changed.
TEST_F(ScaleTest, ScaleRectScalesWidthAndHeightNotTheEdges) {
    struct TCase {
        int dpi;
        QRect in;
        bool changed;
        QRect out;
    };
    // QRect(x, y, width, height): (10,10)-(20,20) has width 10.
    const TCase cases[] = {{96, QRect(10, 10, 10, 10), false, QRect(10, 10, 10, 10)},
                           {144, QRect(10, 10, 10, 10), true, QRect(15, 15, 15, 15)},
                           {120, QRect(10, 10, 10, 10), true, QRect(13, 13, 13, 13)},
                           {144, QRect(-3, 1, 3, 1), true, QRect(-5, 2, 5, 2)},
                           // 101 %: nothing moves, so nothing is reported.
                           {97, QRect(1, 1, 2, 2), false, QRect(1, 1, 2, 2)}};
    for (const TCase& c : cases) {
        TScreenAt screen(c.dpi);
        QRect rect = c.in;
        EXPECT_EQ(ClassScaler(100)->ScaleRect(rect), c.changed) << c.dpi;
        EXPECT_EQ(rect, c.out) << c.dpi;
    }
    // On the main scaler the same holds: x and width each become 15, so their sum is exactly 30.
    TScreenAt screen(144);
    QRect rect(10, 10, 10, 10);
    ASSERT_TRUE(MainScaler()->ScaleRect(rect));
    EXPECT_EQ(rect.x() + rect.width(), 30);
}

// The smallest percent accepted is 2. Text that is no number, a smaller value or one too large for
// an int yields 100, and loading also writes that 100 back over the bad entry.
TEST_F(ScaleTest, InvalidStoredPercentsAreReplacedByTheDefault) {
    TScreenAt screen(96);
    struct TCase {
        const char* stored;
        int percent;
        const char* afterwards;
    };
    const TCase cases[] = {{"1", 100, "100"},   {"0", 100, "100"},   {"-5", 100, "100"},
                           {"abc", 100, "100"}, {"", 100, "100"},    {"2", 2, "2"},
                           {"250", 250, "250"}, {"120", 120, "120"}, {"99999999999", 100, "100"}};
    int n = 0;
    for (const TCase& c : cases) {
        // A new name for each case, so that no case reads the entry an earlier one left behind.
        const QString name = QStringLiteral("{case-%1}").arg(++n);
        Store(name, c.stored);
        const auto scaler = Tov_ScalerWork::Create<TTestScaler>(false, name);
        EXPECT_EQ(scaler->ScalePercent(), c.percent) << c.stored;
        EXPECT_EQ(StoredText(name), c.afterwards) << c.stored;
        EXPECT_EQ(scaler->relayouts_, 0) << "loading does not re-lay out";
    }
}

TEST_F(ScaleTest, AMissingValueIsWrittenUnderTheClassNameInScaling) {
    // Creation alone must write the default 100; nothing here calls SaveToRegistry.
    const auto scaler =
        Tov_ScalerWork::Create<TTestScaler>(false, QStringLiteral("{DD5602F9-0055-4247-8C0A-E92D0EB1A487}"));
    EXPECT_EQ(scaler->ScalePercent(), 100);
    EXPECT_EQ(StoredText("{DD5602F9-0055-4247-8C0A-E92D0EB1A487}"), "100");
    // The class's own name from the first load on: nothing lands under the base name.
    EXPECT_FALSE(QSettings(StoreFile(), QSettings::IniFormat)
                     .contains("Software/ORMA Software/Scaling/{17DFC259-3EAB-48FB-9556-50F656EFDD8D}"));
    // Confirms that the name tested for absence above really is the base class's. It comes last
    // because loading a base scaler may itself write that entry.
    EXPECT_EQ(Tov_ScalerWork::Create(false)->GetRegistryValueName(),
              "{17DFC259-3EAB-48FB-9556-50F656EFDD8D}");
}

// The effective percent here is 150 * 120 / 100 = 180. Were that stored, the screen's share would
// be applied a second time after the next load.
TEST_F(ScaleTest, SaveWritesTheOwnPercentNotTheEffectiveOne) {
    TScreenAt screen(144);
    const auto scaler = ClassScaler(120);
    scaler->SaveToRegistry();
    EXPECT_EQ(StoredText("{test}"), "120");
}

TEST_F(ScaleTest, AStoreThatCannotBeWrittenIsSilentAtStartButSaveRaises) {
    // A plain file takes the name of the store's folder, so the folder cannot be created and every
    // write fails.
    QFile blocker(folder_.path() + "/ORMA Software");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto scaler = Tov_ScalerWork::Create<TTestScaler>(false, QStringLiteral("{test}"));
    EXPECT_EQ(scaler->ScalePercent(), 100);
    try {
        scaler->SaveToRegistry();
        FAIL() << "no error";
    } catch (const ERegistryError& e) {
        // The message is the store's own text, two carriage returns, then the key; a leading
        // carriage return would mean that the first part is empty.
        EXPECT_TRUE(e.Message().endsWith("\r\r in Registrierung Software\\ORMA Software\\Scaling\\"))
            << e.Message().toStdString();
        EXPECT_FALSE(e.Message().startsWith("\r")) << "the store's own message comes first";
    }
}

TEST_F(ScaleTest, TheMainScalerNeverTouchesTheRegistry) {
    TScreenAt screen(120);
    // Asking for the percent forces the main scaler into being, so the missing file afterwards
    // means something.
    EXPECT_EQ(MainScaler()->ScalePercent(), 125);
    EXPECT_FALSE(QFile::exists(StoreFile()));
}

TEST_F(ScaleTest, OnlyDerivedScalersMaySetTheirPercent) {
    try {
        // The main percent belongs to the screen, so setting it raises, while a class scaler
        // accepts the same call without a re-layout.
        MainScaler()->SetWorkScalePercent(120);
        FAIL() << "no error";
    } catch (const EScalerError& e) {
        EXPECT_EQ(e.Message(), "ScalePercent darf nur in Ableitungen gesetzt werden");
    }
    const auto scaler = ClassScaler(130);
    EXPECT_EQ(scaler->ScalePercent(), 130);
    EXPECT_EQ(scaler->relayouts_, 0);
}

TEST_F(ScaleTest, ScaleClassesGivesANewValueToEveryScalerOnce) {
    ASSERT_NE(ScaleClasses(), nullptr);
    EXPECT_EQ(ScaleClasses()->ScaleValue(), 100);

    // A local registry keeps the shared one from ScaleClasses() at its 100. The meta-objects of
    // QObject and QFile serve merely as two distinct keys.
    Tov_Scaler::TScaleClasses classes;
    const auto a = ClassScaler(100);
    const auto b = ClassScaler(110);
    classes.Add(&QObject::staticMetaObject, a.get());
    classes.Add(&QFile::staticMetaObject, b.get());
    // A class that already has a scaler refuses a second one and keeps the first.
    EXPECT_THROW(classes.Add(&QFile::staticMetaObject, a.get()), EScalerError);
    EXPECT_EQ(classes.Value(&QFile::staticMetaObject), b.get());

    // The new value is compared with the registry's own 100, not with the scalers' percents: b
    // stands at 110 and is still left alone.
    classes.SetScaleValue(100);
    EXPECT_EQ(a->relayouts_ + b->relayouts_, 0) << "an equal value calls none";
    classes.SetScaleValue(125);
    EXPECT_EQ(a->relayouts_, 1);
    EXPECT_EQ(b->relayouts_, 1);
    EXPECT_EQ(a->ScalePercent(), 125);
    EXPECT_EQ(b->ScalePercent(), 125);
    classes.SetScaleValue(125);
    EXPECT_EQ(a->relayouts_ + b->relayouts_, 2);
}

// 200 is cut to the upper limit of 150. From then on the main scaler is no longer unscaled, so the
// later 80 is ignored. The end of TScreenAt discards this main scaler, which keeps the virtual
// percent out of other tests.
TEST_F(ScaleTest, VirtualScaleOnTheMainScaler) {
    TScreenAt screen(96);
    Tov_ScalerWork* main = MainScaler();
    main->SetVirtualScale(200);
    EXPECT_EQ(main->ScalePercent(), 150);
    EXPECT_TRUE(main->IsVirtual());
    main->SetVirtualScale(80);
    EXPECT_EQ(main->ScalePercent(), 150) << "a second assignment changes nothing";
    // A class scaler is then scaled by the virtual main percent.
    EXPECT_EQ(ClassScaler(100)->ScaleValue(10), 15);
}

TEST_F(ScaleTest, VirtualScaleClampsAndNeedsAnUnscaledMainScaler) {
    struct TCase {
        int dpi, value, percent;
        bool isVirtual;
    };
    // 10 is raised to the lower limit of 66, and 100 does not make the scaler virtual. At 120 dpi
    // the main percent is already 125, so the call has no effect.
    for (const TCase& c : {TCase{96, 10, 66, true}, TCase{96, 120, 120, true}, TCase{96, 100, 100, false},
                           TCase{120, 110, 125, false}}) {
        TScreenAt screen(c.dpi);
        MainScaler()->SetVirtualScale(c.value);
        EXPECT_EQ(MainScaler()->ScalePercent(), c.percent) << c.dpi << " " << c.value;
        EXPECT_EQ(MainScaler()->IsVirtual(), c.isVirtual) << c.dpi << " " << c.value;
    }
}

TEST_F(ScaleTest, VirtualScaleOnAClassScalerRaises) {
    const auto scaler = ClassScaler(100);
    scaler->SetVirtualScale(100); // 100 is no change and no error
    // Values below, above and beyond the limits all raise, and the checks after the loop show that
    // the scaler stays unchanged.
    for (int value : {120, 50, 200}) {
        try {
            scaler->SetVirtualScale(value);
            FAIL() << value;
        } catch (const EScalerError& e) {
            EXPECT_EQ(e.Message(), "Tov_Scaler.IsVirtual darf ausschließlich im HauptScaler gesetzt werden.");
        }
    }
    EXPECT_FALSE(scaler->IsVirtual());
    EXPECT_EQ(scaler->ScalePercent(), 100);
}

} // namespace
} // namespace orma
