#pragma once
// The application object: a QApplication whose last line of defence shows an escaping exception
// in the application's error display instead of ending the process.
#include <QApplication>
#include <functional>

namespace orma {

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    using ErrorDisplay = std::function<void(const QString& message)>;
    // The default display is a modal error box captioned "Fehler"; tests install their own.
    static void SetErrorDisplay(ErrorDisplay display);
    static void ShowError(const QString& message);
};

// Runs work and shows any exception it throws in the error display; for slots and event handlers,
// so that no exception crosses the event loop.
void RunGuarded(const std::function<void()>& work);

} // namespace orma
