// The generated library the library benchmarks share: written once (by
// LibraryGenerator, with its default size: 100,000 comics, 2 million pages)
// into the temporary folder and reused by later runs; VLM_BENCH_LIBRARY
// names another file to use or write. Opening gives a coordinator and a main
// context on it, as the application has them, and the comics fetched the way
// the library list fetches them.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <vector>

#include "library/LibraryGenerator.h"
#include "library/LibraryModel.h"
#include "platform/ManagedObjectContext.h"

namespace vlm::bench {

// Bump when the generator's content changes, so that older files are not reused.
inline constexpr int kGeneratedLibraryVersion = 1;

inline const QString& generatedLibraryPath() {
    static const QString path = [] {
        const QByteArray named = qgetenv("VLM_BENCH_LIBRARY");
        const LibraryGenerator::Options options;
        const QString p = !named.isEmpty() ? QString::fromUtf8(named)
                                           : QDir::temp().filePath(QStringLiteral("vlm_bench_library_%1c_%2p_v%3.sqlstore")
                                                                       .arg(options.comics)
                                                                       .arg(options.pagesPerComic)
                                                                       .arg(kGeneratedLibraryVersion));
        if (!QFileInfo::exists(p)) {
            std::fprintf(stderr, "generating the benchmark library in %s ...\n", qPrintable(p));
            Error error;
            if (!LibraryGenerator::write(p, options, &error)) {
                std::fprintf(stderr, "cannot write the benchmark library: %s\n", qPrintable(error.describe()));
                std::exit(1);
            }
        }
        return p;
    }();
    return path;
}

struct OpenLibrary {
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    std::unique_ptr<ManagedObjectContext> context;
    std::vector<ManagedObject*> comics;  // every comic, as the library list fetches them
    QVariantList values;                 // the same as values
};

// A new coordinator and context on the library, nothing fetched yet.
inline std::unique_ptr<OpenLibrary> openGeneratedStore() {
    auto library = std::make_unique<OpenLibrary>();
    library->coordinator = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
    Error error;
    if (!library->coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(),
                                                  generatedLibraryPath(), &error)) {
        std::fprintf(stderr, "cannot open the benchmark library: %s\n", qPrintable(error.describe()));
        std::exit(1);
    }
    library->context = std::make_unique<ManagedObjectContext>(library->coordinator);
    return library;
}

// The same with every comic fetched.
inline std::unique_ptr<OpenLibrary> openGeneratedLibrary() {
    auto library = openGeneratedStore();
    Error error;
    auto comics = library->context->executeFetchRequest(FetchRequest(QStringLiteral("ComicBook")), &error);
    if (!comics) {
        std::fprintf(stderr, "cannot fetch the comics: %s\n", qPrintable(error.describe()));
        std::exit(1);
    }
    library->comics = std::move(*comics);
    library->values = ManagedObjectContext::values(library->comics);
    return library;
}

// Resident memory now and at its peak, in megabytes.
inline double residentMegabytes(const char* field = "VmRSS:") {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}
inline double peakResidentMegabytes() { return residentMegabytes("VmHWM:"); }

// Gives freed memory back to the system, so that the next resident figure
// counts what is alive.
inline void releaseFreedMemory() { malloc_trim(0); }

}  // namespace vlm::bench
