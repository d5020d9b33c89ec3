// The yardstick for the program's start-up: a minimal Qt Widgets window (a label, a button, an edit)
// built the same way, ending after its first paint (with --stay it runs on: the peer at rest).
#include "bench/StartupFirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Melden Sie sich bei Microsoft an.")));
    layout->addWidget(new QPushButton(QStringLiteral("Bei Microsoft anmelden")));
    layout->addWidget(new QLineEdit());
    new orma::bench::TFirstPaintWatch(&window, argc, argv);
    window.show();
    return app.exec();
}
