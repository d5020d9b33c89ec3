#include "orma/platform/StartupSequence.h"

#include "orma/platform/Fonts.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>
#include <utility>

namespace orma {
namespace {

constexpr const char* kLifeProperty = "_orma_module_life";

// What runs in one application object's life. Only the application's thread reaches it.
struct TModuleRecord {
    QSet<QString> started;                      // started in this life, whether ended since or not
    std::vector<TModuleStep> startedOnFirstUse; // in start order; they end with the application object
    bool ended = false;                         // the end has run: late users find the modules ended
};

TModuleRecord& Record() {
    static TModuleRecord record;
    return record;
}

void EndApplicationLife() {
    TModuleRecord& record = Record();
    record.ended = true;
    FinalizeModules(std::exchange(record.startedOnFirstUse, {}));
}

// The application object on this thread, with a life of its own in the record: a new application
// object (also one at the address of an ended one) finds no mark and begins a fresh record.
QCoreApplication* CurrentApplication() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    if (!app->property(kLifeProperty).isValid()) {
        Record() = TModuleRecord{};
        app->setProperty(kLifeProperty, true);
        // Called from the application object's destructor, before it lets go of the platform.
        qAddPostRoutine(EndApplicationLife);
    }
    return app;
}

// The face substitution comes before every module: their start-up measures text.
TModuleStep FontsStep() {
    return {QStringLiteral("Fonts"), SubstituteMissingFonts, {}};
}

} // namespace

void InitializeModules(const std::vector<TModuleStep>& steps) {
    CurrentApplication();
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
    if (!CurrentApplication() || Record().ended)
        return;
    TModuleRecord& record = Record();
    for (const TModuleStep& step : JoinModules({{FontsStep()}, steps})) {
        if (record.started.contains(step.name))
            continue;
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
