// Library import at scale: a folder of CBZ comics, each of 10 stored
// 800x1200 JPEG pages of about 200 KB, imported into a new, empty library
// with cover thumbnails, on the main thread as the application runs it.
// Reports comics per second and the process's peak resident memory
// (getrusage), and the resident memory right after the import, so runs of
// different sizes show whether memory grows with the number of comics.
//
// The comics are generated once into a cache folder under the temporary
// folder (VLM_IMPORT_BENCH_DIR overrides it) and reused by later runs. The
// 500-comic folder holds real copies; the 2,000- and 20,000-comic folders
// (the latter run only with VLM_IMPORT_BENCH_LARGE=1) hold hard links to 400
// distinct files under distinct names, so each is a comic of its own to the library (ZIP comics
// are told apart by their path) while the disk holds 400. Setting the file's
// icon from the cover is off unless VLM_IMPORT_BENCH_ICONS=1.
//
// Run each size in a process of its own for a meaningful peak:
//   import_bench --benchmark_filter=Import/500
//   VLM_IMPORT_BENCH_LARGE=1 import_bench --benchmark_filter=Import/20000
#include <benchmark/benchmark.h>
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
#include <memory>

#include "archives/ZipWriter.h"
#include "library/ComicIndexer.h"
#include "library/DefaultSettings.h"
#include "library/LibraryModel.h"
#include "library/ScriptedProgressSession.h"
#include "library/SettingsKeys.h"
#include "platform/ManagedObjectContext.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/UserDefaults.h"

using namespace vlm;

namespace {

constexpr int kPages = 10;
constexpr int kDistinctPages = 12;
constexpr int kDistinctComics = 400;

QString cacheRoot() {
    const QString dir = qEnvironmentVariable("VLM_IMPORT_BENCH_DIR");
    return dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/vlm-import-bench") : dir;
}

// A page of about 200 KB: a gradient with coloured noise, as a scanned page
// compresses.
QByteArray makePage(int seed) {
    QImage image(800, 1200, QImage::Format_RGB32);
    QRandomGenerator random(quint32(seed) + 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(56));
            line[x] = qRgb((x / 4 + seed * 20 + noise) & 0xFF, (y / 5 + noise) & 0xFF, ((x + y) / 8 + seed * 7) & 0xFF);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 70);
    return bytes;
}

const QList<QByteArray>& pages() {
    static const QList<QByteArray> list = [] {
        QList<QByteArray> l;
        for (int i = 0; i < kDistinctPages; ++i) l << makePage(i);
        return l;
    }();
    return list;
}

bool writeComic(const QString& path, int n) {
    ZipWriter zip(path);
    if (!zip.open()) return false;
    for (int p = 0; p < kPages; ++p)
        if (!zip.addStoredEntry(QStringLiteral("page %1.jpg").arg(p + 1, 2, 10, QLatin1Char('0')),
                                pages()[(n + p) % kDistinctPages]))
            return false;
    // A comment of varying length gives each distinct file a size of its own.
    return zip.close(QByteArray(n % 97, 'c'));
}

// The folder of `count` comics, made once; empty when it cannot be made.
QString comicsFolder(int count) {
    const QString folder = cacheRoot() + QStringLiteral("/comics-%1").arg(count);
    const QString done = folder + QStringLiteral("/.complete");
    if (QFile::exists(done)) return folder;
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) return {};
    std::fprintf(stderr, "generating %d comics in %s\n", count, qPrintable(folder));
    const bool linked = count > 1000;
    const QString originals = cacheRoot() + QStringLiteral("/originals");
    if (linked) {
        QDir().mkpath(originals);
        for (int i = 0; i < kDistinctComics; ++i) {
            const QString path = originals + QStringLiteral("/%1.cbz").arg(i);
            if (!QFile::exists(path) && !writeComic(path, i)) return {};
        }
    }
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/Comic %1.cbz").arg(i + 1, 5, 10, QLatin1Char('0'));
        const bool ok = linked ? ::link(QFile::encodeName(originals + QStringLiteral("/%1.cbz").arg(i % kDistinctComics)).constData(),
                                        QFile::encodeName(path).constData()) == 0
                               : writeComic(path, i);
        if (!ok) return {};
    }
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

void BM_Import(benchmark::State& state) {
    const int count = int(state.range(0));
    if (count > 5000 && qEnvironmentVariableIntValue("VLM_IMPORT_BENCH_LARGE") != 1) {
        state.SkipWithError("set VLM_IMPORT_BENCH_LARGE=1 to run the 20,000-comic import");
        return;
    }
    const QString folder = comicsFolder(count);
    if (folder.isEmpty()) {
        state.SkipWithError("the comics could not be generated");
        return;
    }
    const long before = residentKB();
    ComicImportResult result;
    for (auto _ : state) {
        state.PauseTiming();
        // A new library (and cover folder) for every run.
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
        auto coordinator = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
        if (!coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(),
                                             home.filePath(QStringLiteral("Vellumine.sqlstore")))) {
            state.SkipWithError("the store could not be made");
            return;
        }
        auto context = std::make_unique<ManagedObjectContext>(coordinator);
        ComicIndexer& indexer = ComicIndexer::sharedInstance();
        indexer.setManagedObjectContext(context.get());
        indexer.setProgressSessionFactory([] { return std::make_unique<ScriptedProgressSession>(); });
        state.ResumeTiming();

        result = indexer.indexComicArchivesAtPaths({folder});

        state.PauseTiming();
        state.counters["rss_after_import_MB"] = double(residentKB()) / 1024.0;
        indexer.setManagedObjectContext(nullptr);
        context.reset();
        coordinator.reset();
        state.ResumeTiming();
    }
    if (result.imported != count) {
        state.SkipWithError("not every comic was imported");
        return;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.counters["comics_per_s"] = benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = double(peakKB()) / 1024.0;
    state.counters["rss_before_MB"] = double(before) / 1024.0;
}
BENCHMARK(BM_Import)->Name("Import")->Arg(500)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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
                                              qEnvironmentVariableIntValue("VLM_IMPORT_BENCH_ICONS") == 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
