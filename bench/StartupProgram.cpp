// The program's own start-up (the same steps as its entry), ending after the main window's first paint,
// before the web engine's warm-up; with --stay it runs on and reports when the warm-up is done.
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "app/ModuleOrder.h"
#include "bench/StartupFirstPaint.h"
#include "bench/WarmWindow.h"
#include "orma/platform/StartupSequence.h"

int main(int argc, char** argv) {
    orma::TStartupSequence sequence(argc, argv, orma::ProgramModules());
    auto form55 = orma::TForm55::Create();
    new orma::bench::TFirstPaintWatch(form55.get(), argc, argv, orma::bench::WarmWindowWaits);
    form55->show();
    form55->WarmUpSignInOnIntent();
    return sequence.Application().exec();
}
