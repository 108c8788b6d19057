// Reading window timings on a 100-page CBZ of 2000 × 3000 JPEG pages, in a
// private home with its own library:
// - OpenToFirstPaint: from opening the comic (document, record, window) to
//   the first page painted on the canvas, with an empty page-data cache;
// - DecodeFirstPage: decoding that first page alone, whole, for comparison;
// - PageTurnWithLoaderBusy: from "next page", 0.2 s after the last turn, to
//   the next spread painted
//   while the document's page loader works through thumbnail jobs (and,
//   for comparison, with the loader idle).
// Run a release build; "Time" is wall-clock time. Launch-to-first-page of
// the whole program: `vellumine --time-first-page COMIC`.
#include <benchmark/benchmark.h>

#include "BenchPages.h"

#include "library/ComicAppDelegate.h"
#include "library/LibraryModel.h"
#include "platform/KeyValue.h"
#include "platform/ManagedObject.h"
#include "platform/OperationQueue.h"
#include "platform/URLCache.h"
#include "archives/ZipWriter.h"
#include "reader/views/ComicCanvasView.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/window/ComicWindowController.h"
#include "reader/logic/LibraryComicServices.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

using namespace vlm;

namespace {

using vlm::bench::comicPage;
using vlm::bench::jpeg;


// The private home, the library and the comic, made once before any timing.
struct Fixture {
    QTemporaryDir home;
    QString comic;
    QByteArray firstPage;
    std::unique_ptr<ComicAppDelegate> delegate;
    ComicDocumentController controller;

    Fixture() {
        for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(var, home.filePath(QString::fromLatin1(var)).toUtf8());
        // Four distinct pages repeated: the reader never sees two equal entries.
        QByteArray distinct[4];
        for (int i = 0; i < 4; ++i) distinct[i] = jpeg(comicPage(quint32(i + 1)));
        firstPage = distinct[0];
        comic = home.filePath("Hundred.cbz");
        ZipWriter writer(comic);
        writer.open();
        for (int i = 0; i < 100; ++i) writer.addStoredEntry(QString("page%1.jpg").arg(i + 1, 3, 10, QChar('0')), distinct[i % 4]);
        writer.close({});

        LibraryModel::registerModel();
        ComicAppDelegate::initialize();
        ComicAppDelegate::Hooks hooks;
        hooks.terminate = [] {};
        delegate = std::make_unique<ComicAppDelegate>(hooks);
        controller.setLibraryServices(
            std::make_shared<LibraryComicServices>([this] { return delegate->managedObjectContext(); }));
        controller.setWindowMaker(ComicWindowController::windowMaker());
    }
    ~Fixture() {
        controller.closeAllDocuments();
        ComicDocument::waitForClosedDocuments();
        QCoreApplication::processEvents();
        controller.setLibraryServices(nullptr);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Counts the canvas's paints of a page.
struct PaintWatch : QObject {
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (auto* canvas = qobject_cast<ComicCanvasView*>(watched); canvas && !canvas->displayedImage().isNull())
                ++paints;
        return false;
    }
};

void waitForPaint(PaintWatch& watch, int paintsBefore) {
    QElapsedTimer guard;
    guard.start();
    while (watch.paints == paintsBefore && guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void closeAll() {
    fixture().controller.closeAllDocuments();
    ComicDocument::waitForClosedDocuments();
    QCoreApplication::processEvents();
}

void BM_OpenToFirstPaint(benchmark::State& state) {
    Fixture& f = fixture();
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    for (auto _ : state) {
        state.PauseTiming();
        closeAll();
        URLCache::shared().removeAll();
        const int before = watch.paints;
        state.ResumeTiming();
        ComicDocument* document = f.controller.openDocumentWithContentsOfPath(f.comic, true);
        if (!document) {
            state.SkipWithError("the comic did not open");
            break;
        }
        waitForPaint(watch, before);
    }
    qApp->removeEventFilter(&watch);
    closeAll();
}
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_DecodeFirstPage(benchmark::State& state) {
    const QByteArray& bytes = fixture().firstPage;
    for (auto _ : state) benchmark::DoNotOptimize(QImage::fromData(bytes).constBits());
}
BENCHMARK(BM_DecodeFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageTurnWithLoaderBusy(benchmark::State& state) {
    Fixture& f = fixture();
    closeAll();
    ComicDocument* document = f.controller.openDocumentWithContentsOfPath(f.comic, true);
    auto* window = document ? dynamic_cast<ComicWindowController*>(document->windowController()) : nullptr;
    if (!window) {
        state.SkipWithError("the comic did not open");
        return;
    }
    window->docInfo()->setValueForKey("pageMode", int(state.range(0)));
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    waitForPaint(watch, 0);
    for (auto _ : state) {
        state.PauseTiming();
        if (!window->canSelectNext()) window->doGoToFirstPage();
        // Keep the loader busy: thumbnails of every page.
        if (state.range(1))
            for (ManagedObject* page : window->pageList()->arrangedObjects()) document->getThumbnailForPage(page);
        // A reader looks at a page for a while before turning it.
        QElapsedTimer reading;
        reading.start();
        while (reading.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int before = watch.paints;
        state.ResumeTiming();
        window->doGoToNextPage();
        waitForPaint(watch, before);
    }
    state.SetLabel(std::string(state.range(0) ? "two pages" : "one page") + (state.range(1) ? ", loader busy" : ""));
    qApp->removeEventFilter(&watch);
    closeAll();
}
BENCHMARK(BM_PageTurnWithLoaderBusy)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();  // the comic and the library before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
