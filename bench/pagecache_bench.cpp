// The page-data cache on the reading path: a 1.5 MB page fetched from memory
// and from the disk tier, inserted (memory and disk), and fetched by eight
// threads at once; plus archiving an image-properties dictionary and reading
// it back. Run a release build; "Time" is wall-clock time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include "platform/Archiver.h"
#include "platform/URLCache.h"

using namespace vlm;

namespace {

const QByteArray& page() {
    static const QByteArray bytes = [] {
        QByteArray b(1536 * 1024, Qt::Uninitialized);
        // Varied bytes without a random generator: each is bits 13 to 20 of a 64-bit product, so
        // index 1 gives 187 and index 2 gives 119. The loop writes the whole array, which is why
        // it can start uninitialized.
        for (qsizetype i = 0; i < b.size(); ++i) b[i] = char((i * 2654435761u) >> 13);
        return b;
    }();
    return bytes;
}

// The first arg() fills both %1 markers and the second fills %2: key(3) is "/comics/Series
// 3.cbz.page3.jpg.1572864".
QString key(int i) { return QStringLiteral("/comics/Series %1.cbz.page%1.jpg.%2").arg(i).arg(page().size()); }

void BM_FetchFromMemory(benchmark::State& state) {
    QTemporaryDir dir;
    // Sixteen pages take 24 MiB, so they fit the 64 MiB memory tier together; the disk tier gets
    // no room.
    URLCache cache(dir.path(), 64 << 20, 0);
    for (int i = 0; i < 16; ++i) cache.insert(key(i), page());
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(cache.fetch(key(i++ % 16)));
    state.SetBytesProcessed(state.iterations() * page().size());
}
BENCHMARK(BM_FetchFromMemory);

void BM_FetchFromDisk(benchmark::State& state) {
    QTemporaryDir dir;
    // With no room in memory, fetches have to go to the disk tier, whose 256 MiB exceed the 24 MiB
    // stored.
    URLCache cache(dir.path(), 0, 256 << 20);
    for (int i = 0; i < 16; ++i) cache.insert(key(i), page());
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(cache.fetch(key(i++ % 16)));
    state.SetBytesProcessed(state.iterations() * page().size());
}
BENCHMARK(BM_FetchFromDisk)->Unit(benchmark::kMicrosecond);

void BM_Insert(benchmark::State& state) {
    QTemporaryDir dir;
    URLCache cache(dir.path(), 16 << 20, 64 << 20);  // evicts as it goes
    int i = 0;
    // The key is new on each pass, so no insert replaces an earlier page. Memory has room for at
    // most 10 pages and disk for 42.
    for (auto _ : state) cache.insert(key(i++), page());
    state.SetBytesProcessed(state.iterations() * page().size());
}
BENCHMARK(BM_Insert)->Unit(benchmark::kMicrosecond);

URLCache* sharedCache = nullptr;
QTemporaryDir* sharedDir = nullptr;

// Thread 0 alone makes and deletes the shared cache. This relies on the benchmark loop holding all
// threads at its start and again at its end: no fetch begins before the cache is filled, and none
// is running when it is deleted.
void BM_ConcurrentFetch(benchmark::State& state) {
    if (state.thread_index() == 0) {
        sharedDir = new QTemporaryDir;
        // The 64 pages come to 96 MiB; 32 MiB of memory can hold 21 of them, so the fetches mix
        // both tiers.
        sharedCache = new URLCache(sharedDir->path(), 32 << 20, 256 << 20);
        for (int i = 0; i < 64; ++i) sharedCache->insert(key(i), page());  // half in memory, all on disk
    }
    // Threads start 7 keys apart (0, 7, up to 49), so they don't all ask for the same page at
    // once.
    int i = int(state.thread_index()) * 7;
    for (auto _ : state) benchmark::DoNotOptimize(sharedCache->fetch(key(i++ % 64)));
    state.SetBytesProcessed(state.iterations() * page().size());
    if (state.thread_index() == 0) {
        delete sharedCache;
        delete sharedDir;
    }
}
BENCHMARK(BM_ConcurrentFetch)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ArchiveImageProperties(benchmark::State& state) {
    // Integers, doubles, strings and nested dictionaries together, so the round trip covers each
    // of these value kinds.
    const QVariantMap props{{"PixelWidth", 2000}, {"PixelHeight", 3000}, {"ColorModel", "RGB"},
                            {"DPIWidth", 300.0},  {"DPIHeight", 300.0},  {"Depth", 8},
                            {"{Exif}", QVariantMap{{"DateTimeOriginal", "2011:03:17 14:30:00"}, {"PixelXDimension", 2000}}},
                            {"{TIFF}", QVariantMap{{"Make", "Scanner"}, {"Orientation", 1}}}};
    for (auto _ : state) {
        const QByteArray data = *Archiver::archivedData(props);
        benchmark::DoNotOptimize(Archiver::unarchiveObject(data));
    }
}
BENCHMARK(BM_ArchiveImageProperties);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
