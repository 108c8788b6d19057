// The cover grid over a library of 100,000 comics whose covers are real
// JPEG thumbnails (as the program makes them, 512 pixels on the longer
// side) in the library's blob files, in a 1280 x 800 grid at the cover
// height 128 on the offscreen platform, with the worker queue at its
// default width.
//
// - FastScroll: the scroll bar dragged from the top to the bottom in two
//   seconds (120 frames 16.7 ms apart, each painted at once). Reports the
//   cells that asked for covers (all of them painted), the jobs queued and
//   run against that plus one screen, the longest paint of the viewport,
//   the time from the stop until every cover of the last screen is drawn,
//   and the resident memory after the scroll against that at open.
// - PageThroughEverything: every screen from the top to the bottom, each
//   waited for until its covers are drawn, so every comic's cover is
//   loaded once: the resident memory then, against that at open.
//
// The library is generated once into VLM_COVERGRID_BENCH_DIR (default: the
// temporary folder's "vlm_covergrid_bench") and reused. The cover files are
// 32 distinct covers, hard-linked under every comic's blob name, so the
// library takes little disk; each job still opens, reads and decodes a
// real file. Aims: jobs <= cells painted + one screen; the stopped screen
// drawn <= 150 ms after the stop; the longest paint <= 16 ms; RSS after
// scrolling <= RSS at open + 100 MB.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QThread>
#include <cstdio>

#include "BenchPages.h"
#include "archives/TSRThumbnailMaker.h"
#include "library/BinaryBlob.h"
#include "library/LibraryModel.h"
#include "librarywindow/logic/CoverArtworkLoader.h"
#include "librarywindow/logic/CoverGridRoles.h"
#include "librarywindow/views/TSRMatrix.h"
#include "platform/ManagedObjectContext.h"
#include "platform/OperationQueue.h"
#include "platform/PersistentStoreCoordinator.h"

using namespace vlm;

namespace {

constexpr int kComics = 100000;
constexpr int kDistinctCovers = 32;
constexpr int kBatch = 5000;
constexpr int kFrames = 120;
constexpr double kFrameMs = 1000.0 / 60;
const QSize kView(1280, 800);

QString benchFolder() {
    const QByteArray dir = qgetenv("VLM_COVERGRID_BENCH_DIR");
    return dir.isEmpty() ? QDir::temp().filePath(QStringLiteral("vlm_covergrid_bench")) : QString::fromUtf8(dir);
}

QString storePath() { return QDir(benchFolder()).filePath(QStringLiteral("Vellumine.sqlstore")); }

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "covergrid_bench: %s\n", what);
    std::exit(1);
}

// 32 covers made by the thumbnail maker from comic-like pages, then
// 100,000 comics, each with a cover record whose file is a hard link to one.
void generate() {
    QDir(benchFolder()).removeRecursively();
    const QString sources = QDir(benchFolder()).filePath(QStringLiteral("covers"));
    if (!QDir().mkpath(sources)) die("cannot make the bench folder");
    QStringList coverFiles;
    for (int i = 0; i < kDistinctCovers; ++i) {
        const auto cover = TSRThumbnailMaker::thumbnailDataForImageData(bench::jpeg(bench::comicPage(quint32(i + 1))),
                                                                        nullptr, nullptr, 512, 51200);
        if (!cover) die("cannot make a cover");
        const QString path = QDir(sources).filePath(QStringLiteral("%1.jpg").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(*cover) != cover->size()) die("cannot write a cover");
        coverFiles << path;
    }
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
    if (!coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), storePath()))
        die("cannot make the store");
    ManagedObjectContext c(coordinator);
    for (int i = 0; i < kComics; ++i) {
        ManagedObject* comic = c.insertNewObject("ComicBook");
        comic->setValueForKey("title", QStringLiteral("Adventures %1").arg(i));
        auto* blob = c.insertNewObject<BinaryBlob>("BinaryBlob");
        comic->setValueForKey("coverThumbnail", blob->selfValue());
        const QString file = BinaryBlob::filePathForUuid(blob->currentUuid());
        if (!QDir().mkpath(QFileInfo(file).path()) ||
            ::link(QFile::encodeName(coverFiles[i % kDistinctCovers]).constData(), QFile::encodeName(file).constData()) != 0)
            die("cannot link a cover file");
        if ((i + 1) % kBatch == 0) {
            if (!c.save()) die("cannot save");
            c.reset();
        }
    }
    if (!c.save()) die("cannot save");
    QFile done(QDir(benchFolder()).filePath(QStringLiteral("complete")));
    if (!done.open(QIODevice::WriteOnly)) die("cannot mark the library complete");
}

double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

class ComicsModel : public QAbstractListModel {
public:
    explicit ComicsModel(std::vector<ManagedObject*> comics) : comics_(std::move(comics)) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(comics_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == ComicRecordRole ? objectValue(comics_[size_t(index.row())]) : QVariant();
    }

private:
    std::vector<ManagedObject*> comics_;
};

// The opened library and the grid over it, as the window would show it.
struct Grid {
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    std::unique_ptr<ManagedObjectContext> context;
    std::unique_ptr<ComicsModel> model;
    OperationQueue queue{QStringLiteral("worker")};
    std::unique_ptr<CoverArtworkLoader> loader;
    std::unique_ptr<TSRMatrix> view;
    double paintMs = 0;     // of the last paint, wall-clock
    double paintCpuMs = 0;  // ... and on the main thread's processor time

