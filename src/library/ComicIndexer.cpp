// The importing thread does the store work of each comic in the order of the
// walk; ComicImportJobs reads the comics ahead of it and makes the covers of
// the new ones behind it, so the results are those of one thread.
//
// A discard must put the library back without the import having kept every
// change in memory. The import's own log holds what that needs: the
// identifiers of the records it inserted (by entity, in order), and the
// private undo manager records only the duplicate syncs, which change
// records that were there before. Everything else is let go once saved. The
// comics for the list are kept in import order (the context's inserted set
// has no order).
#include "library/ComicIndexer.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <set>
#include <thread>
#include <unordered_map>
#include <tuple>
#include <utility>

#include "archives/ZEPHArchiveManager.h"
#include "library/ComicImportJobs.h"
#include "library/BinaryBlob.h"
#include "library/ComicBook.h"
#include "library/ComicBookUtils.h"
#include "library/ManualGroup.h"
#include "library/Prompter.h"
#include "library/SettingsKeys.h"
#include "platform/FetchRequest.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"
#include "platform/StringCompare.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"

namespace vlm {

namespace {

// Turns given paths into library records: a walk gathers candidate files and folders, tests of
// name and content reduce them to comic paths, and a loop opens each path and makes a record,
// recognises an existing one or counts why it did neither. A scope object holds the busy flag and
// swaps in a private undo manager, which must go in after the first save and come out before the
// closing callback. The set of known sizes grows with each new record and spares searches of the
// library. New records are saved in batches; a discard undoes them, saves again and only then
// deletes cover files.
constexpr int kSaveEvery = 50;

const QString kWindowTitle = QStringLiteral("properties.windowTitle");
const QString kMessage = QStringLiteral("properties.message");
const QString kCancelHidden = QStringLiteral("properties.isCancelHidden");
const QString kFilename = QStringLiteral("properties.filename");
const QString kCurrentIndex = QStringLiteral("properties.currentIndex");
const QString kMaxIndex = QStringLiteral("properties.maxIndex");
const QString kButtonTitle = QStringLiteral("properties.defaultButtonTitle");
const QString kStatus = QStringLiteral("properties.statusString");

// --- The folder walk -----------------------------------------------------

struct FileId {
    // An inode number is unique only within its device, so both are needed to recognise a folder
    // reached by two different paths.
    dev_t device;
    ino_t inode;
    bool operator<(const FileId& o) const { return std::tie(device, inode) < std::tie(o.device, o.inode); }
};

enum class Kind { Missing, File, Folder, FolderLink };

// What an entry met in a walk is; a link to a folder is told apart so that
// the walk never enters it.
Kind kindOfEntry(const QString& path, FileId* id = nullptr) {
    // lstat describes a link itself where stat describes its target, which is how a link to a
    // folder is told from the folder. The id is filled in only for entries that exist and are not
    // links.
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0) return Kind::Missing;
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        if (::stat(native.constData(), &target) == 0 && S_ISDIR(target.st_mode)) return Kind::FolderLink;
        return Kind::File;  // a link to a file, or a dangling one that will not open
    }
    if (id) *id = FileId{st.st_dev, st.st_ino};
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::File;
}

// Without a pattern nothing counts as a metadata path, and the walk goes on unfiltered.
bool isMacOSXPath(const QString& path) {
    const ComicBookRegexpPtr macosx = ComicBookUtils::regexpForMACOSXMetadata();
    return macosx && macosx->matches(path);
}

