// Reading a 200-page CBZ: listing plus extracting every page through the
// archive layer, against "unzip -p" of the same entries, against a plain read
// of the file. Run: build/.../bench/zip_bench
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <minizip/zip.h>

#include "archives/ZEPHArchiveManager.h"

namespace {

constexpr int kPages = 200;
// 150 KiB, so one pass over all 200 pages covers 30,720,000 bytes.
constexpr int kPageBytes = 150 * 1024;

// Four fixed bytes, then pseudo-random filler computed from the seed, so pages differ but every
// run writes the same data. The mask keeps six of eight bits, values 0 to 63, which lets deflate
// shrink a page to roughly three quarters. The unsigned arithmetic is meant to wrap.
QByteArray page(int seed) {
    QByteArray out("\xFF\xD8\xFF\xE0", 4);
    quint32 x = quint32(seed) * 2654435761u + 1;
    while (out.size() < kPageBytes) {
        x = x * 1103515245u + 12345u;
        out.append(char((x >> 16) & 0x3F));
    }
    return out;
}

// Both archives hold the same pages under the same names and differ only in compression. dir must
// stay declared before the two paths built from it, and names must be filled before write()
// indexes it.
struct Fixture {
    QTemporaryDir dir;
    QString stored = dir.filePath("stored.cbz");
    QString deflated = dir.filePath("deflated.cbz");
    QStringList names;

    Fixture() {
        for (int i = 0; i < kPages; ++i) names << QStringLiteral("Comic/%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0'));
        write(stored, 0);
        write(deflated, Z_DEFLATED);
    }
    void write(const QString& path, int method) const {
        zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
        for (int i = 0; i < kPages; ++i) {
            const QByteArray data = page(i);
            zip_fileinfo info{};
            zipOpenNewFileInZip64(zf, names[i].toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                  method ? Z_DEFAULT_COMPRESSION : 0, 0);
            zipWriteInFileInZip(zf, data.constData(), unsigned(data.size()));
            zipCloseFileInZip(zf);
        }
        zipClose(zf, nullptr);
    }
    const QString& path(int which) const { return which ? deflated : stored; }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Counts uncompressed page bytes for all three benchmarks and both archives. The product needs 64
// bits: 70 passes already exceed 2,147,483,647.
void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * kPages * kPageBytes);
}

// Reopens and lists the archive on each pass, so that cost is part of the result.
void BM_ListAndExtract(benchmark::State& state) {
    const QString path = fixture().path(int(state.range(0)));
    for (auto _ : state) {
        auto archive = vlm::ZEPHArchiveManager::defaultManager().archiveFromPath(path);
        const auto files = archive->archivedFiles();
        qint64 total = 0;
        for (const auto& f : *files) total += archive->extractArchivedFile(f)->size();
        benchmark::DoNotOptimize(total);
    }
    setBytes(state);
}

void BM_UnzipEachEntry(benchmark::State& state) {
    const Fixture& f = fixture();
    const QString path = f.path(int(state.range(0)));
    for (auto _ : state) {
        qint64 total = 0;
        for (const QString& name : f.names) {
            QProcess unzip;
            unzip.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-p"), path, name});
            // One process runs per entry, 200 a pass, so launching weighs on the result. -1 waits
            // without a time limit, where the default gives up after 30 seconds.
            unzip.waitForFinished(-1);
            total += unzip.readAllStandardOutput().size();
        }
        benchmark::DoNotOptimize(total);
    }
    setBytes(state);
}

// The baseline for the other two: the same file read whole, with no parsing or inflating.
void BM_PlainRead(benchmark::State& state) {
    const QString path = fixture().path(int(state.range(0)));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(file.readAll().size());
    }
    setBytes(state);
}

}  // namespace

// Argument 0: stored entries; 1: deflated entries.
BENCHMARK(BM_ListAndExtract)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnzipEachEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
