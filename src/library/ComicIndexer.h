// Library import: finds the comics among dropped or chosen files and folders,
// makes a library record for each new one, recognises those already in the
// library, and can append everything found to a reading list.
//
// One import runs at a time, inside a modal session of the progress dialog;
// the user may stop it between two comics and keep what was imported so
// far, discard it, or resume. The importing thread (the main thread) does
// all the store work, one comic after another in the order of the walk:
// the duplicate test, the records, the save every 50 comics, the list. A
// pool of worker threads does the rest (ComicImportJobs): it opens and lists
// the comics a bounded number ahead, and makes the cover, the file's icon
// and the page-data cache entry of each new comic once the importing thread
// has made its record. Results, counts, progress and the stop question are
// those of a single thread.
//
// Memory stays flat in the number of comics: saved records are let go, and
// a discard works from the import's own log (the records it inserted) and a
// private undo manager that records only the duplicate syncs, so that
// discarding takes back all of the import, the batches saved every 50 comics
// and the reference records made on the way included, and removes the cover
// files it wrote. The context's previous undo manager is put back at the
// end, and the busy flag is cleared on every way out of an import.
//
// The folder walk never follows a symbolic link to a folder, never visits a
// folder twice, and never enters a folder whose name begins with a dot below
// a folder being imported (other programs' caches live there; such a folder
// named itself is imported). A path that vanished, a file that does not open
// as a comic and a comic that cannot be searched for in the library are
// skipped and counted; none of them ends the import. A save that fails stops
// the import and is reported once the dialog is gone; the context keeps the
// unsaved changes.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <functional>
#include <optional>

#include "archives/ZEPHArchivedFile.h"
#include "library/ProgressSession.h"
#include "platform/Error.h"

namespace vlm {

class ComicBook;
class ManagedObjectContext;
class ManualGroup;
class ZEPHArchive;
struct ComicFileFacts;

struct ComicImportResult {
    enum class Outcome {
        Finished,   // every comic was taken in hand
        Kept,       // stopped by the user, what was imported kept
        Discarded,  // stopped by the user, the library put back as it was
        Stopped,    // ended by a failed save
        NotRun,     // busy, no library, or the library could not be saved first
    };
    Outcome outcome = Outcome::NotRun;
    int comics = 0;        // comic paths found by the scan
    int imported = 0;      // new records (undone again when Discarded)
    int duplicates = 0;    // comics already in the library
    int skipped = 0;       // missing or vanished, did not open, or could not be searched for
    int withoutPages = 0;  // opened but hold no page image
    int addedToList = 0;   // new list memberships
    Error error;           // the save that failed, if one did
};

// The archive sizes of the library's comics, and of those an import made.
// A comic whose sizes are none of these cannot be in the library: the
// library's record of a comic has its file size or, for a ZIP, its file or
// uncompressed size.
struct KnownArchiveSizes {
    QSet<qint64> sizes;
    QSet<qint64> uncompressedSizes;
    // False when the library's comics could not be read: then only the
    // file sizes of comics made since are known, and every ZIP comic is
    // looked up, since its uncompressed size proves nothing.
    bool complete = false;
};

class ComicIndexer {
public:
    static ComicIndexer& sharedInstance();

    // The library the imports go to (the application's main context).
    void setManagedObjectContext(ManagedObjectContext* context) { context_ = context; }
    ManagedObjectContext* managedObjectContext() const { return context_; }
    // The session the import shows (the modal dialog unless a test or the
    // probe sets another).
    void setProgressSessionFactory(ProgressSessionFactory factory) { sessionFactory_ = std::move(factory); }
    // The application delegate's indexingFinishedCallback: called when an import ends.
    void setIndexingFinishedCallback(std::function<void()> callback) { finished_ = std::move(callback); }
    // Renumbers a list shown by the library window after comics joined it.
    void setUpdateDisplayOrderOfComicsForGroup(std::function<void(ManualGroup*)> update) {
        renumber_ = std::move(update);
    }

    // Walks folders to any depth (true) or one level (false) regardless of
    // the "importFromSubfolders" setting; none goes back to the setting.
    void setImportFromSubfoldersOverride(std::optional<bool> recursive) { recursive_ = recursive; }
    // The worker threads of an import (0: one fewer than the processors, at
    // most 8).
    void setWorkerThreads(int count) { workerThreads_ = std::max(0, count); }
    int workerThreads() const;

    bool isBusyFlag() const { return busy_; }
    void setIsBusyFlag(bool busy) { busy_ = busy; }

    ComicImportResult indexComicArchivesAtPaths(const QStringList& paths) {
        return indexComicArchivesAtPaths(paths, nullptr);
    }
    // Runs one import; comics found (new and already known) join `group`
    // when one is given, in import order, each at most once. A call while an
    // import runs returns at once with NotRun.
    ComicImportResult indexComicArchivesAtPaths(const QStringList& paths, ManualGroup* group);

    // Adds one comic: true when a record was made. `record` receives the new
    // record, or for a comic already in the library (`isDuplicate` set) the
    // library's own. `existingValues` are the sizes known in the library
    // (none: look every comic up). False with `error` set when the library
    // could not be searched, so that no second record is made of a comic it
    // may hold.
    bool addArchiveToCoreData(ZEPHArchive& archive, bool* isDuplicate, const QVariantMap& docInfo,
                              const KnownArchiveSizes* existingValues, ComicBook** record = nullptr,
                              Error* error = nullptr);

    // The comic paths among `paths`, in order: files whose names are comic
    // names first, then the folders that hold page images and no subfolder.
    // `recursive` walks folders to any depth, else their direct entries.
    // Anything under a "__MACOSX" folder is left out. `missing` is raised by
    // the number of given paths that do not exist.
    static QStringList comicPathsForPaths(const QStringList& paths, bool recursive, int* missing = nullptr);

private:
    ComicIndexer() = default;

    // One comic read already, added without its cover: the record made (with
    // the page its cover comes from), the library's own record of it, or
    // neither.
    struct Added {
        enum Outcome { NoPages, Created, Duplicate, SearchFailed } outcome = NoPages;
        ComicBook* record = nullptr;
        ZEPHArchivedFile firstPage;
    };
    Added addReadComic(ZEPHArchive& archive, const ComicFileFacts& facts, ZEPHArchivedFiles files,
                       const QVariantMap& docInfo, const KnownArchiveSizes* existingValues, Error* error);

    ManagedObjectContext* context_ = nullptr;
    ProgressSessionFactory sessionFactory_;
    std::function<void()> finished_;
    std::function<void(ManualGroup*)> renumber_;
    std::optional<bool> recursive_;
    int workerThreads_ = 0;
    bool busy_ = false;
};

}  // namespace vlm
