// A program that uses the installed control library as a Qt developer would: a window built by uic from
// a Designer form (a collapse panel holding an auto-size label, on a band, a button wired to the
// panel's toggle() slot), a second panel whose children an ordinary QVBoxLayout lays out, and all of it
// twice, in two application objects one after the other, with no start-up call and no settings place
// (so the controls write nothing). Exits with 0 when everything added up, so that it serves as a test.
#include "ui_ConsumerForm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

namespace {

bool Check(bool ok, const char* what) {
    std::printf("%s: %s\n", what, ok ? "ok" : "wrong");
    return ok;
}

// One application object's life with the window; true when all checks held.
bool RunOnce(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    Ui::ConsumerForm form;
    form.setupUi(&window);
    form.band->SetAutoSize(true); // the band wraps its children

    // A panel laid out the Qt way: its children below the header, its height from the layout.
    auto* account = new orma::TCollapsePanel(&window);
    account->setGeometry(0, 240, 320, 100);
    account->SetCaption(QStringLiteral("Postfach"));
    account->SetExpandSteps(0);
    auto* column = new QVBoxLayout(account);
    column->addWidget(new QLabel(QStringLiteral("Adresse:")));
    auto* address = new QLineEdit(QStringLiteral("info@example.org"));
    column->addWidget(address);
    window.resize(340, 360);
    window.show();
    QApplication::processEvents();

    bool ok = true;
    const int textHeight = QFontMetrics(form.label->font()).height();
    ok &= Check(form.panel->Caption() == QStringLiteral("Konto") &&
                    form.label->Caption() == QStringLiteral("Mandanten-ID"),
                "texts from the form");
    ok &= Check(form.label->height() >= textHeight && form.panel->height() > form.label->height() &&
                    form.band->height() >= form.panel->height(),
                "sizes of band, panel and label");
    ok &= Check(address->y() >= account->CollapsePanelHeaderHeight() &&
                    account->height() == account->HeightExpanded() &&
                    account->height() > account->CollapsePanelHeaderHeight() + address->height(),
                "the layout below the header, the panel around it");
    // The form's button reaches the panel's slot; the panel folds at once without animation steps.
    form.panel->SetExpandSteps(0);
    form.toggleButton->click();
    ok &= Check(form.panel->Collapse(), "the button's connection to toggle()");
    QObject::connect(form.toggleButton, &QPushButton::clicked, account, &orma::TCollapsePanel::toggle);
    form.toggleButton->click();
    ok &= Check(!form.panel->Collapse() && account->Collapse(), "a connection made in code");
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    bool ok = true;
    for (int life = 1; life <= 2; ++life) {
        std::printf("application %d\n", life);
        ok &= RunOnce(argc, argv);
    }
    return ok ? 0 : 1;
}
