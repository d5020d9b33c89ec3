#pragma once
// The application object: a QApplication whose last line of defence shows an escaping exception
// in the application's error display instead of ending the process.
#include <QApplication>
#include <QLocale>
#include <functional>
#include <memory>

class QMessageBox;

namespace orma {

// What an error box says: the main text, a sentence under it that explains (German), and details
// that the user may unfold (a technical text, often English).
struct TErrorReport {
    QString text;
    QString explanation;
    QString details;
};

// The language of the program's texts, which the standard dialogs and the web pages it shows follow.
[[nodiscard]] QLocale InterfaceLocale();

// The program's application object: escaping exceptions go to SetErrorDisplay's display.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    using ErrorDisplay = std::function<void(const TErrorReport& report)>;
    // The default display is a modal error box (NewErrorBox); tests install their own.
    static void SetErrorDisplay(ErrorDisplay display);
    static void ShowError(const TErrorReport& report);
    static void ShowError(const QString& message) { ShowError(TErrorReport{message, {}, {}}); }
    // An exception as the user reads it: an explained failure gives its German sentence as the text and
    // the technical text as details; anything else its own text.
    [[nodiscard]] static TErrorReport ReportOf(const std::exception& e);
};

// The default display's box, not yet shown: error icon, caption "Fehler – " and the application's
// display name, one OK button, the texts as plain text (they may come from outside, such as an error
// code in a redirect), the details selectable and copyable with the keyboard.
[[nodiscard]] std::unique_ptr<QMessageBox> NewErrorBox(const TErrorReport& report, QWidget* parent);

// Runs work and shows any exception it throws in the error display; for slots and event handlers,
// so that no exception crosses the event loop.
void RunGuarded(const std::function<void()>& work);

} // namespace orma