// The names in a folder in the order a person reads them ("Issue 9" before
// "Issue 10"); none when it cannot be read.
QStringList sortedEntries(const QString& folder) {
    // Hidden and system entries are asked for as well, so that isFolderComic sees a hidden
    // subfolder and the walk sees dangling links.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(size_t(names.size()));
    // Each key is built once per name instead of at every comparison. Names with equal keys keep
    // the order in which the folder listing gave them.
    for (QString& name : names) {
        QByteArray key;
        appendNumericSortKey(name, key);
        keyed.emplace_back(std::move(key), std::move(name));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(qsizetype(keyed.size()));
    for (auto& k : keyed) sorted.append(std::move(k.second));
    return sorted;
}

bool isHiddenFolder(Kind kind, const QString& name) {
    return (kind == Kind::Folder || kind == Kind::FolderLink) && name.startsWith(QLatin1Char('.'));
}

// The root folder already ends in a slash, so "/" and "a" give "/a" and not "//a".
QString childPath(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

class Walk {
public:
    explicit Walk(bool recursive) : recursive_(recursive) {}

    QStringList candidates;
    QStringList possibleFolderComics;

    void addFolder(const QString& folder, const FileId& id) {
        if (!visited_.insert(id).second) return;
        bool hasSubfolder = false;
        list(folder, &hasSubfolder);
        // A given folder is offered only as a folder of pages. Its own name is never tested, since
        // candidates receives the entries inside it and not the folder itself.
        if (!hasSubfolder) possibleFolderComics.append(folder);
    }

private:
    void list(const QString& folder, bool* hasSubfolder) {
        for (const QString& name : sortedEntries(folder)) {
            const QString path = childPath(folder, name);
            FileId id{};
            const Kind kind = kindOfEntry(path, &id);
            if (kind == Kind::Missing) continue;
            // Programs keep their caches in folders named with a leading dot;
            // below a folder being imported these are never comics.
            if (isHiddenFolder(kind, name)) continue;
            if (kind == Kind::FolderLink) {
                *hasSubfolder = true;  // a folder all the same, though never entered
                continue;
            }
            if (isMacOSXPath(name)) continue;
            candidates.append(path);
            if (kind != Kind::Folder) continue;
            *hasSubfolder = true;
            possibleFolderComics.append(path);
            if (recursive_ && visited_.insert(id).second) {
                bool nested = false;
                list(path, &nested);
            }
        }
    }

    const bool recursive_;
    std::set<FileId> visited_;
};

bool isComicName(const ComicBookRegexpPtr& pattern, const QString& path) {
    return pattern && pattern->matches(QFileInfo(path).fileName());
}

// A folder of pages: it holds something besides comic files, and nothing
// besides them is a folder (hidden folders are not looked at).
bool isFolderComic(const QString& folder, const ComicBookRegexpPtr& comicPattern) {
    bool kept = false;
    for (const QString& name : sortedEntries(folder)) {
        if (comicPattern && comicPattern->matches(name)) continue;
        const Kind kind = kindOfEntry(childPath(folder, name));
        if (isHiddenFolder(kind, name)) continue;
        if (kind == Kind::Folder || kind == Kind::FolderLink) return false;
        if (kind != Kind::Missing) kept = true;
    }
    return kept;
}

// --- The stop question -----------------------------------------------------

enum class StopAnswer { Keep, Resume, Discard };

StopAnswer askWhetherToKeep() {
    const Alert alert{L("Importing Stopped"), L("Would you like to keep comics imported so far?"),
                      {L("Yes"), L("Resume Importing"), L("No")}, Alert::Style::Informational};
    // The alert answers with the position of the button in the list above: 0 keeps, 1 resumes, 2
    // discards.
    switch (Prompter::shared().runAlert(alert)) {
    case 1: return StopAnswer::Resume;
    case 2: return StopAnswer::Discard;
    default: return StopAnswer::Keep;  // "Yes", or an alert closed unanswered: nothing is thrown away
    }
}

// Puts the context's own undo manager back and clears the busy flag, on
// every way out of an import. The private manager records changes only
// while a Recording lives: the duplicate syncs, which change records that
// were in the library before.
class ImportScope {
public:
    ImportScope(bool& busy, ManagedObjectContext& context) : busy_(busy), context_(context) {
        busy_ = true;
    }
    ~ImportScope() {
        // Does its work only when restore was not called before, as when an exception leaves the
        // import early.
        if (installed_) {
            if (private_->groupingLevel() > 0) private_->endUndoGrouping();
            context_.setUndoManager(previous_);
        }
        busy_ = false;
    }
    ImportScope(const ImportScope&) = delete;
    ImportScope& operator=(const ImportScope&) = delete;

    void installPrivateUndoManager() {
        previous_ = context_.sharedUndoManager();
        private_ = std::make_shared<UndoManager>();
        // One group for the whole import: a discard undoes it in one step,
        // whatever the event loop did between two comics.
        private_->setGroupsByEvent(false);
        private_->beginUndoGrouping();
        private_->disableUndoRegistration();
        context_.setUndoManager(private_);
        installed_ = true;
    }

    class Recording {
    public:
        explicit Recording(ImportScope& scope) : undo_(scope.installed_ ? scope.private_.get() : nullptr) {
            if (undo_) undo_->enableUndoRegistration();
        }
        ~Recording() {
            if (undo_) undo_->disableUndoRegistration();
        }
        Recording(const Recording&) = delete;
        Recording& operator=(const Recording&) = delete;

    private:
        UndoManager* undo_;
    };

    void undoEverything() {
        if (!installed_) return;
        while (private_->groupingLevel() > 0) private_->endUndoGrouping();
        while (private_->canUndo()) private_->undo();
    }
    void restore() {
        if (!installed_) return;
        while (private_->groupingLevel() > 0) private_->endUndoGrouping();
        private_->removeAllActions();
        context_.setUndoManager(previous_);
        installed_ = false;
    }

private:
    bool& busy_;
    ManagedObjectContext& context_;
    std::shared_ptr<UndoManager> previous_;
    std::shared_ptr<UndoManager> private_;
    bool installed_ = false;
};

// The saved records an import inserted, as primary keys by entity in order:
// what a discard deletes again, eight bytes a record.
class InsertedRecords {
public:
    void note(const std::vector<ManagedObject*>& saved) {
        for (const ManagedObject* record : saved) {
            const ManagedObjectID& id = record->objectID();
            if (id.isTemporaryID() || id.isNull()) continue;
            auto it = std::find_if(byEntity_.begin(), byEntity_.end(),
                                   [&](const auto& entry) { return entry.first == id.entity(); });
            if (it == byEntity_.end()) it = byEntity_.insert(byEntity_.end(), {id.entity(), {}});
            it->second.push_back(id.primaryKey());
        }
    }
    // Deletes them, comics first: their pages, reading state and covers go
    // with them by the delete rules.
    void deleteAll(ManagedObjectContext& context) const {
        const QString store = context.persistentStoreCoordinator()->storeIdentifier();
        std::vector<const std::pair<const EntityDescription*, std::vector<qint64>>*> order;
        for (const auto& entry : byEntity_) order.push_back(&entry);
        std::stable_partition(order.begin(), order.end(),
                              [](const auto* entry) { return entry->first->name() == QLatin1String("ComicBook"); });
        for (const auto* entry : order)
            for (const qint64 key : entry->second)
                if (ManagedObject* record = context.existingObjectWithID(ManagedObjectID::permanent(entry->first, store, key)))
                    context.deleteObject(record);
    }

private:
    std::vector<std::pair<const EntityDescription*, std::vector<qint64>>> byEntity_;
};

ManagedObjectPtr strongRecord(ManagedObject* record) {
    return std::static_pointer_cast<ManagedObject>(record->shared_from_this());
}

int defaultWorkerThreads() {
    // Beside the importing thread; more would wait for it.
    return std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 8);
}

}  // namespace

