// Library import at scale: a folder of CBZ comics imported into a new,
// empty library with cover thumbnails and file icons, as the application
// runs it (the importing thread and the import's worker threads). Reports
// comics per second, the process's peak resident memory (getrusage), and
// right after the import the resident memory, the heap in use and the
// page-data cache's share of it, so runs of different sizes show whether
// memory grows with the number of comics.
//
// The comics: each of 10 stored 800x1200 JPEG pages of about 200 KB (2 MB a
// comic). Every comic is a file of its own with a size of its own, as in a
// real collection (its first page carries JPEG comments of a length of its
// own), so the duplicate test finds no candidates in a new library. The
// light kind spares the disk for large runs: a smoother first page of about
// 60 KB and nine small (80x120) pages after it, 80 KB a comic; an import
// reads a comic's listing and first page only. Comics are generated once
// into a cache folder under the temporary folder (VLM_IMPORT_BENCH_DIR
// overrides it) and reused by later runs.
//
// Import/N imports N comics into a new library, ImportLight/N N light ones.
// Reimport/N imports comics that carry a metadata record (as this program
// leaves them) a second time into the same library, where every comic is a
// duplicate whose record is in step, and times only that second import.
// Environment: VLM_IMPORT_BENCH_ICONS=0 leaves the file icons off;
// VLM_IMPORT_BENCH_WORKERS=n sets the worker threads (default: the import's
// own choice); VLM_IMPORT_BENCH_LARGE=1 allows the 20,000 comics.
//
// Run each in a process of its own for a meaningful peak:
//   import_bench --benchmark_filter=Import/500
//   VLM_IMPORT_BENCH_WORKERS=1 import_bench --benchmark_filter=Import/500
//   import_bench --benchmark_filter=Reimport/500
//   import_bench --benchmark_filter=ImportLight/500
//   VLM_IMPORT_BENCH_LARGE=1 import_bench --benchmark_filter=ImportLight/20000
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <algorithm>
#include <memory>

#include "archives/ZipWriter.h"
#include "library/ComicIndexer.h"
#include "library/DefaultSettings.h"
#include "library/LibraryModel.h"
#include "library/ScriptedProgressSession.h"
#include "library/ScriptedPrompter.h"
#include "library/SettingsKeys.h"
#include "platform/ManagedObjectContext.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/URLCache.h"
#include "platform/UserDefaults.h"

using namespace vlm;

namespace {

constexpr int kPages = 10;
constexpr int kDistinctPages = 12;

enum class Corpus { Standard, Tagged, Light };

QString cacheRoot() {
    const QString dir = qEnvironmentVariable("VLM_IMPORT_BENCH_DIR");
    return dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/vlm-import-bench") : dir;
}

// A page: a gradient with coloured noise, as a scanned page compresses
// (about 200 KB at 800x1200 with noise 34, 60 KB with noise 6).
QByteArray makePage(int seed, int width, int height, int noise) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(quint32(seed) + 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(noise));
            line[x] = qRgb((x / 4 + seed * 20 + n) & 0xFF, (y / 5 + n) & 0xFF, ((x + y) / 8 + seed * 7) & 0xFF);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 70);
    return bytes;
}

enum class PageKind { Full, Light, Small };

const QList<QByteArray>& pages(PageKind kind) {
    const auto make = [](int width, int height, int noise) {
        QList<QByteArray> l;
        for (int i = 0; i < kDistinctPages; ++i) l << makePage(i, width, height, noise);
        return l;
    };
    static const QList<QByteArray> full = make(800, 1200, 34);
    static const QList<QByteArray> light = make(800, 1200, 6);
    static const QList<QByteArray> small = make(80, 120, 34);
    return kind == PageKind::Full ? full : kind == PageKind::Light ? light : small;
}

