// The covers of the cover grid: one cell per comic drawn, the jobs that
// load their covers, and one cache that holds them, bounded in bytes.
//
// A draw asks for its comic's cell (displayCoverArtworkForCell). A cell
// that needs its cover gets it at once when the comic's cover record
// already holds the bytes in memory ("coverThumbnail.cachedData", decoded
// on the spot), and is otherwise put on a stack of requests, newest on
// top. The stack feeds the queue no more jobs than it runs at once, newest
// first, so the covers of the screen last drawn come before those scrolled
// past; each job gets the cover's file resolved on the main thread and
// reads nothing else. A comic without a cover record or cover file, and
// bytes that do not decode, end as NoCover and are not asked for again.
//
// Answers are taken on the main thread only by the cell of the job's
// comic, and only for the latest request of that cell (TSRArtworkImageCell),
// so a refill of the grid or a cancellation can never put one comic's
// cover on another's cell. Cancelled requests, and jobs dropped by the
// queue unrun, put their cells back to asking at the next draw.
//
// The cache: cells are kept in order of their last draw and the least
// recently drawn go when the pictures, the encoded bytes the cells keep
// alive in cover records and a fixed overhead per cell together exceed the
// byte limit (never the cell just drawn). A cell that goes clears its
// comic's "coverThumbnail.cachedData" and cancels its job. The grid's
// pictures are kept at the size drawn, never at full size.
//
// Main thread only; records are held weakly, so a comic that goes away
// takes nothing with it. Cover records are read, never registered in the
// comic's context for this: the uuid that names a cover file comes from
// the record the context holds, else from the store, so scrolling through
// a whole library leaves no record behind.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSize>
#include <list>
#include <memory>
#include <vector>

#include "librarywindow/logic/TSRArtworkImageCell.h"
#include "librarywindow/logic/VLMCoverThumbnailLoaderJob.h"
#include "platform/ManagedObjectID.h"

namespace vlm {

class BinaryBlob;
class KeyValueCoding;
class ManagedObject;
class OperationQueue;

class CoverArtworkLoader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kCacheBytes = 64 << 20;
    static constexpr qint64 kCellOverheadBytes = 256;

    struct Counts {
        qint64 requests = 0;        // cells that asked for their cover
        qint64 fromCachedData = 0;  // ... and got it from bytes in memory
        qint64 jobsQueued = 0;      // jobs put on the queue
        qint64 jobsRun = 0;         // jobs that read and decoded a cover
        qint64 jobsDropped = 0;     // jobs cancelled or dropped unrun
        qint64 cellsEvicted = 0;
    };

    explicit CoverArtworkLoader(OperationQueue& queue, qint64 byteLimit = kCacheBytes, QObject* parent = nullptr);
    ~CoverArtworkLoader() override;

    // The cell of a comic drawn into a box of `box` device pixels, after
    // asking for its cover when it must (no new request under fast drawing
    // for a cell that has a picture of another size: it is stretched). The
    // cell stays valid until the next call that changes the cells.
    const TSRArtworkImageCell* displayCoverArtworkForCell(ManagedObject* comic, QSize box, bool fastDrawing);
    // The cell of a comic, if there is one; asks for nothing.
    const TSRArtworkImageCell* cellForComic(const ManagedObjectID& objectID) const;

    // Cancels the requests of every comic not in `shown` (rows scrolled away).
    void cancelRequestsExcept(const QSet<ManagedObjectID>& shown);
    // Cancels every request (a refill of the grid).
    void cancelAllRequests();
    // The comic has a new cover: its picture goes, the next draw asks again.
    void reloadCover(const ManagedObject* comic);
    // Every cell goes (as each would when evicted).
    void removeAllCells();

    qint64 byteLimit() const { return byteLimit_; }
    qint64 cachedBytes() const { return bytes_; }
    int cellCount() const { return int(cells_.size()); }
    int jobsInFlight() const { return inFlight_; }
    int pendingRequests() const { return int(requesting_.size()); }
    const Counts& counts() const { return counts_; }

signals:
    // The comic's cell changed what it shows: draw it again.
    void coverChanged(const ManagedObjectID& objectID);

private:
    enum class Phase { Idle, Waiting, Running };
    struct Entry {
        ManagedObjectID id;
        std::weak_ptr<KeyValueCoding> comic;
        ManagedObjectID coverID;  // of the comic's cover record
        TSRArtworkImageCell cell;
        Phase phase = Phase::Idle;
        QSize box;  // of the request
        std::weak_ptr<VLMCoverThumbnailLoaderJob> job;
        qint64 keptBytes = 0;  // of the cover record's cachedData this cell decoded
        qint64 cost() const { return kCellOverheadBytes + cell.pictureBytes() + keptBytes; }
    };
    using Cells = std::list<Entry>;

    void request(Entry& entry, const ManagedObject* comic, QSize box);
    // The comic's cover record when the context holds it (never loaded for this).
    static BinaryBlob* registeredCover(const Entry& entry);
    bool takeCachedBytes(Entry& entry, QSize box);
    void finish(Entry& entry, quint64 serial, const VLMCoverThumbnailLoaderJob::Decoded& cover, QSize box);
    void cancel(Entry& entry);
    void schedulePump();
    void pump();
    void jobReported(const VLMCoverThumbnailLoaderJob::Report& report);
    void evictOverLimit();
    void remove(Cells::iterator it);
    void changeCost(Entry& entry, qint64 before);

    OperationQueue& queue_;
    const qint64 byteLimit_;
    VLMCoverThumbnailLoaderJob::Delivery delivery_;
    Cells cells_;  // most recently drawn first
    QHash<ManagedObjectID, Cells::iterator> index_;
    QSet<ManagedObjectID> requesting_;                      // cells in Waiting or Running
    std::vector<std::pair<ManagedObjectID, quint64>> stack_;  // waiting requests, newest last
    qint64 bytes_ = 0;
    int inFlight_ = 0;
    bool pumpScheduled_ = false;
    Counts counts_;
};

}  // namespace vlm