ComicIndexer& ComicIndexer::sharedInstance() {
    static ComicIndexer instance;
    return instance;
}

QStringList ComicIndexer::comicPathsForPaths(const QStringList& paths, bool recursive, int* missing) {
    Walk walk(recursive);
    for (const QString& given : paths) {
        const QString path = QFileInfo(given).absoluteFilePath();
        // A path the user named is taken as what it points to; only links met
        // inside a folder are never followed.
        struct stat st {};
        // stat follows a link the user named, so the id recorded below is that of the target
        // folder. The counter is only raised, never reset, so the caller sets its starting value.
        if (given.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) {
            if (missing) ++*missing;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!isMacOSXPath(path)) walk.addFolder(path, FileId{st.st_dev, st.st_ino});
        } else if (!isMacOSXPath(path)) {
            walk.candidates.append(path);
        }
    }
    const ComicBookRegexpPtr comicPattern = ComicBookUtils::regexpForComicFilenames();
    QStringList comics;
    // Candidates include folders, so a folder whose name matches the pattern is taken here by its
    // name alone.
    for (const QString& candidate : std::as_const(walk.candidates))
        if (isComicName(comicPattern, candidate)) comics.append(candidate);
    for (const QString& folder : std::as_const(walk.possibleFolderComics))
        if (isFolderComic(folder, comicPattern)) comics.append(folder);
    return comics;
}

