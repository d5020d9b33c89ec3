// A window built by uic from a Designer form: a collapse panel holding an auto-size label, on a band,
// in a plain QApplication, with no start-up call. Exits with 0 when the form's texts arrived and the
// sizes add up, so that it can serve as a test.
#include "ui_ConsumerForm.h"

#include <QApplication>
#include <QFontMetrics>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    Ui::ConsumerForm form;
    form.setupUi(&window);
    form.band->SetAutoSize(true); // the band wraps its children
    window.show();
    QApplication::processEvents();

    const int textHeight = QFontMetrics(form.label->font()).height();
    const bool texts = form.panel->Caption() == QStringLiteral("Konto") &&
                       form.label->Caption() == QStringLiteral("Mandanten-ID");
    const bool sizes = form.label->height() >= textHeight && form.panel->height() > form.label->height() &&
                       form.band->height() >= form.panel->height();
    std::printf("label %d, panel %d, band %d, texts %s: %s\n", form.label->height(), form.panel->height(),
                form.band->height(), texts ? "set" : "missing", texts && sizes ? "ok" : "wrong");
    return texts && sizes ? 0 : 1;
}
