/*
 * Turns exceptions that escape an event handler, or the callable given to RunGuarded, into a
 * message for the user. Both catch sites take the text from what(), read as UTF-8, or use a fixed
 * text when the thrown object is no std::exception. Both end in ShowError, which calls the one
 * display function the process shares.
 */
#include "orma/platform/Application.h"

#include <QMessageBox>
#include <exception>

namespace orma {
namespace {

void ShowErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Fehler"), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    // The message may come from outside (an error code in a redirect): never read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Built on first use, so a display can be installed before the application object exists.
TApplication::ErrorDisplay& CurrentDisplay() {
    static TApplication::ErrorDisplay display = ShowErrorBox;
    return display;
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unbekannter Fehler"));
    }
    // An event whose handler threw is reported as not handled.
    return false;
}

void TApplication::SetErrorDisplay(ErrorDisplay display) {
    // An empty function brings the message box back, so that ShowError has something to call.
    CurrentDisplay() = display ? std::move(display) : ErrorDisplay(ShowErrorBox);
}

void TApplication::ShowError(const QString& message) {
    CurrentDisplay()(message);
}

void RunGuarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        TApplication::ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        TApplication::ShowError(QStringLiteral("Unbekannter Fehler"));
    }
}

} // namespace orma
