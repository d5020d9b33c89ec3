#include "orma/platform/StartupSequence.h"

#include "orma/platform/Fonts.h"

#include <QCoreApplication>

namespace orma {

void InitializeModules(const std::vector<TModuleStep>& steps) {
    size_t done = 0;
    try {
        for (; done < steps.size(); ++done)
            if (steps[done].initialize)
                steps[done].initialize();
    } catch (...) {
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

TStartupSequence::TStartupSequence(int& argc, char** argv, std::vector<TModuleStep> steps)
    : steps_(std::move(steps)) {
    // The web view shares OpenGL contexts; this must be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    app_ = std::make_unique<TApplication>(argc, argv);
    SubstituteMissingFonts();
    InitializeModules(steps_);
}

TStartupSequence::~TStartupSequence() {
    FinalizeModules(steps_);
}

} // namespace orma
