// The program's own start-up (the same steps as its entry), ending after the main window's first paint;
// the web engine's warm-up comes later than that, so it never runs here.
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "app/ModuleOrder.h"
#include "bench/StartupFirstPaint.h"
#include "orma/platform/StartupSequence.h"

int main(int argc, char** argv) {
    orma::TStartupSequence sequence(argc, argv, orma::ProgramModules());
    auto form55 = orma::TForm55::Create();
    new orma::bench::TQuitAfterFirstPaint(form55.get());
    form55->show();
    form55->WarmUpSignInAfterFirstPaint();
    return sequence.Application().exec();
}
