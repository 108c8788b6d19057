// The comics table over a library of 100,000 comics (4 pages each, 500
// series, a reading list of 5,000), 1280 x 800 on the offscreen platform,
// every column shown.
//
// - ListSwitch: from the library list to the reading list and back; the
//   time the model and the table add to the chain's own pass (the same
//   switch on a chain without them), the table painted once after.
// - ScrollPaint: the scroll bar dragged from the top to the bottom in 120
//   frames, each painted at once: the longest paint of the viewport.
// - HeaderClick: a click on each column's header with 10,000 scattered
//   comics selected, until the table is painted again with the selection:
//   the slowest column, and the pages column.
// - RateSelection: a rating set on 50,000 selected comics, and that it is
//   one undo step.
//
// The library is generated once into VLM_COMICSTABLE_BENCH_DIR (default: the
// temporary folder's "vlm_comicstable_bench") and reused. Aims: list switch
// <= 20 ms added; paint <= 16 ms; header click <= 150 ms; rating <= 200 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <cstdio>

#include "BenchTable.h"
#include "library/LibraryModel.h"
#include "library/ManualGroup.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/ComicTableColumns.h"
#include "librarywindow/logic/ComicsTableModel.h"
#include "librarywindow/logic/StatusColumnLayout.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "platform/ManagedObjectContext.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/UndoManager.h"

using namespace vlm;
using namespace vlm::bench;

namespace {

constexpr int kComics = 100000;
constexpr int kPages = 4;
constexpr int kSeries = 500;
constexpr int kListMembers = 5000;
constexpr int kBatch = 5000;
const QSize kView(1280, 800);

QString benchFolder() {
    const QByteArray dir = qgetenv("VLM_COMICSTABLE_BENCH_DIR");
    return dir.isEmpty() ? QDir::temp().filePath(QStringLiteral("vlm_comicstable_bench")) : QString::fromUtf8(dir);
}

QString storePath() { return QDir(benchFolder()).filePath(QStringLiteral("Vellumine.sqlstore")); }

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "comicstable_bench: %s\n", what);
    std::exit(1);
}

void generate() {
    QDir(benchFolder()).removeRecursively();
    if (!QDir().mkpath(benchFolder())) die("cannot make the bench folder");
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
    if (!coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), storePath()))
        die("cannot make the store");
    ManagedObjectContext c(coordinator);
    for (int k = 0; k < kSeries; ++k)
        c.insertNewObject("Series")->setValueForKey("name", QStringLiteral("Series %1").arg(k));
    if (!c.save()) die("cannot save");
    std::vector<ManagedObject*> series;
    const auto fetchSeries = [&] {
        auto found = c.executeFetchRequest(FetchRequest(QStringLiteral("Series")));
        if (!found || found->size() != size_t(kSeries)) die("cannot fetch the series");
        series = std::move(*found);
    };
    fetchSeries();
    const QDateTime added(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < kComics; ++i) {
        ManagedObject* comic = c.insertNewObject("ComicBook");
        comic->setValueForKey("title", QStringLiteral("Adventures %1").arg((i * 7919) % kComics));
        comic->setValueForKey("volume", i % 7);
        comic->setValueForKey("issueLabel", QString::number(i % 97 + 1));
        comic->setValueForKey("rating", i % 6);
        comic->setValueForKey("dateAdded", added.addSecs(qint64(i) * 600));
        comic->setValueForKey("readingCount", i % 4);
        comic->setValueForKey("series", series[size_t(i % kSeries)]->selfValue());
        comic->setValueForKey("docInfo", c.insertNewObject("ComicDocInfo")->selfValue());
        for (int p = 0; p < kPages; ++p) {
            ManagedObject* page = c.insertNewObject("ComicPage");
            page->setValueForKey("name", QStringLiteral("p%1.jpg").arg(p));
            comic->addObject("pages", page);
        }
        if ((i + 1) % kBatch == 0) {
            if (!c.save()) die("cannot save");
            c.reset();
            fetchSeries();
        }
    }
    if (!c.save()) die("cannot save");
    c.reset();
    auto comics = c.executeFetchRequest(FetchRequest(QStringLiteral("ComicBook")));
    if (!comics) die("cannot fetch");
    auto* list = c.insertNewObject<ManualGroup>("ManualGroup");
    list->setName(QStringLiteral("Five thousand"));
    list->setPriority(4000);
    list->setIsEditable(true);
    std::vector<ManagedObject*> members;
    for (int i = 0; i < kListMembers; ++i) members.push_back((*comics)[size_t(i) * (kComics / kListMembers)]);
    list->addComicBooks(members);
    if (!c.save()) die("cannot save");
    QFile done(QDir(benchFolder()).filePath(QStringLiteral("complete")));
    if (!done.open(QIODevice::WriteOnly)) die("cannot mark the library complete");
}

