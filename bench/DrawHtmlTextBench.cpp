// DrawHtmlText measuring the main window's caption at the label's text width, against QTextDocument
// laying out the same text as HTML at the same width. Goal: at most half of QTextDocument's time.
#include "orma/controls/xprocs.DrawText.Html.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

const QString kCaption = QStringLiteral(
    "Melden Sie sich mit einem Adminstratorkonto ihrer Organisation bei Microsoft an, und erteilen sie ORMA "
    "die erforderlichen Berechtigungen für den Mailabruf. Wurde die Berechtigung erfolgreich erteilt, "
    "erscheint im Feld unten ihre Mandanten-ID. Übergeben Sie diese wie vereinbart, damit die Einrichtung "
    "von ORMA für den Mailabruf abgeschlossen werden kann.");
constexpr int kTextWidth = 614; // 624 - 2 x border 5

QFont CaptionFont() {
    QFont font(QStringLiteral("Open Sans")); // the stand-in for the designed "Segoe UI"
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

void BM_DrawHtmlText_Measure(benchmark::State& state) {
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&device);
    painter.setFont(CaptionFont());
    int height = 0;
    for (auto _ : state) {
        QRect r(0, 0, kTextWidth, 20000);
        orma::DrawHtmlText(painter, kCaption, orma::taLeftJustify, true, r);
        height = r.height();
        benchmark::DoNotOptimize(height);
    }
    state.counters["height_px"] = height;
}
BENCHMARK(BM_DrawHtmlText_Measure);

// The same with a font whose advance widths are not known yet on every call (17 sizes in turn, one
// more than the routine keeps), so each call first learns the widths of the caption's characters.
void BM_DrawHtmlText_Measure_NewFontEachCall(benchmark::State& state) {
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&device);
    QFont font = CaptionFont();
    int size = 0;
    for (auto _ : state) {
        font.setPixelSize(12 + size);
        size = (size + 1) % 17;
        painter.setFont(font);
        QRect r(0, 0, kTextWidth, 20000);
        orma::DrawHtmlText(painter, kCaption, orma::taLeftJustify, true, r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_DrawHtmlText_Measure_NewFontEachCall);

void BM_QTextDocument_Layout(benchmark::State& state) {
    double height = 0;
    for (auto _ : state) {
        QTextDocument document;
        document.setDefaultFont(CaptionFont());
        document.setDocumentMargin(0);
        document.setTextWidth(kTextWidth);
        document.setHtml(kCaption);
        height = document.documentLayout()->documentSize().height();
        benchmark::DoNotOptimize(height);
    }
    state.counters["height_px"] = height;
}
BENCHMARK(BM_QTextDocument_Layout);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
