// The version 4 to version 5 store upgrade at library size: 20,000 comics
// with 10 pages each, their credits, tags, reading states, covers and list
// memberships. Reports comics per second and the process's peak resident
// memory (getrusage maxrss) after the upgrade.
//
// The version 4 store is written once into the temporary folder
// (VLM_UPGRADE_BENCH_FILE overrides the path) and reused by later runs; each
// iteration upgrades a fresh copy of it, the copy not timed.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "library/LegacyStoreWriter.h"
#include "library/VLMMigrationHelper.h"

using namespace vlm;

namespace {

constexpr int kComics = 20000;
constexpr int kPagesPerComic = 10;

QString sourceStore() {
    static const QString path = [] {
        const QByteArray override = qgetenv("VLM_UPGRADE_BENCH_FILE");
        QString p = override.isEmpty()
                        ? QDir::temp().filePath(QStringLiteral("vlm-upgrade-bench-%1x%2.sqlstore").arg(kComics).arg(kPagesPerComic))
                        : QString::fromLocal8Bit(override);
        if (!QFileInfo::exists(p)) {
            std::fprintf(stderr, "writing the version 4 store %s ...\n", qPrintable(p));
            LegacyStoreWriter::Options options;
            options.comics = kComics;
            options.pagesPerComic = kPagesPerComic;
            Error error;
            if (!LegacyStoreWriter::write(LegacyStoreWriter::Kind::Version4, p, options, &error)) {
                std::fprintf(stderr, "cannot write the store: %s\n", qPrintable(error.describe()));
                return QString();
            }
        }
        return p;
    }();
    return path;
}

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_UpgradeVersion4Store(benchmark::State& state) {
    const QString source = sourceStore();
    if (source.isEmpty()) {
        state.SkipWithError("no version 4 store");
        return;
    }
    QTemporaryDir work;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString store = work.filePath(QStringLiteral("run%1/Vellumine.sqlstore").arg(++run));
        QDir().mkpath(QFileInfo(store).path());
        QFile::copy(source, store);
        state.ResumeTiming();
        Error error;
        if (!VLMMigrationHelper::migrateV4toV5Store(store, &error)) {
            state.SkipWithError(qPrintable(error.describe()));
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kComics);
    state.counters["comics_per_second"] =
        benchmark::Counter(double(state.iterations() * kComics), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = double(peakResidentKiB()) / 1024.0;
}
BENCHMARK(BM_UpgradeVersion4Store)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