    Grid() {
        coordinator = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
        if (!coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), storePath()))
            die("cannot open the store");
        context = std::make_unique<ManagedObjectContext>(coordinator);
        auto comics = context->executeFetchRequest(FetchRequest(QStringLiteral("ComicBook")));
        if (!comics || comics->size() != size_t(kComics)) die("the library is incomplete");
        model = std::make_unique<ComicsModel>(std::move(*comics));
        loader = std::make_unique<CoverArtworkLoader>(queue);
        view = std::make_unique<TSRMatrix>();
        view->setFrameShape(QFrame::NoFrame);
        view->setModel(model.get());
        view->setCoverLoader(loader.get());
        view->resize(kView);
        view->show();
        QCoreApplication::processEvents();
    }

    void paint() {
        QElapsedTimer t;
        timespec cpu0{}, cpu1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        t.start();
        view->viewport()->repaint();
        paintMs = double(t.nsecsElapsed()) / 1e6;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
        paintCpuMs = double(cpu1.tv_sec - cpu0.tv_sec) * 1e3 + double(cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
    }
    int cellsPerScreen() const {
        const CoverGridShape& s = view->shape();
        return s.columns * (kView.height() / (s.cellSize.height() + 1) + 1);
    }
    // Whether every comic of the screen shows its cover.
    bool screenDrawn() const {
        const QRect visible = view->viewport()->rect().translated(0, view->verticalScrollBar()->value());
        const auto [first, last] = CoverGridLayout::indexRangeIn(view->shape(), visible);
        for (int row = first; row <= last; ++row) {
            const TSRArtworkImageCell* cell = loader->cellForComic(view->comicAt(row)->objectID());
            if (!cell || cell->loadingState() != TSRArtworkImageCell::LoadEnded || !cell->hasPicture()) return false;
        }
        return true;
    }
    // Milliseconds until the screen's covers are all drawn (a paint after the last arrives).
    double waitForScreen() {
        QElapsedTimer t;
        t.start();
        while (!screenDrawn()) {
            if (t.elapsed() > 20000) die("the covers of a screen never came");
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        paint();
        return double(t.nsecsElapsed()) / 1e6;
    }
};

void BM_FastScroll(benchmark::State& state) {
    for (auto _ : state) {
        Grid grid;
        const double openScreen = grid.waitForScreen();
        const double rssOpen = residentMegabytes();
        const CoverArtworkLoader::Counts before = grid.loader->counts();
        QScrollBar* bar = grid.view->verticalScrollBar();
        double longestPaint = 0, totalPaint = 0, longestPaintCpu = 0;
        int slowFrames = 0;
        QElapsedTimer clock;
        clock.start();
        for (int frame = 1; frame <= kFrames; ++frame) {
            bar->setValue(int(qint64(bar->maximum()) * frame / kFrames));
            grid.paint();
            longestPaint = std::max(longestPaint, grid.paintMs);
            longestPaintCpu = std::max(longestPaintCpu, grid.paintCpuMs);
            totalPaint += grid.paintMs;
            slowFrames += grid.paintMs > 16 ? 1 : 0;
            // The rest of the frame goes to the event loop: covers arrive, jobs start.
            while (double(clock.nsecsElapsed()) / 1e6 < frame * kFrameMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        const double stopped = grid.waitForScreen();
        const CoverArtworkLoader::Counts& after = grid.loader->counts();
        // The jobs still on their way finish before memory is read.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.counters["cells_painted"] = double(after.requests - before.requests);
        state.counters["screen_cells"] = grid.cellsPerScreen();
        state.counters["jobs_queued"] = double(after.jobsQueued - before.jobsQueued);
        state.counters["jobs_run"] = double(after.jobsRun - before.jobsRun);
        state.counters["longest_paint_ms"] = longestPaint;
        state.counters["mean_paint_ms"] = totalPaint / kFrames;
        state.counters["longest_paint_cpu_ms"] = longestPaintCpu;
        state.counters["paints_over_16ms"] = slowFrames;
        state.counters["open_screen_ms"] = openScreen;
        state.counters["stop_to_drawn_ms"] = stopped;
        state.counters["rss_open_MB"] = rssOpen;
        state.counters["rss_growth_MB"] = residentMegabytes() - rssOpen;
        state.counters["cache_MB"] = double(grid.loader->cachedBytes()) / (1 << 20);
    }
}
BENCHMARK(BM_FastScroll)->Name("FastScroll")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageThroughEverything(benchmark::State& state) {
    for (auto _ : state) {
        Grid grid;
        grid.waitForScreen();
        const double rssOpen = residentMegabytes();
        QScrollBar* bar = grid.view->verticalScrollBar();
        double longestScreen = 0, longestPaint = 0;
        int screens = 0;
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            grid.paint();
            longestPaint = std::max(longestPaint, grid.paintMs);
            longestScreen = std::max(longestScreen, grid.waitForScreen());
            ++screens;
        }
        state.counters["screens"] = screens;
        state.counters["jobs_run"] = double(grid.loader->counts().jobsRun);
        state.counters["cells_evicted"] = double(grid.loader->counts().cellsEvicted);
        state.counters["longest_screen_ms"] = longestScreen;
        state.counters["longest_paint_ms"] = longestPaint;
        state.counters["rss_open_MB"] = rssOpen;
        state.counters["rss_growth_MB"] = residentMegabytes() - rssOpen;
        state.counters["cache_MB"] = double(grid.loader->cachedBytes()) / (1 << 20);
    }
}
BENCHMARK(BM_PageThroughEverything)->Name("PageThroughEverything")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The library's support folder (and so its blob files) lives in the bench folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(benchFolder()).filePath(QStringLiteral("data"))));
    QApplication app(argc, argv);
    LibraryModel::registerModel();
    if (!QFile::exists(QDir(benchFolder()).filePath(QStringLiteral("complete")))) {
        std::fprintf(stderr, "generating %d comics with covers in %s ...\n", kComics, qPrintable(benchFolder()));
        generate();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
