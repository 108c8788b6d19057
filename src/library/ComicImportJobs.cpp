// Each reading has a slot of its own, filled by its job and taken by the
// importing thread once the job has finished (the operation's wait orders
// the two). Covers are counted while queued or running, so that waiting for
// them ends when the last one has handed its result over.
#include "library/ComicImportJobs.h"

#include <sys/stat.h>

#include <QFile>
#include <algorithm>

#include "archives/ZEPHArchiveManager.h"
#include "platform/OperationQueue.h"

namespace vlm {

FileStamp FileStamp::of(const QString& path) {
    struct stat st {};
    FileStamp stamp;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = qint64(st.st_size);
    stamp.modifiedSeconds = qint64(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = qint64(st.st_mtim.tv_nsec);
    return stamp;
}

ComicReading ComicReading::read(const QString& path) {
    ComicReading reading;
    reading.stamp = FileStamp::of(path);
    if (!reading.stamp.exists) return reading;
    reading.archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path);
    if (!reading.archive) return reading;
    // Listed first: a ZIP knows its uncompressed size from the listing.
    reading.files = ComicBookUtils::sortAndFilterFilenamesInArchive(*reading.archive);
    reading.facts = ComicBookUtils::comicFileFacts(*reading.archive);
    return reading;
}

struct ComicImportJobs::Slot {
    std::shared_ptr<Operation> job;
    ComicReading reading;
};

ComicImportJobs::ComicImportJobs(QStringList paths, int threads)
    : paths_(std::move(paths)),
      threads_(std::max(1, threads)),
      // Enough readings ahead that a worker finishing a cover finds one to do.
      lookAhead_(std::max(8, 4 * threads_)),
      queue_(std::make_unique<OperationQueue>(QStringLiteral("Comic import"), threads_)),
      slots_(size_t(paths_.size())) {}

ComicImportJobs::~ComicImportJobs() {
    stopReading();
    waitForCovers();
    queue_.reset();  // waits for the readings that had started
}

void ComicImportJobs::queueReadingsUpTo(qsizetype index) {
    const qsizetype end = std::min(paths_.size(), index + 1);
    for (; queuedUpTo_ < end; ++queuedUpTo_) {
        auto slot = std::make_shared<Slot>();
        const QString path = paths_[queuedUpTo_];
        // The job holds its slot weakly (the slot holds the job): a slot
        // dropped by a stop lets its job's reading go.
        slot->job = queue_->addOperation(
            [weak = std::weak_ptr<Slot>(slot), path](Operation&) {
                ComicReading reading = ComicReading::read(path);
                if (const std::shared_ptr<Slot> slot = weak.lock()) slot->reading = std::move(reading);
            },
            Operation::Priority::Normal);
        slots_[size_t(queuedUpTo_)] = std::move(slot);
    }
}

ComicReading ComicImportJobs::reading(qsizetype index) {
    if (index < 0 || index >= paths_.size()) return {};
    if (reading_) queueReadingsUpTo(index + lookAhead_);
    std::shared_ptr<Slot> slot = std::move(slots_[size_t(index)]);
    if (!slot) return ComicReading::read(paths_[index]);  // after a stop, or asked for twice
    slot->job->waitUntilFinished();
    if (slot->job->isCancelled()) return ComicReading::read(paths_[index]);
    return std::move(slot->reading);
}

void ComicImportJobs::stopReading() {
    reading_ = false;
    for (std::shared_ptr<Slot>& slot : slots_) {
        if (slot) slot->job->cancel();
        slot.reset();
    }
}

void ComicImportJobs::makeCover(quint64 ticket, ZEPHArchivePtr archive, ZEPHArchivedFile firstPage,
                                bool setCoverIcon, bool keepModificationDate) {
    {
        std::lock_guard lock(coversMutex_);
        ++coversRunning_;
    }
    queue_->addOperation(
        [this, ticket, archive = std::move(archive), firstPage = std::move(firstPage), setCoverIcon,
         keepModificationDate](Operation&) {
            ComicCover cover;
            // Whatever happens, the count goes down, or waiting would never end.
            struct Handover {
                ComicImportJobs& jobs;
                quint64 ticket;
                ComicCover& cover;
                ~Handover() {
                    std::lock_guard lock(jobs.coversMutex_);
                    jobs.finishedCovers_.emplace_back(ticket, std::move(cover));
                    if (--jobs.coversRunning_ == 0) jobs.coversDone_.notify_all();
                }
            } handover{*this, ticket, cover};
            cover = ComicBookUtils::makeCover(*archive, firstPage, setCoverIcon, keepModificationDate);
        },
        Operation::Priority::High);
}

std::vector<std::pair<quint64, ComicCover>> ComicImportJobs::takeFinishedCovers() {
    std::lock_guard lock(coversMutex_);
    return std::exchange(finishedCovers_, {});
}

void ComicImportJobs::waitForCovers() {
    std::unique_lock lock(coversMutex_);
    coversDone_.wait(lock, [this] { return coversRunning_ == 0; });
}

}  // namespace vlm
