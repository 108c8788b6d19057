// The part of an import that does not touch the library, on worker threads.
//
// Readings: a worker opens each comic of the import's list and reads what
// matching and record creation need (the page entries, sorted and filtered;
// sizes; the embedded record), in list order and at most a bounded number of
// comics beyond the one the importing thread asked for last. A reading only
// reads; the importing thread decides, in the order of the list, which comics
// are new.
//
// Covers: for a comic the importing thread made a record of, a worker makes
// the cover from the first page (ComicBookUtils::makeCover: the page-data
// cache entry, the cover file, the file's icon) and hands it back by ticket;
// covers go before readings. Nothing is written for a comic that was not
// handed to makeCover, so nothing of a comic past a stop is written.
//
// Used by one importing thread; the workers touch no record and no context.
// The destructor drops the readings not yet started and waits for every job.
#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "archives/ZEPHArchive.h"
#include "library/ComicBookUtils.h"

namespace vlm {

class Operation;
class OperationQueue;

// An item on disk as stat() sees it: telling whether it changed since.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
    static FileStamp of(const QString& path);
};

struct ComicReading {
    FileStamp stamp;          // taken before the file was read
    ZEPHArchivePtr archive;   // null: missing, or it does not open as a comic
    ZEPHArchivedFiles files;  // the page entries in reading order (empty also when the listing failed)
    ComicFileFacts facts;

    // Reads the comic at `path` on the calling thread.
    static ComicReading read(const QString& path);
};

class ComicImportJobs {
public:
    // Readings of `paths` by `threads` workers (at least one).
    ComicImportJobs(QStringList paths, int threads);
    ~ComicImportJobs();
    ComicImportJobs(const ComicImportJobs&) = delete;
    ComicImportJobs& operator=(const ComicImportJobs&) = delete;

    int threads() const { return threads_; }

    // The reading of paths[index], waiting for it; indexes are asked for in
    // increasing order, each once.
    ComicReading reading(qsizetype index);
    // Asks for no more readings: those not started are dropped.
    void stopReading();

    // Queues the cover of a new comic; its result comes back with `ticket`.
    void makeCover(quint64 ticket, ZEPHArchivePtr archive, ZEPHArchivedFile firstPage, bool setCoverIcon,
                   bool keepModificationDate);
    // The covers finished since the last call.
    std::vector<std::pair<quint64, ComicCover>> takeFinishedCovers();
    // Waits until every queued cover is finished.
    void waitForCovers();

private:
    struct Slot;
    void queueReadingsUpTo(qsizetype index);

    const QStringList paths_;
    const int threads_;
    const qsizetype lookAhead_;
    std::unique_ptr<OperationQueue> queue_;
    std::vector<std::shared_ptr<Slot>> slots_;  // by index; empty once taken
    qsizetype queuedUpTo_ = 0;                  // readings below this index were queued
    bool reading_ = true;

    std::mutex coversMutex_;
    std::condition_variable coversDone_;
    std::vector<std::pair<quint64, ComicCover>> finishedCovers_;
    int coversRunning_ = 0;
};

}  // namespace vlm
