// Program entry: no command line is read.
#include "app/GraphicalSession.h"
#include "app/MS365_ORMA_Admin_consent.MainForm.h"
#include "app/ModuleOrder.h"
#include "app/ProgramIcon.h"
#include "orma/platform/CaretBlink.h"
#include "orma/platform/StartupSequence.h"

#include <QGuiApplication>
#include <cstdio>
#include <exception>
#include <optional>

int main(int argc, char** argv) {
    try {
        std::optional<orma::TStartupSequence> sequence;
        {
            // The application object, made first, opens the window system.
            const orma::TGraphicalSessionGuard guard;
            sequence.emplace(argc, argv, orma::ProgramModules());
        }
        const orma::TCaretBlinkTimeout caretBlinkTimeout;
        // Lets the desktop match the window to the installed .desktop entry and its icon.
        QGuiApplication::setDesktopFileName(QStringLiteral("orma-admin-consent"));
        QGuiApplication::setApplicationDisplayName(QString::fromUtf8(orma::kProgramTitle));
        QGuiApplication::setWindowIcon(orma::ProgramIcon());
        auto form55 = orma::TForm55::Create();
        form55->show();
        form55->WarmUpSignInOnIntent();
        return sequence->Application().exec();
    } catch (const std::exception& e) {
        // Only a failed start-up gets here (later errors are shown in the running program); the
        // application object is gone by now, so the message goes to the error stream.
        std::fprintf(stderr, "orma-admin-consent: %s\n", e.what());
        return 1;
    }
}
