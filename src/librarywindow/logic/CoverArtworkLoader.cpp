/*
 * Gives each drawn comic a cell and fills it with a decoded cover, either at once or through a
 * queued job. A draw moves its cell to the front of the list and may make a request; requests that
 * memory cannot answer wait on a stack until a queued pump turns them into jobs, whose reports
 * come back through one callback. Cells and index change together, because the index holds list
 * iterators. A cell's phase and its place in the requesting set also move together, and the
 * running byte total must follow each change of a cell's cost.
 */
#include "librarywindow/logic/CoverArtworkLoader.h"

#include <QMetaObject>

#include "library/BinaryBlob.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/OperationQueue.h"

namespace vlm {

namespace {

const QString kCoverThumbnail = QStringLiteral("coverThumbnail");
const QString kUuid = QStringLiteral("uuid");

}  // namespace

// The callback sits behind a shared pointer that is handed to each job, so a job can outlive the
// loader and still have a function object to look at. The lambda captures this, which is why the
// destructor empties it first.
CoverArtworkLoader::CoverArtworkLoader(OperationQueue& queue, qint64 byteLimit, QObject* parent)
    : QObject(parent),
      queue_(queue),
      byteLimit_(byteLimit),
      delivery_(std::make_shared<std::function<void(const VLMCoverThumbnailLoaderJob::Report&)>>(
          [this](const VLMCoverThumbnailLoaderJob::Report& r) { jobReported(r); })) {}

CoverArtworkLoader::~CoverArtworkLoader() {
    // Reports still on their way find no one.
    *delivery_ = nullptr;
    removeAllCells();
}

const TSRArtworkImageCell* CoverArtworkLoader::displayCoverArtworkForCell(ManagedObject* comic, QSize box,
                                                                          bool fastDrawing) {
    if (!comic) return nullptr;
    const ManagedObjectID& id = comic->objectID();
    auto found = index_.find(id);
    if (found == index_.end()) {
        cells_.push_front(Entry{});
        Entry& entry = cells_.front();
        entry.id = id;
        entry.comic = comic->weak_from_this();
        bytes_ += entry.cost();
        found = index_.insert(id, cells_.begin());
    } else if (*found != cells_.begin()) {
        // Splicing relinks the node without moving the entry, so the iterator stored in index_
        // stays valid and needs no update.
        cells_.splice(cells_.begin(), cells_, *found);
    }
    Entry& entry = cells_.front();
    if (entry.cell.needsRequest(box, fastDrawing)) request(entry, comic, box);
    // Eviction takes cells from the back and stops at one, so the front cell returned here
    // survives even when it alone exceeds the limit.
    evictOverLimit();
    return &cells_.front().cell;
}

const TSRArtworkImageCell* CoverArtworkLoader::cellForComic(const ManagedObjectID& objectID) const {
    const auto found = index_.constFind(objectID);
    return found == index_.constEnd() ? nullptr : &(*found)->cell;
}

// Null when the comic has gone, has no context, or its cover record is not registered there;
// callers must handle all three alike.
BinaryBlob* CoverArtworkLoader::registeredCover(const Entry& entry) {
    const auto comic = std::dynamic_pointer_cast<ManagedObject>(entry.comic.lock());
    ManagedObjectContext* context = comic ? comic->managedObjectContext() : nullptr;
    return context ? dynamic_cast<BinaryBlob*>(context->objectRegisteredForID(entry.coverID)) : nullptr;
}

void CoverArtworkLoader::request(Entry& entry, const ManagedObject* comic, QSize box) {
    ++counts_.requests;
    ManagedObjectContext* context = comic->managedObjectContext();
    entry.coverID = context ? context->objectIDForToOne(comic, kCoverThumbnail) : ManagedObjectID();
    // The serial is taken before any outcome is known, so an immediate answer passes through
    // finish() under the same check as a job's. It also outdates earlier requests of this cell,
    // whether still on the stack or already running.
    const quint64 serial = entry.cell.beginRequest();
    if (entry.coverID.isNull()) {
        finish(entry, serial, {}, box);
        return;
    }
    // No coverChanged here: the draw that asked receives the filled cell as its return value.
    if (takeCachedBytes(entry, box)) return;
    entry.phase = Phase::Waiting;
    entry.box = box;
    requesting_.insert(entry.id);
    stack_.emplace_back(entry.id, serial);
    schedulePump();
}

bool CoverArtworkLoader::takeCachedBytes(Entry& entry, QSize box) {
    BinaryBlob* blob = registeredCover(entry);
    if (!blob || !blob->hasCachedData()) return false;
    const QByteArray bytes = blob->cachedData();
    // Empty bytes do not count as an answer, so the request goes on to the cover's file. Bytes
    // that fail to decode do count, and no job follows them.
    if (bytes.isEmpty()) return false;
    ++counts_.fromCachedData;
    // Two cost changes are booked separately: the kept bytes here, the picture inside finish().
    // With 50,000 encoded bytes and none kept before, this step adds 50,000 to the total.
    const qint64 before = entry.cost();
    entry.keptBytes = bytes.size();
    changeCost(entry, before);
    finish(entry, entry.cell.requestSerial(), VLMCoverThumbnailLoaderJob::decodeCover(bytes, box), box);
    return true;
}

void CoverArtworkLoader::finish(Entry& entry, quint64 serial, const VLMCoverThumbnailLoaderJob::Decoded& cover,
                                QSize box) {
    const qint64 before = entry.cost();
    // The phase returns to Idle only if the cell accepts the serial; otherwise a newer request
    // still owns the phase.
    if (entry.cell.endReloading(serial, cover.picture, cover.sourceSize, box)) {
        entry.phase = Phase::Idle;
        requesting_.remove(entry.id);
    }
    changeCost(entry, before);
}

// A cancelled job keeps its slot: inFlight_ falls only when the job reports, so the pump cannot
// start more than the queue's width in the meantime.
void CoverArtworkLoader::cancel(Entry& entry) {
    if (entry.phase == Phase::Idle) return;
    if (auto job = entry.job.lock()) job->cancel();
    entry.job.reset();
    entry.cell.cancelRequest(entry.cell.requestSerial());
    entry.phase = Phase::Idle;
    requesting_.remove(entry.id);
}

void CoverArtworkLoader::cancelRequestsExcept(const QSet<ManagedObjectID>& shown) {
    // Iterates over a copy because cancel() removes ids from requesting_.
    const QSet<ManagedObjectID> requesting = requesting_;
    for (const ManagedObjectID& id : requesting)
        if (!shown.contains(id))
            if (auto found = index_.find(id); found != index_.end()) cancel(**found);
    // Drops the stack items of the cells just cancelled. An older item of a cell that is still
    // requesting may remain; pump() skips it by its serial.
    std::erase_if(stack_, [this](const auto& item) { return !requesting_.contains(item.first); });
}

void CoverArtworkLoader::cancelAllRequests() { cancelRequestsExcept({}); }

void CoverArtworkLoader::reloadCover(const ManagedObject* comic) {
    if (!comic) return;
    const auto found = index_.find(comic->objectID());
    if (found == index_.end()) return;
    Entry& entry = **found;
    // Cancelling first keeps a job that is reading the old cover from delivering it after the
    // reset.
    cancel(entry);
    const qint64 before = entry.cost();
    entry.cell.needsReloadImage();
    entry.keptBytes = 0;
    changeCost(entry, before);
    emit coverChanged(entry.id);
}

void CoverArtworkLoader::removeAllCells() {
    while (!cells_.empty()) remove(cells_.begin());
    stack_.clear();
}

void CoverArtworkLoader::schedulePump() {
    // Requests come from drawing; the store work of resolving their files
    // waits for the end of the paint.
    if (pumpScheduled_) return;
    // Many draws in one paint share a single pump, since later calls return while this flag is
    // set.
    pumpScheduled_ = true;
    QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
}

void CoverArtworkLoader::pump() {
    // Cleared before the work, so that a request made by a receiver of coverChanged during the
    // loop can schedule another pump.
    pumpScheduled_ = false;
    // With a width of 4, 3 jobs in flight and 10 items waiting, one job starts, for the newest
    // usable item, and the rest wait for a report.
    while (inFlight_ < queue_.width() && !stack_.empty()) {
        // The id and serial are copied out because pop_back() destroys the element.
        const auto [id, serial] = stack_.back();
        stack_.pop_back();
        const auto found = index_.find(id);
        if (found == index_.end()) continue;
        Entry& entry = **found;
        // An item is stale when its cell was cancelled, answered or asked again since; only the
        // item with the cell's current serial may start a job.
        if (entry.phase != Phase::Waiting || entry.cell.requestSerial() != serial) continue;
        const auto comic = std::dynamic_pointer_cast<ManagedObject>(entry.comic.lock());
        ManagedObjectContext* context = comic ? comic->managedObjectContext() : nullptr;
        if (!context) {
            // The comic or its context has gone; without this the cell would stay in Waiting with
            // no item left on the stack.
            cancel(entry);
            continue;
        }
        // Bytes may have come into memory since the request.
        if (takeCachedBytes(entry, entry.box)) {
            emit coverChanged(id);
            continue;
        }
        const BinaryBlob* blob = registeredCover(entry);
        const QString uuid = blob ? blob->currentUuid() : context->storedValueOfRecord(entry.coverID, kUuid).toString();
        const QString file = BinaryBlob::filePathForUuid(uuid);
        if (file.isEmpty()) {
            finish(entry, serial, {}, entry.box);
            emit coverChanged(id);
            continue;
        }
        // The id and serial travel with the job and are what jobReported() uses to match the
        // answer to a cell.
        auto job = VLMCoverThumbnailLoaderJob::initWithComicBook(id, serial, file, entry.box, delivery_);
        entry.job = job;
        entry.phase = Phase::Running;
        ++inFlight_;
        ++counts_.jobsQueued;
        queue_.addOperation(job);
    }
    evictOverLimit();
}

void CoverArtworkLoader::jobReported(const VLMCoverThumbnailLoaderJob::Report& report) {
    // The slot is freed before the answer is judged, because reports for evicted or re-requested
    // cells must free theirs too.
    --inFlight_;
    ++(report.ran ? counts_.jobsRun : counts_.jobsDropped);
    const auto found = index_.find(report.objectID);
    if (found != index_.end()) {
        Entry& entry = **found;
        // Only the cell of the job's own comic, and only for its latest request.
        if (entry.phase == Phase::Running && entry.cell.requestSerial() == report.serial &&
            !entry.comic.expired()) {
            entry.job.reset();
            // An unrun job says nothing about the cover, so the cell is cancelled back to Idle
            // instead of being finished with an empty picture.
            if (report.ran)
                finish(entry, report.serial, report.cover, report.box);
            else
                cancel(entry);
            emit coverChanged(entry.id);
        }
    }
    evictOverLimit();
    // The freed slot can take a waiting request, and no draw may come along to schedule the pump.
    if (!stack_.empty()) schedulePump();
}

// Callers must read cost() before they alter the cell; a difference taken afterwards would be zero
// and bytes_ would drift.
void CoverArtworkLoader::changeCost(Entry& entry, qint64 before) { bytes_ += entry.cost() - before; }

void CoverArtworkLoader::evictOverLimit() {
    // With a limit of 600 and three cells without pictures at 256 bytes each, 768 exceeds it, the
    // last cell goes, and 512 stays.
    while (bytes_ > byteLimit_ && cells_.size() > 1) {
        ++counts_.cellsEvicted;
        remove(std::prev(cells_.end()));
    }
}

// The entry is read up to the end, so the list node is erased last. Its cost is subtracted after
// cancel(), at its final value.
void CoverArtworkLoader::remove(Cells::iterator it) {
    Entry& entry = *it;
    cancel(entry);
    // The bytes in the cover record stay no longer than their cell.
    if (BinaryBlob* blob = registeredCover(entry); blob && blob->hasCachedData())
        blob->setCachedData({});
    bytes_ -= entry.cost();
    index_.remove(entry.id);
    cells_.erase(it);
}

}  // namespace vlm
