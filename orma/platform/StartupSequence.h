#pragma once
// Process start-up and shutdown in one fixed order: the application object first (the modules'
// start-up needs its palette, fonts and event loop), then each module's start-up, and at the end
// the modules' end blocks in reverse, then the application object.
//
// A program that uses the libraries without a sequence of its own needs no call either: a module's
// process-wide objects come up through StartModulesOnFirstUse before their first use, after the
// modules they need, and end in reverse order when the application object goes. Both ways run the
// same steps and record which have run, so no step runs twice in one application object's life. A
// module that has ended stays ended for the rest of that life (late users find its objects gone) and
// comes up again for the next application object: a test runner that makes a QApplication per test
// meets the same modules in each.
#include "orma/platform/Application.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace orma {

// One module's start-up and end, under the module's name.
struct TModuleStep {
    QString name;
    std::function<void()> initialize; // may be empty
    std::function<void()> finalize;   // may be empty
};

// Runs the start-up steps in order. When one throws, the steps already run are ended in reverse
// and the exception goes on to the caller.
void InitializeModules(const std::vector<TModuleStep>& steps);
// Runs the end steps in reverse order; an end step that throws does not stop the others.
void FinalizeModules(const std::vector<TModuleStep>& steps);

// The steps of all lists in order, each name once (its first place).
[[nodiscard]] std::vector<TModuleStep> JoinModules(const std::vector<std::vector<TModuleStep>>& lists);

// Starts those of steps that have not started in this application object's life yet, in order, on
// the thread of the application object; their end steps run in reverse order as the application
// object goes. Without an application object, on another thread, or once the application object's
// end has begun, it starts nothing. A step that throws ends the call with its exception; the steps
// started before it stay started.
void StartModulesOnFirstUse(const std::vector<TModuleStep>& steps);

// The program's whole sequence as one object: the application object, then the modules' start-up;
// when it goes, the modules' ends in reverse, then the application object.
class TStartupSequence {
public:
    TStartupSequence(int& argc, char** argv, std::vector<TModuleStep> steps);
    ~TStartupSequence();
    TStartupSequence(const TStartupSequence&) = delete;
    TStartupSequence& operator=(const TStartupSequence&) = delete;

    [[nodiscard]] TApplication& Application() { return *app_; }

private:
    std::unique_ptr<TApplication> app_;
    std::vector<TModuleStep> steps_;
};

} // namespace orma
