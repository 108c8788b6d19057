// Page canvas timings: a two-page spread of 2000 × 3000 JPEG pages composed
// and colour-corrected at fit-to-window in a 1920 × 1080 view, from decoded
// images and from page bytes (as the page-data cache holds them), plus the
// pieces: the resampler against Qt's own, the decode at a reduced size and
// the colour step alone. Run a release build: the figures of a debug build
// with sanitizers say nothing. "Time" is wall-clock time, "CPU" the work of
// all threads together.
#include <benchmark/benchmark.h>

#include "BenchPages.h"

#include "platform/KeyValue.h"
#include "platform/URLCache.h"
#include "reader/views/ComicCanvasView.h"
#include "reader/logic/ComicColorCorrection.h"
#include "reader/logic/ZEPH_CIImage_Extensions.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

using namespace vlm;

namespace {

using vlm::bench::comicPage;
using vlm::bench::jpeg;


struct Pages {
    QImage images[2];
    QByteArray bytes[2];
    Pages() {
        for (int i = 0; i < 2; ++i) {
            images[i] = comicPage(quint32(i + 1));
            bytes[i] = jpeg(images[i]);
        }
    }
};

const Pages& pages() {
    static const Pages p;
    return p;
}

// A reading window's canvas at fit-to-window, western pair, in a 1920 × 1080 view.
struct Stage {
    std::shared_ptr<KeyValueDictionary> record;
    QScrollArea area;
    ComicCanvasView* canvas;

    explicit Stage(bool corrected) {
        QVariantMap values{{"pageMode", 1}, {"scaleMode", 1}, {"scaleFactor", 1.0}, {"rotationAngle", 0.0}};
        if (corrected) {
            values.insert("ciSaturation", 1.2);
            values.insert("ciBrightness", 0.03);
            values.insert("ciContrast", 1.1);
            values.insert("ciWhitePointColor", QColor::fromRgbF(0.95f, 0.95f, 0.95f));
        }
        record = std::make_shared<KeyValueDictionary>(values);
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.resize(1920, 1080);
        canvas = new ComicCanvasView(QRect(0, 0, 1920, 1080), record);
        area.setWidget(canvas);
        area.show();
        QCoreApplication::processEvents();
    }

    void turnTo(const ComicCanvasPage& first, const ComicCanvasPage& second) {
        canvas->setSingleImage(first);
        canvas->setFacingImage(second);
        canvas->setIsSingleImageOversized(false);
        canvas->setIsFacingImageOversized(false);
        canvas->applyScrollToTopLeftIfNotBottomLeft();
        canvas->setIsDirty(true);
        canvas->displayIfNeeded();
    }
};

void BM_SpreadFromDecodedImages(benchmark::State& state) {
    Stage stage(state.range(0) != 0);
    const ComicCanvasPage a(pages().images[0]), b(pages().images[1]);
    for (auto _ : state) {
        stage.turnTo(a, b);
        benchmark::DoNotOptimize(stage.canvas->displayedImage().constBits());
    }
    state.SetLabel(state.range(0) ? "corrected" : "uncorrected");
}
BENCHMARK(BM_SpreadFromDecodedImages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// A page turn as the reading window makes it: both pages' bytes from the
// page-data cache's memory tier, decoded at the display size, composed, corrected.
void BM_PageTurnFromCachedBytes(benchmark::State& state) {
    QTemporaryDir dir;
    URLCache cache(dir.path(), 64 << 20, 0);
    cache.insert("page-1", pages().bytes[0]);
    cache.insert("page-2", pages().bytes[1]);
    Stage stage(state.range(0) != 0);
    for (auto _ : state) {
        const auto first = cache.fetch("page-1");
        const auto second = cache.fetch("page-2");
        stage.turnTo(ComicCanvasPage::fromData(*first), ComicCanvasPage::fromData(*second));
        benchmark::DoNotOptimize(stage.canvas->displayedImage().constBits());
    }
    state.SetLabel(state.range(0) ? "corrected" : "uncorrected");
}
BENCHMARK(BM_PageTurnFromCachedBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_ColourStepOnSpread(benchmark::State& state) {
    Stage stage(true);
    stage.turnTo(ComicCanvasPage(pages().images[0]), ComicCanvasPage(pages().images[1]));
    const QImage canvas = stage.canvas->canvasImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(stage.canvas->applyColorFilters(canvas).constBits());
    state.SetLabel(QStringLiteral("%1x%2").arg(canvas.width()).arg(canvas.height()).toStdString());
}
BENCHMARK(BM_ColourStepOnSpread)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_SharpenSpread(benchmark::State& state) {
    const QImage canvas = ZEPH_CIImage_Extensions::lanczosScaleToSize(pages().images[0], {1440, 1080});
    for (auto _ : state)
        benchmark::DoNotOptimize(ZEPH_CIImage_Extensions::sharpenLuminanceByFactor(canvas, 0.4f).constBits());
}
BENCHMARK(BM_SharpenSpread)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// One page, 2000 × 3000 to 720 × 1080: our resampler and Qt's bilinear one.
void BM_ReduceOurLanczos(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ZEPH_CIImage_Extensions::lanczosScaleToSize(pages().images[0], {720, 1080}).constBits());
}
BENCHMARK(BM_ReduceOurLanczos)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_ReduceQtSmooth(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            pages().images[0].scaled(720, 1080, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).constBits());
}
BENCHMARK(BM_ReduceQtSmooth)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Decoding one page: whole, and at the decoder's reduction by 2.
void BM_DecodeJPEG(benchmark::State& state) {
    const QSize scaled = state.range(0) ? QSize(1000, 1500) : QSize();
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(pages().bytes[0]);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        if (scaled.isValid())
            reader.setScaledSize(scaled);
        benchmark::DoNotOptimize(reader.read().constBits());
    }
    state.SetLabel(state.range(0) ? "at 1000x1500" : "whole");
}
BENCHMARK(BM_DecodeJPEG)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // VLM_BENCH_THREADS=1 shows the work of one core on a busy machine.
    if (const int threads = qEnvironmentVariableIntValue("VLM_BENCH_THREADS"); threads > 0)
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
    benchmark::Initialize(&argc, argv);
    pages();  // make the fixtures before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
