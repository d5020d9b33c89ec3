#include "orma/platform/Application.h"

#include "orma/platform/ExplainedError.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTextEdit>
#include <QTranslator>
#include <exception>
#include <memory>

namespace orma {
namespace {

void ShowErrorBox(const TErrorReport& report) {
    NewErrorBox(report, QApplication::activeWindow())->exec();
}

TApplication::ErrorDisplay& CurrentDisplay() {
    static TApplication::ErrorDisplay display = ShowErrorBox;
    return display;
}

void ShowException(const std::exception& e) {
    TApplication::ShowError(TApplication::ReportOf(e));
}

// Qt's own words in the language of the program's texts: the standard dialogs' (the details button,
// for one) and the web view's (its context menu). The web engine takes its own language from the
// default locale when it starts.
void InstallQtTexts(QApplication& app) {
    QLocale::setDefault(InterfaceLocale());
    for (const QString& catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtwebengine")}) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(InterfaceLocale(), catalogue, QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            continue;
        translator->setParent(&app);
        QApplication::installTranslator(translator.release());
    }
}

} // namespace

QLocale InterfaceLocale() {
    return QLocale(QLocale::German, QLocale::Germany);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    InstallQtTexts(*this);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowError(QStringLiteral("Unbekannter Fehler"));
    }
    return false;
}

void TApplication::SetErrorDisplay(ErrorDisplay display) {
    CurrentDisplay() = display ? std::move(display) : ErrorDisplay(ShowErrorBox);
}

void TApplication::ShowError(const TErrorReport& report) {
    CurrentDisplay()(report);
}

TErrorReport TApplication::ReportOf(const std::exception& e) {
    if (const auto* explained = dynamic_cast<const EExplainedError*>(&e))
        return {explained->Explanation(), {}, QString::fromUtf8(e.what())};
    return {QString::fromUtf8(e.what()), {}, {}};
}

std::unique_ptr<QMessageBox> NewErrorBox(const TErrorReport& report, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Critical, QStringLiteral("Fehler – ") + QGuiApplication::applicationDisplayName(),
        report.text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    // The explanation is the program's own sentence, never text from outside.
    box->setInformativeText(report.explanation);
    box->setDetailedText(report.details);
    // Qt's details field takes neither the focus nor keyboard selection; the details are there to be
    // copied and handed on.
    for (QTextEdit* details : box->findChildren<QTextEdit*>()) {
        details->setFocusPolicy(Qt::StrongFocus);
        details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        details->setAccessibleName(QStringLiteral("Details"));
    }
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

void RunGuarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        TApplication::ShowError(QStringLiteral("Unbekannter Fehler"));
    }
}

} // namespace orma