int ComicIndexer::workerThreads() const { return workerThreads_ > 0 ? workerThreads_ : defaultWorkerThreads(); }

ComicIndexer::Added ComicIndexer::addReadComic(ZEPHArchive& archive, const ComicFileFacts& facts,
                                               ZEPHArchivedFiles files, const QVariantMap& docInfo,
                                               const KnownArchiveSizes* existingValues, Error* error) {
    Added added;
    bool lookUp = !existingValues || existingValues->sizes.contains(facts.size);
    if (!lookUp && facts.type == ZEPHArchiveTypeZIP) {
        // A ZIP is matched by its uncompressed size as well (its file size
        // changes with the metadata record in its comment). When no comic
        // has that size, the search of the library is spared.
        lookUp = !existingValues->complete || existingValues->uncompressedSizes.contains(facts.uncompressedSize);
    }
    if (lookUp) {
        const std::optional<ComicBook*> found = ComicBookUtils::findComicBookForFiles(facts, files, *context_, error);
        if (!found) {
            added.outcome = Added::SearchFailed;
            return added;
        }
        if (*found) {
            added.outcome = Added::Duplicate;
            added.record = *found;
            return added;
        }
    }
    if (files.isEmpty()) return added;

    ComicBookUtils::moveCoverToFrontOfArchivedFiles(files);
    added.record = ComicBookUtils::createComicBookFromFacts(archive, facts, files, docInfo, *context_);
    if (!added.record) return added;
    added.outcome = Added::Created;
    added.firstPage = files.first();
    return added;
}

bool ComicIndexer::addArchiveToCoreData(ZEPHArchive& archive, bool* isDuplicate, const QVariantMap& docInfo,
                                        const KnownArchiveSizes* existingValues, ComicBook** record, Error* error) {
    if (isDuplicate) *isDuplicate = false;
    if (record) *record = nullptr;
    if (!context_) return false;
    // Listed first: a ZIP knows its uncompressed size from the listing.
    ZEPHArchivedFiles files = ComicBookUtils::sortAndFilterFilenamesInArchive(archive);
    const Added added =
        addReadComic(archive, ComicBookUtils::comicFileFacts(archive), std::move(files), docInfo, existingValues, error);
    if (record) *record = added.record;
    if (added.outcome == Added::Duplicate && isDuplicate) *isDuplicate = true;
    if (added.outcome != Added::Created) return false;
    const UserDefaultsController& values = UserDefaultsController::shared();
    ComicBookUtils::adoptCover(added.record,
                               ComicBookUtils::makeCover(archive, added.firstPage,
                                                         values.value(QLatin1String(settings::setCoverAsCustomIcon)).toBool(),
                                                         values.value(QLatin1String(settings::setCoverKeepLastModifiedDate)).toBool()));
    return true;
}