struct Library {
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    std::unique_ptr<ManagedObjectContext> context;
    ManualGroup* list = nullptr;
    Library() {
        coordinator = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
        if (!coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), storePath()))
            die("cannot open the store");
        context = std::make_unique<ManagedObjectContext>(coordinator);
        context->setUndoManager(std::make_shared<UndoManager>());
        auto lists = context->executeFetchRequest(FetchRequest(QStringLiteral("ManualGroup")));
        for (ManagedObject* l : lists ? *lists : std::vector<ManagedObject*>())
            if (l->valueForKey("name") == QStringLiteral("Five thousand")) list = dynamic_cast<ManualGroup*>(l);
        if (!list) die("the library is incomplete");
    }
};

// The chain, and with `withTable` the model and the table over it.
struct Shown : ShownComics {
    Shown(Library& lib, bool withTable) : ShownComics(*lib.context) {
        chain.applyPredicateFromGroup(nullptr);
        comics().arrangedObjects();
        if (withTable) showTable(kView);
    }
};

void BM_ListSwitch(benchmark::State& state) {
    Library lib;
    Shown bare(lib, false);
    Shown table(lib, true);
    for (auto _ : state) {
        double bareMs = 0, tableMs = 0, worst = 0;
        for (int round = 0; round < 3; ++round)
            for (Group* g : {static_cast<Group*>(lib.list), static_cast<Group*>(nullptr)}) {
                const double b = bare.apply(g);
                const double w = table.apply(g);
                bareMs += b;
                tableMs += w;
                worst = std::max(worst, w - b);
                bare.settle();
                table.settle();
            }
        state.counters["chain_ms"] = bareMs / 6;
        state.counters["with_table_ms"] = tableMs / 6;
        state.counters["added_ms_worst"] = worst;
    }
}
BENCHMARK(BM_ListSwitch)->Name("ListSwitch")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollPaint(benchmark::State& state) {
    Library lib;
    Shown s(lib, true);
    for (auto _ : state) {
        const ScrollPaint paint = scrollPaint(*s.view);
        state.counters["longest_paint_ms"] = paint.longest;
        state.counters["mean_paint_ms"] = paint.mean;
    }
}
BENCHMARK(BM_ScrollPaint)->Name("ScrollPaint")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HeaderClick(benchmark::State& state) {
    Library lib;
    Shown s(lib, true);
    IndexSet scattered;
    for (int row = 0; row < kComics; row += kComics / 10000) scattered.add(row);
    for (auto _ : state) {
        double slowest = 0, pages = 0;
        QString slowestColumn;
        for (const ComicTableColumn& c : comicTableColumns()) {
            if (c.sortKey.isEmpty()) continue;
            s.chain.oComicsController().setSelectionIndexes(scattered);
            s.settle();
            QElapsedTimer t;
            t.start();
            s.view->didClickTableColumn(s.model->columnOf(c.identifier));
            QCoreApplication::processEvents();
            s.chain.oComicsController().arrangedObjects();
            s.view->viewport()->repaint();
            const double clicked = ms(t);
            if (s.chain.oComicsController().selectionIndexes().count() != scattered.count()) die("the selection was lost");
            std::fprintf(stderr, "  header click %-12s %8.1f ms\n", qPrintable(c.identifier), clicked);
            if (c.identifier == QLatin1String("numPages")) pages = clicked;
            if (clicked > slowest) {
                slowest = clicked;
                slowestColumn = c.identifier;
            }
        }
        state.counters["slowest_ms"] = slowest;
        state.counters["pages_ms"] = pages;
        state.SetLabel(("slowest: " + slowestColumn).toStdString());
    }
}
BENCHMARK(BM_HeaderClick)->Name("HeaderClick")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RateSelection(benchmark::State& state) {
    Library lib;
    Shown s(lib, true);
    UndoManager& undo = *lib.context->undoManager();
    for (auto _ : state) {
        double worst = 0;
        for (int rating = 1; rating <= 3; ++rating) {
            undo.removeAllActions();
            QElapsedTimer t;
            t.start();
            s.view->setRatingOfRows(IndexSet::fromRange(0, 50000), rating);
            QCoreApplication::processEvents();
            s.view->viewport()->repaint();
            worst = std::max(worst, ms(t));
            if (!undo.canUndo()) die("no undo step");
            undo.undo();
            if (undo.canUndo()) die("more than one undo step");
            undo.redo();
        }
        state.counters["worst_ms"] = worst;
    }
}
BENCHMARK(BM_RateSelection)->Name("RateSelection")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(benchFolder()).filePath(QStringLiteral("data"))));
    QApplication app(argc, argv);
    LibraryModel::registerModel();
    if (!QFile::exists(QDir(benchFolder()).filePath(QStringLiteral("complete")))) {
        std::fprintf(stderr, "generating %d comics in %s ...\n", kComics, qPrintable(benchFolder()));
        generate();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
