#include "orma/platform/StartupSequence.h"

#include "orma/platform/Fonts.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>
#include <utility>

namespace orma {
namespace {

// What has run in this process. Only the application's thread reaches it.
struct TModuleRecord {
    QSet<QString> started;                      // started once, whether ended since or not
    std::vector<TModuleStep> startedOnFirstUse; // in start order; they end with the application object
    bool endPending = false;
};

TModuleRecord& Record() {
    static TModuleRecord record;
    return record;
}

void EndModulesStartedOnFirstUse() {
    TModuleRecord& record = Record();
    const std::vector<TModuleStep> steps = std::exchange(record.startedOnFirstUse, {});
    record.endPending = false;
    FinalizeModules(steps);
}

// The face substitution comes before every module: their start-up measures text.
TModuleStep FontsStep() {
    return {QStringLiteral("Fonts"), SubstituteMissingFonts, {}};
}

} // namespace

void InitializeModules(const std::vector<TModuleStep>& steps) {
    size_t done = 0;
    try {
        for (; done < steps.size(); ++done) {
            // Recorded first: the step's own first use of its objects must not start it again.
            Record().started.insert(steps[done].name);
            if (steps[done].initialize)
                steps[done].initialize();
        }
    } catch (...) {
        Record().started.remove(steps[done].name);
        FinalizeModules({steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(done)});
        throw;
    }
}

void FinalizeModules(const std::vector<TModuleStep>& steps) {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (!it->finalize)
            continue;
        try {
            it->finalize();
        } catch (...) {
            // An end block that fails must not keep the later ones from freeing their objects.
        }
    }
}

std::vector<TModuleStep> JoinModules(const std::vector<std::vector<TModuleStep>>& lists) {
    std::vector<TModuleStep> joined;
    QSet<QString> names;
    for (const std::vector<TModuleStep>& list : lists)
        for (const TModuleStep& step : list)
            if (!names.contains(step.name)) {
                names.insert(step.name);
                joined.push_back(step);
            }
    return joined;
}

void StartModulesOnFirstUse(const std::vector<TModuleStep>& steps) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    TModuleRecord& record = Record();
    for (const TModuleStep& step : JoinModules({{FontsStep()}, steps})) {
        if (record.started.contains(step.name))
            continue;
        if (!record.endPending) {
            // Called from the application object's destructor, before it lets go of the platform.
            qAddPostRoutine(EndModulesStartedOnFirstUse);
            record.endPending = true;
        }
        InitializeModules({step});
        record.startedOnFirstUse.push_back(step);
    }
}

TStartupSequence::TStartupSequence(int& argc, char** argv, std::vector<TModuleStep> steps)
    : steps_(std::move(steps)) {
    // The web view shares OpenGL contexts; this must be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    app_ = std::make_unique<TApplication>(argc, argv);
    InitializeModules({FontsStep()});
    InitializeModules(steps_);
}

TStartupSequence::~TStartupSequence() {
    FinalizeModules(steps_);
}

} // namespace orma