ComicImportResult ComicIndexer::indexComicArchivesAtPaths(const QStringList& paths, ManualGroup* group) {
    ComicImportResult result;
    if (busy_ || !context_) return result;
    ManagedObjectContext& context = *context_;
    if (group && group->managedObjectContext() != &context) group = nullptr;

    ImportScope scope(busy_, context);
    std::unique_ptr<ProgressSession> session = sessionFactory_ ? sessionFactory_() : makeProgressSession();
    session->beginModalSession();
    session->setValueForKeyPath(kWindowTitle, L("Comic Importer"));
    session->setValueForKeyPath(kMessage, L("Scanning Comic Archives..."));
    session->setValueForKeyPath(kCancelHidden, true);
    session->setValueForKeyPath(kFilename, L("Creating list of comics to import..."));
    session->setValueForKeyPath(kCurrentIndex, 1);
    session->setValueForKeyPath(kMaxIndex, 2);
    session->setValueForKeyPath(kButtonTitle, L("Cancel"));
    session->runModalSession();

    const auto finish = [&] {
        session->endModalSession();
        session->closeWindow();
        session.reset();
        scope.restore();
        busy_ = false;
        if (!result.error.isNull()) Prompter::shared().presentError(result.error);
        if (finished_) finished_();
        return result;
    };

    // What the import changes must be all that the import's log and private
    // undo manager hold, or a discard could not put the library back as it was.
    context.processPendingChanges();
    if (!context.save(&result.error)) return finish();
    scope.installPrivateUndoManager();

    const QVariantMap viewingOptions = ComicBookUtils::docInfoValuesFromSettings();
    const UserDefaultsController& settingsValues = UserDefaultsController::shared();
    const bool recursive =
        recursive_.value_or(settingsValues.value(QLatin1String(settings::importFromSubfolders)).toBool());
    const bool coverIcon = settingsValues.value(QLatin1String(settings::setCoverAsCustomIcon)).toBool();
    const bool keepDate = settingsValues.value(QLatin1String(settings::setCoverKeepLastModifiedDate)).toBool();

    const QStringList comics = comicPathsForPaths(paths, recursive, &result.skipped);
    result.comics = int(comics.size());

    session->setValueForKeyPath(kMessage, L("Scanning Comic Archives..."));
    session->setValueForKeyPath(kCancelHidden, false);
    session->setValueForKeyPath(kFilename, QStringLiteral("-"));
    session->setValueForKeyPath(kCurrentIndex, 0);
    session->setValueForKeyPath(kMaxIndex, int(comics.size()));
    session->runModalSession();

    KnownArchiveSizes knownSizes;
    if (const auto all = context.executeFetchRequest(FetchRequest(QStringLiteral("ComicBook")))) {
        knownSizes.complete = true;
        knownSizes.sizes.reserve(qsizetype(all->size()) + comics.size());
        knownSizes.uncompressedSizes.reserve(qsizetype(all->size()) + comics.size());
        for (ManagedObject* comic : *all) {
            knownSizes.sizes.insert(comic->valueForKey(QStringLiteral("archiveSize")).toLongLong());
            knownSizes.uncompressedSizes.insert(comic->valueForKey(QStringLiteral("archiveUncompressedSize")).toLongLong());
        }
    }

    ComicImportJobs jobs(comics, workerThreads());
    InsertedRecords insertedRecords;
    // The comics for the list, in import order and each once.
    std::vector<ManagedObjectPtr> listed;
    QSet<const ManagedObject*> listedSet;
    // The cover records waiting for a worker, by ticket, and those given
    // their covers since the last save.
    std::unordered_map<quint64, ManagedObjectPtr> awaitingCovers;
    QSet<const ManagedObject*> awaitingSet;
    std::vector<ManagedObject*> coveredSinceSave;
    quint64 nextTicket = 0;
    bool discarding = false;

    const auto takeCovers = [&] {
        for (auto& [ticket, cover] : jobs.takeFinishedCovers()) {
            const auto it = awaitingCovers.find(ticket);
            if (it == awaitingCovers.end()) continue;
            auto* blob = dynamic_cast<BinaryBlob*>(it->second.get());
            if (!cover.blobUuid.isEmpty()) {
                if (discarding || !blob)
                    QFile::remove(BinaryBlob::filePathForUuid(cover.blobUuid));
                else
                    blob->adoptDataFile(cover.blobUuid);
            }
            if (!discarding) coveredSinceSave.push_back(it->second.get());
            awaitingSet.remove(it->second.get());
            awaitingCovers.erase(it);
        }
    };
    const auto showStatus = [&] {
        session->setValueForKeyPath(
            kStatus, L("%1 imported, %2 duplicates ignored").arg(result.imported).arg(result.duplicates));
    };
    // Saves, then lets go what was saved: nothing that a discard needs stays
    // in memory but the log.
    const auto saveBatch = [&] {
        takeCovers();
        const std::vector<ManagedObject*> inserted = context.insertedObjects();
        context.processPendingChanges();
        if (!context.save(&result.error)) return false;
        insertedRecords.note(inserted);
        std::vector<ManagedObject*> saved;
        saved.reserve(inserted.size() + coveredSinceSave.size());
        for (ManagedObject* record : inserted)
            if (!awaitingSet.contains(record)) saved.push_back(record);
        saved.insert(saved.end(), coveredSinceSave.begin(), coveredSinceSave.end());
        coveredSinceSave.clear();
        context.releaseSavedObjects(saved);
        return true;
    };

    StopAnswer answer = StopAnswer::Keep;
    for (qsizetype i = 0; i < comics.size(); ++i) {
        if (!session->runModalSession()) {
            answer = askWhetherToKeep();
            if (answer != StopAnswer::Resume) {
                result.outcome = answer == StopAnswer::Discard ? ComicImportResult::Outcome::Discarded
                                                               : ComicImportResult::Outcome::Kept;
                break;
            }
            session->endModalSession();
            session->beginModalSession();
        }
        const QString& path = comics[i];
        session->setValueForKeyPath(kFilename, QFileInfo(path).fileName());
        session->setValueForKeyPath(kCurrentIndex, int(i));
        takeCovers();

        ComicReading reading = jobs.reading(i);
        const FileStamp now = FileStamp::of(path);
        if (!now.exists) {
            ++result.skipped;
            continue;
        }
        // Read again when the file changed since (an earlier comic of this
        // import may have been this file, its record stored in it).
        if (now != reading.stamp) reading = ComicReading::read(path);
        if (!reading.archive) {
            ++result.skipped;
            continue;
        }

        Error searchError;
        const Added added = addReadComic(*reading.archive, reading.facts, std::move(reading.files), viewingOptions,
                                         &knownSizes, &searchError);
        if (added.outcome == Added::SearchFailed) {
            ++result.skipped;
            continue;
        }
        if (added.outcome == Added::NoPages) {
            ++result.withoutPages;
            continue;
        }
        ComicBook* record = added.record;
        if (group && !listedSet.contains(record)) {
            listedSet.insert(record);
            listed.push_back(strongRecord(record));
        }
        if (added.outcome == Added::Duplicate) {
            {
                const ImportScope::Recording recording(scope);
                ComicBookUtils::syncMetadataWithModel(record, *reading.archive);
            }
            ++result.duplicates;
            showStatus();
            continue;
        }
        if (ManagedObject* blob = record->objectForKey(QStringLiteral("coverThumbnail"));
            blob && !record->objectsForKey(QStringLiteral("pages")).empty()) {
            const quint64 ticket = nextTicket++;
            awaitingCovers.emplace(ticket, strongRecord(blob));
            awaitingSet.insert(blob);
            jobs.makeCover(ticket, reading.archive, added.firstPage, coverIcon, keepDate);
        }
        ++result.imported;
        showStatus();
        knownSizes.sizes.insert(record->valueForKey(QStringLiteral("archiveSize")).toLongLong());
        knownSizes.uncompressedSizes.insert(record->valueForKey(QStringLiteral("archiveUncompressedSize")).toLongLong());
        if (result.imported % kSaveEvery == 0 && !saveBatch()) {
            result.outcome = ComicImportResult::Outcome::Stopped;
            break;
        }
    }
    if (result.outcome == ComicImportResult::Outcome::NotRun) result.outcome = ComicImportResult::Outcome::Finished;

    // The comics past a stop are never read on; the covers asked for are all
    // of comics before it.
    discarding = result.outcome == ComicImportResult::Outcome::Discarded;
    jobs.stopReading();
    jobs.waitForCovers();
    takeCovers();
    context.processPendingChanges();

    if (discarding) {
        // The import's records go first; then the syncs are undone, which
        // may bring back a record a sync had deleted, and must keep it.
        for (ManagedObject* record : context.insertedObjects()) context.deleteObject(record);
        insertedRecords.deleteAll(context);
        scope.undoEverything();
        context.processPendingChanges();
        // Saved while the private manager records nothing, so the cover files
        // of the deleted records go with them.
        context.save(&result.error);
        return finish();
    }

    if (group) {
        QSet<const ManagedObject*> members;
        for (ManagedObject* member : group->members())
            if (const ManagedObject* comic = member->objectForKey(QStringLiteral("comicBook"))) members.insert(comic);
        std::vector<ManagedObject*> joining;
        for (const ManagedObjectPtr& comic : listed)
            if (!members.contains(comic.get())) joining.push_back(comic.get());
        result.addedToList = int(group->addComicBooks(joining).size());
        context.processPendingChanges();
        if (renumber_ && result.addedToList > 0) renumber_(group);
    }

    Error saveError;
    if (!context.save(&saveError) && result.error.isNull()) result.error = saveError;
    return finish();
}

}  // namespace vlm
