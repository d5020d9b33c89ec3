// Program entry: no command line is read.
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "app/ModuleOrder.h"
#include "platform/StartupSequence.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    orma::TStartupSequence sequence(argc, argv, orma::ProgramModules());
    // Lets the desktop match the window to the installed .desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("orma-admin-consent"));
    auto form55 = orma::TForm55::Create();
    form55->show();
    return sequence.Application().exec();
}
