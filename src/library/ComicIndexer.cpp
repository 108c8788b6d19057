// The import keeps its own record of what it made, beside the undo manager:
// the comics for the list in import order (the context's inserted set has no
// order), and the cover files of the records it inserted, which the store's
// undo brings back no file for and so are removed here after a discard.
#include "library/ComicIndexer.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

#include "archives/ZEPHArchiveManager.h"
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
    dev_t device;
    ino_t inode;
    bool operator<(const FileId& o) const { return std::tie(device, inode) < std::tie(o.device, o.inode); }
};

enum class Kind { Missing, File, Folder, FolderLink };

// What an entry met in a walk is; a link to a folder is told apart so that
// the walk never enters it.
Kind kindOfEntry(const QString& path, FileId* id = nullptr) {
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

bool isMacOSXPath(const QString& path) {
    const ComicBookRegexpPtr macosx = ComicBookUtils::regexpForMACOSXMetadata();
    return macosx && macosx->matches(path);
}

// The names in a folder in the order a person reads them ("Issue 9" before
// "Issue 10"); none when it cannot be read.
QStringList sortedEntries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(size_t(names.size()));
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
        if (!hasSubfolder) possibleFolderComics.append(folder);
    }

private:
    void list(const QString& folder, bool* hasSubfolder) {
        for (const QString& name : sortedEntries(folder)) {
            const QString path = childPath(folder, name);
            FileId id{};
            const Kind kind = kindOfEntry(path, &id);
            if (kind == Kind::Missing) continue;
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
// besides them is a folder.
bool isFolderComic(const QString& folder, const ComicBookRegexpPtr& comicPattern) {
    bool kept = false;
    for (const QString& name : sortedEntries(folder)) {
        if (comicPattern && comicPattern->matches(name)) continue;
        const Kind kind = kindOfEntry(childPath(folder, name));
        if (kind == Kind::Folder || kind == Kind::FolderLink) return false;
        if (kind != Kind::Missing) kept = true;
    }
    return kept;
}

bool exists(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// --- The stop question -----------------------------------------------------

enum class StopAnswer { Keep, Resume, Discard };

StopAnswer askWhetherToKeep() {
    const Alert alert{L("Importing Stopped"), L("Would you like to keep comics imported so far?"),
                      {L("Yes"), L("Resume Importing"), L("No")}, Alert::Style::Informational};
    switch (Prompter::shared().runAlert(alert)) {
    case 1: return StopAnswer::Resume;
    case 2: return StopAnswer::Discard;
    default: return StopAnswer::Keep;  // "Yes", or an alert closed unanswered: nothing is thrown away
    }
}

// Puts the context's own undo manager back and clears the busy flag, on
// every way out of an import.
class ImportScope {
public:
    ImportScope(bool& busy, ManagedObjectContext& context) : busy_(busy), context_(context) {
        busy_ = true;
    }
    ~ImportScope() {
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
        context_.setUndoManager(private_);
        installed_ = true;
    }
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
    for (const QString& candidate : std::as_const(walk.candidates))
        if (isComicName(comicPattern, candidate)) comics.append(candidate);
    for (const QString& folder : std::as_const(walk.possibleFolderComics))
        if (isFolderComic(folder, comicPattern)) comics.append(folder);
    return comics;
}

bool ComicIndexer::addArchiveToCoreData(ZEPHArchive& archive, bool* isDuplicate, const QVariantMap& docInfo,
                                        const KnownArchiveSizes* existingValues, ComicBook** record, Error* error) {
    if (isDuplicate) *isDuplicate = false;
    if (record) *record = nullptr;
    if (!context_) return false;
    const qint64 size = qint64(archive.size().value_or(0));
    ZEPHArchivedFiles files;
    bool listed = false;
    bool lookUp = !existingValues || existingValues->sizes.contains(size);
    if (!lookUp && archive.type() == ZEPHArchiveTypeZIP) {
        // A ZIP is matched by its uncompressed size as well (its file size
        // changes with the metadata record in its comment). That size is
        // known once the archive is listed; when no comic has it, the
        // search of the library is spared.
        lookUp = !existingValues->complete;
        if (!lookUp) {
            files = ComicBookUtils::sortAndFilterFilenamesInArchive(archive);
            listed = true;
            lookUp = existingValues->uncompressedSizes.contains(qint64(archive.uncompressedSize().value_or(0)));
        }
    }

    if (lookUp) {
        const std::optional<ComicBook*> found = ComicBookUtils::findComicBookForArchive(archive, *context_, &files, error);
        if (!found) return false;
        if (*found) {
            if (isDuplicate) *isDuplicate = true;
            if (record) *record = *found;
            return false;
        }
    } else if (!listed) {
        files = ComicBookUtils::sortAndFilterFilenamesInArchive(archive);
    }
    if (files.isEmpty()) return false;

    ComicBookUtils::moveCoverToFrontOfArchivedFiles(files);
    const bool icon = UserDefaultsController::shared().value(QLatin1String(settings::setCoverAsCustomIcon)).toBool();
    ComicBook* comic = ComicBookUtils::createComicBookFromArchive(archive, files, docInfo, icon, *context_);
    if (record) *record = comic;
    return comic != nullptr;
}

ComicImportResult ComicIndexer::indexComicArchivesAtPaths(const QStringList& paths, ManualGroup* group) {
    ComicImportResult result;
    if (busy_ || !context_) return result;
    ManagedObjectContext& context = *context_;
    if (group && group->managedObjectContext() != &context) group = nullptr;

    ImportScope scope(busy_, context);
    const ModalJob::Scope job;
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

    // What the import changes must be all that the private undo manager
    // holds, or a discard could not put the library back as it was.
    context.processPendingChanges();
    if (!context.save(&result.error)) return finish();
    scope.installPrivateUndoManager();

    const QVariantMap viewingOptions = ComicBookUtils::docInfoValuesFromSettings();
    const bool recursive = recursive_.value_or(
        UserDefaultsController::shared().value(QLatin1String(settings::importFromSubfolders)).toBool());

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

    // The comics for the list, in import order and each once; the cover
    // files this import wrote.
    std::vector<ManagedObject*> listed;
    QSet<const ManagedObject*> listedSet;
    QStringList coverFiles;
    const auto gatherInserted = [&] {
        std::vector<ManagedObject*> inserted = context.insertedObjects();
        for (ManagedObject* object : inserted)
            if (auto* blob = dynamic_cast<BinaryBlob*>(object)) {
                const QString file = BinaryBlob::filePathForUuid(blob->currentUuid());
                if (!file.isEmpty()) coverFiles.append(file);
            }
        return inserted;
    };
    const auto showStatus = [&] {
        session->setValueForKeyPath(
            kStatus, L("%1 imported, %2 duplicates ignored").arg(result.imported).arg(result.duplicates));
    };

    StopAnswer answer = StopAnswer::Keep;
    for (qsizetype i = 0; i < comics.size(); ++i) {
        if (ModalJob::stopRequested()) {
            // The application is ending: what was imported stays, as "Yes" keeps it.
            result.outcome = ComicImportResult::Outcome::Kept;
            break;
        }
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
        if (!exists(path)) {
            ++result.skipped;
            continue;
        }

        bool created = false, duplicate = false;
        ComicBook* record = nullptr;
        qint64 size = 0, uncompressedSize = 0;
        {
            // The archive lives for this comic only.
            const ZEPHArchivePtr archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path);
            if (!archive) {
                ++result.skipped;
                continue;
            }
            size = qint64(archive->size().value_or(0));
            Error searchError;
            created = addArchiveToCoreData(*archive, &duplicate, viewingOptions, &knownSizes, &record, &searchError);
            uncompressedSize = qint64(archive->uncompressedSize().value_or(0));  // known once listed
            if (!created && !duplicate && !searchError.isNull()) {
                ++result.skipped;
                continue;
            }
        }
        if (!created && !duplicate) {
            ++result.withoutPages;
            continue;
        }
        if (record && !listedSet.contains(record)) {
            listedSet.insert(record);
            listed.push_back(record);
        }
        if (duplicate) {
            ComicBookUtils::syncMetadataWithModel(record);
            ++result.duplicates;
            showStatus();
            continue;
        }
        ++result.imported;
        showStatus();
        knownSizes.sizes.insert(size);
        knownSizes.uncompressedSizes.insert(uncompressedSize);
        if (result.imported % kSaveEvery == 0) {
            const std::vector<ManagedObject*> inserted = gatherInserted();
            context.processPendingChanges();
            if (!context.save(&result.error)) {
                result.outcome = ComicImportResult::Outcome::Stopped;
                break;
            }
            // Saved covers need not stay in memory: the grid reads them back when shown.
            for (ManagedObject* object : inserted)
                if (auto* blob = dynamic_cast<BinaryBlob*>(object)) blob->setCachedData(QByteArray());
        }
    }
    if (result.outcome == ComicImportResult::Outcome::NotRun) result.outcome = ComicImportResult::Outcome::Finished;

    gatherInserted();
    context.processPendingChanges();

    if (result.outcome == ComicImportResult::Outcome::Discarded) {
        scope.undoEverything();
        context.processPendingChanges();
        scope.restore();
        if (context.save(&result.error)) {
            // The store names none of these covers any more.
            for (const QString& file : std::as_const(coverFiles)) {
                struct stat st {};
                if (::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode)) QFile::remove(file);
            }
        }
        return finish();
    }

    if (group) {
        QSet<const ManagedObject*> members;
        for (ManagedObject* member : group->members())
            if (const ManagedObject* comic = member->objectForKey(QStringLiteral("comicBook"))) members.insert(comic);
        std::vector<ManagedObject*> joining;
        for (ManagedObject* comic : listed)
            if (!members.contains(comic)) joining.push_back(comic);
        result.addedToList = int(group->addComicBooks(joining).size());
        context.processPendingChanges();
        if (renumber_ && result.addedToList > 0) renumber_(group);
    }

    Error saveError;
    if (!context.save(&saveError) && result.error.isNull()) result.error = saveError;
    return finish();
}

}  // namespace vlm
