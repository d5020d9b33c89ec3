// A long caption in the auto-size label, from setting it to the label laid out and painted in its window,
// against DrawHtmlText alone drawing the same text once at the label's text width (which measures it on
// the way). Goal: the label within 2x of DrawHtmlText alone, for a 10 MB caption and for 1 M <BR>.
//   build-bench/bench/orma-bench-label --benchmark_counters_tabular=true
#include "orma/controls/AutoSizeLabel.h"
#include "orma/controls/ov_Band.h"
#include "orma/controls/xprocs.DrawText.Html.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kWindowWidth = 624;
constexpr int kWindowHeight = 400;
constexpr int kBorder = 5;

QString TenMegabyteCaption() {
    const QString sentence =
        QStringLiteral("Melden Sie sich mit einem <B>Administratorkonto</B> Ihrer Organisation bei Microsoft "
                       "an, und erteilen "
                       "Sie ORMA die erforderlichen Berechtigungen f\u00fcr den Mailabruf. ");
    return sentence.repeated(10 * 1000 * 1000 / sentence.size() + 1);
}

const QString& Caption(int which) {
    static const QString tenMegabytes = TenMegabyteCaption();
    static const QString breaks = QStringLiteral("Zeile<BR>").repeated(1000 * 1000);
    return which == 0 ? tenMegabytes : breaks;
}

const char* CaptionName(int which) {
    return which == 0 ? "10MB caption" : "1M lines, <BR>";
}

QFont LabelFont() {
    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

// DrawHtmlText drawing the caption into the window's area at the label's text width.
void BM_DrawHtmlTextAlone(benchmark::State& state) {
    const QString& caption = Caption(static_cast<int>(state.range(0)));
    QImage window(kWindowWidth, kWindowHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&window);
        painter.setFont(LabelFont());
        QRect r(kBorder, kBorder, kWindowWidth - 2 * kBorder, 20000);
        orma::DrawHtmlText(painter, caption, orma::taLeftJustify, false, r);
    }
    state.SetLabel(CaptionName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DrawHtmlTextAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same with measuring only, as a layout needs it.
void BM_DrawHtmlTextMeasure(benchmark::State& state) {
    const QString& caption = Caption(static_cast<int>(state.range(0)));
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&device);
        painter.setFont(LabelFont());
        QRect r(kBorder, kBorder, kWindowWidth - 2 * kBorder, 20000);
        orma::DrawHtmlText(painter, caption, orma::taLeftJustify, true, r);
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel(CaptionName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DrawHtmlTextMeasure)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The label as the main window holds it: top-aligned in an auto-sizing band, top-aligned in a shown
// window of the label's designed width.
orma::TAutoSizeLabel* LabelInABand(orma::TAlignPanel& window) {
    window.resize(kWindowWidth, kWindowHeight);
    auto* band = orma::Tov_CustomBand::Create<orma::Tov_Band>(&window);
    band->SetAlign(orma::TAlign::alTop);
    band->SetAutoSize(true);
    auto* label = new orma::TAutoSizeLabel(band);
    label->setFont(LabelFont());
    label->SetAlign(orma::TAlign::alTop);
    window.show();
    QApplication::processEvents();
    return label;
}

// The caption set, the events that follow processed, the window painted.
void BM_LabelShowsCaption(benchmark::State& state) {
    const QString& caption = Caption(static_cast<int>(state.range(0)));
    orma::TAlignPanel window;
    orma::TAutoSizeLabel* label = LabelInABand(window);
    int height = 0;
    for (auto _ : state) {
        label->SetCaption(caption);
        QApplication::processEvents();
        window.repaint();
        height = label->height();
        state.PauseTiming();
        label->SetCaption(QString());
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["label_height_px"] = height;
    state.counters["label_width_px"] = label->width();
    state.SetLabel(CaptionName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LabelShowsCaption)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A paint of the label's part in the window with its caption unchanged (the window exposed again).
void BM_LabelPaints(benchmark::State& state) {
    const QString& caption = Caption(static_cast<int>(state.range(0)));
    orma::TAlignPanel window;
    orma::TAutoSizeLabel* label = LabelInABand(window);
    label->SetCaption(caption);
    QApplication::processEvents();
    QImage shown;
    for (auto _ : state)
        shown = label->grab(QRect(0, 0, kWindowWidth, kWindowHeight)).toImage();
    // The paint drew the text: pixels darker than the background.
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            dark += qGray(shown.pixel(x, y)) < 128;
    state.counters["dark_px"] = dark;
    state.SetLabel(CaptionName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LabelPaints)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
