// The scaler's value conversions and the thread base's hand-over to the GUI thread.
#include "orma/env/ov_Scale.h"
#include "orma/env/ov_Thread.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace orma {
namespace {

class TBenchScaler : public Tov_ScalerWork {
public:
    QString GetRegistryValueName() const override { return QStringLiteral("{bench}"); }

protected:
    TBenchScaler() = default;
    friend class Tov_ScalerWork;
};

void BM_ClassScalerScaleValue(benchmark::State& state) {
    SetScreenDpiFunction([] { return 144; });
    ReleaseMainScaler();
    const auto scaler = Tov_ScalerWork::Create<TBenchScaler>(false);
    scaler->SetWorkScalePercent(120);
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(value += scaler->ScaleValue(value & 0xFFF));
}
BENCHMARK(BM_ClassScalerScaleValue);

class THandOverThread : public Tov_Thread {
protected:
    explicit THandOverThread(int count) : Tov_Thread(QStringLiteral("THandOverThread")), count_(count) {}
    void Execute() override {
        for (int i = 0; i < count_; ++i)
            Synchronize([] {});
    }
    friend class Tov_Thread;

private:
    int count_;
};

constexpr int kHandOvers = 1000;

// The GUI thread serves the hand-overs from its event loop, as in the running program.
void BM_SynchronizeThroughTheEventLoop(benchmark::State& state) {
    for (auto _ : state) {
        TThreadPtr<THandOverThread> t(Tov_Thread::Create<THandOverThread>(false, kHandOvers));
        const Tov_Thread::TEndHandle end = t->EndHandle();
        while (!end.Ended())
            QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kHandOvers);
}
BENCHMARK(BM_SynchronizeThroughTheEventLoop)->Unit(benchmark::kMillisecond);

// The GUI thread waits for the thread and serves its hand-overs directly.
void BM_SynchronizeWhileWaiting(benchmark::State& state) {
    for (auto _ : state) {
        TThreadPtr<THandOverThread> t(Tov_Thread::Create<THandOverThread>(false, kHandOvers));
        t->WaitFor();
    }
    state.SetItemsProcessed(state.iterations() * kHandOvers);
}
BENCHMARK(BM_SynchronizeWhileWaiting)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orma

int main(int argc, char** argv) {
    QTemporaryDir config; // the class scaler's stored percent goes here, not to the user's settings
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    orma::ReleaseMainScaler();
    return 0;
}