// The page with comment segments of `length` bytes in all after its start
// marker (a segment holds at most 65,533).
QByteArray withComment(const QByteArray& jpeg, int length) {
    QByteArray segments;
    while (length > 0) {
        const int part = std::min(length, 65533);
        const int size = part + 2;  // the length field counts itself
        segments.append("\xFF\xFE", 2).append(char(size >> 8)).append(char(size & 0xFF)).append(QByteArray(part, 'v'));
        length -= part;
    }
    return jpeg.left(2) + segments + jpeg.mid(2);
}

// The pages of comic n, the first with comments that make the comic's
// uncompressed size (and so its file size) one more than comic n - 1's.
QList<QByteArray> comicPages(int n, Corpus corpus) {
    const auto pageOf = [&](int comic, int p) -> const QByteArray& {
        const PageKind kind = corpus != Corpus::Light ? PageKind::Full : p == 0 ? PageKind::Light : PageKind::Small;
        return pages(kind)[(comic + p) % kDistinctPages];
    };
    const auto sumOf = [&](int comic) {
        qint64 sum = 0;
        for (int p = 0; p < kPages; ++p) sum += pageOf(comic, p).size();
        return sum;
    };
    qint64 largest = 0;
    for (int r = 0; r < kDistinctPages; ++r) largest = std::max(largest, sumOf(r));
    // The comments and their 4-byte segment headers fill up to the target.
    qint64 comment = largest + 9 + n - sumOf(n) - 4;
    for (qint64 segments = 1; comment > 65533 * segments; ++segments) comment -= 4;
    QList<QByteArray> list;
    for (int p = 0; p < kPages; ++p) list << (p == 0 ? withComment(pageOf(n, 0), int(comment)) : pageOf(n, p));
    return list;
}

// Comics as this program leaves them after a sync: the metadata record in
// the ZIP comment, stamped with a fixed time.
QByteArray recordOf(int n) {
    return QStringLiteral(R"({"appID":"Vellumine/5.0","lastModified":"2020-01-02 03:04:05 +0000",)"
                          R"("ComicBookInfo/1.0":{"title":"Comic %1"}})")
        .arg(n + 1)
        .toUtf8();
}

bool writeComic(const QString& path, int n, Corpus corpus) {
    ZipWriter zip(path);
    if (!zip.open()) return false;
    const QList<QByteArray> list = comicPages(n, corpus);
    for (int p = 0; p < kPages; ++p)
        if (!zip.addStoredEntry(QStringLiteral("page %1.jpg").arg(p + 1, 2, 10, QLatin1Char('0')), list[p]))
            return false;
    return zip.close(corpus == Corpus::Tagged ? recordOf(n) : QByteArray());
}

// The folder of `count` comics, made once; empty when it cannot be made.
QString comicsFolder(int count, Corpus corpus) {
    const char* suffix = corpus == Corpus::Tagged ? "-tagged" : corpus == Corpus::Light ? "-light" : "";
    const QString folder = cacheRoot() + QStringLiteral("/comics-v3-%1%2").arg(count).arg(QLatin1String(suffix));
    const QString done = folder + QStringLiteral("/.complete");
    if (QFile::exists(done)) return folder;
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) return {};
    std::fprintf(stderr, "generating %d comics in %s\n", count, qPrintable(folder));
    for (int i = 0; i < count; ++i)
        if (!writeComic(folder + QStringLiteral("/Comic %1.cbz").arg(i + 1, 5, 10, QLatin1Char('0')), i, corpus))
            return {};
    QFile marker(done);
    if (!marker.open(QIODevice::WriteOnly)) return {};
    return folder;
}

long residentKB() {
    long pagesResident = 0, size = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &pagesResident) != 2) pagesResident = 0;
        std::fclose(f);
    }
    return pagesResident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakKB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A new library (and cover folder) in a temporary home.
struct Library {
    QTemporaryDir home;
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    std::unique_ptr<ManagedObjectContext> context;

