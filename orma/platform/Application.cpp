#include "orma/platform/Application.h"

#include "orma/platform/ExplainedError.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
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

// The standard dialogs' own words (the details button, for one) in German like the program's texts.
void InstallGermanQtTexts(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    InstallGermanQtTexts(*this);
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
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Fehler"), report.text,
                                             QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    // The explanation is the program's own sentence, never text from outside.
    box->setInformativeText(report.explanation);
    box->setDetailedText(report.details);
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