    bool open() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
        coordinator = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
        if (!coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(),
                                             home.filePath(QStringLiteral("Vellumine.sqlstore"))))
            return false;
        context = std::make_unique<ManagedObjectContext>(coordinator);
        ComicIndexer& indexer = ComicIndexer::sharedInstance();
        indexer.setManagedObjectContext(context.get());
        indexer.setProgressSessionFactory([] { return std::make_unique<ScriptedProgressSession>(); });
        indexer.setWorkerThreads(qEnvironmentVariableIntValue("VLM_IMPORT_BENCH_WORKERS"));
        return true;
    }
    ~Library() {
        ComicIndexer::sharedInstance().setManagedObjectContext(nullptr);
        context.reset();
        coordinator.reset();
    }
};

void runImport(benchmark::State& state, Corpus corpus) {
    const bool again = corpus == Corpus::Tagged;
    const int count = int(state.range(0));
    if (count > 5000 && qEnvironmentVariableIntValue("VLM_IMPORT_BENCH_LARGE") != 1) {
        state.SkipWithError("set VLM_IMPORT_BENCH_LARGE=1 to run the 20,000-comic import");
        return;
    }
    // A second import of comics without a record writes one into each file
    // (the sync): that is timed by hand. Here the files have theirs already.
    const QString folder = comicsFolder(count, corpus);
    if (folder.isEmpty()) {
        state.SkipWithError("the comics could not be generated");
        return;
    }
    const long before = residentKB();
    ComicImportResult result;
    for (auto _ : state) {
        state.PauseTiming();
        auto library = std::make_unique<Library>();
        if (!library->open()) {
            state.SkipWithError("the store could not be made");
            return;
        }
        if (again && ComicIndexer::sharedInstance().indexComicArchivesAtPaths({folder}).imported != count) {
            state.SkipWithError("not every comic was imported the first time");
            return;
        }
        state.ResumeTiming();

        result = ComicIndexer::sharedInstance().indexComicArchivesAtPaths({folder});

        state.PauseTiming();
        state.counters["rss_after_import_MB"] = double(residentKB()) / 1024.0;
        {
            const struct mallinfo2 m = mallinfo2();
            state.counters["heap_used_MB"] = double(m.uordblks + m.hblkhd) / 1048576.0;
            state.counters["heap_free_MB"] = double(m.fordblks) / 1048576.0;
            state.counters["page_cache_MB"] = double(URLCache::shared().currentMemoryUsage()) / 1048576.0;
        }
        library.reset();
        state.ResumeTiming();
    }
    if (!result.error.isNull()) {
        state.SkipWithError(("the import failed: " + result.error.message).toStdString().c_str());
        return;
    }
    if ((again ? result.duplicates : result.imported) != count) {
        state.SkipWithError(again ? "not every comic was found again" : "not every comic was imported");
        return;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.counters["comics_per_s"] = benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = double(peakKB()) / 1024.0;
    state.counters["rss_before_MB"] = double(before) / 1024.0;
    state.counters["workers"] = ComicIndexer::sharedInstance().workerThreads();
}

void BM_Import(benchmark::State& state) { runImport(state, Corpus::Standard); }
void BM_ImportLight(benchmark::State& state) { runImport(state, Corpus::Light); }
void BM_Reimport(benchmark::State& state) { runImport(state, Corpus::Tagged); }
BENCHMARK(BM_Import)->Name("Import")->Arg(500)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ImportLight)->Name("ImportLight")->Arg(500)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Reimport)->Name("Reimport")->Arg(500)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Settings of a private home, so the run touches no one's own.
    QTemporaryDir settingsHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsHome.filePath(QStringLiteral("config"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LibraryModel::registerModel();
    registerDefaultSettings(UserDefaultsController::shared());
    UserDefaultsController::shared().setValue(QLatin1String(settings::setCoverAsCustomIcon),
                                              qEnvironmentVariable("VLM_IMPORT_BENCH_ICONS") != QLatin1String("0"));
    // Errors are reported by the benchmark, never shown in a dialog.
    ScriptedPrompter prompter;
    ScopedPrompter scopedPrompter(&prompter);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
