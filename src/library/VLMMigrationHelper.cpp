// The two store upgrades. The older models are described in LegacyModels.cpp;
// what each upgrade makes of their records:
//
//   version 4 -> 5          the new store gets
//   ---------------------   ------------------------------------------------
//   reference records,      copies of every record, made before any comic
//   smart lists, lists      (lists with their seven keys, members rebuilt)
//   ComicBook               every attribute; a negative archiveSize becomes 0
//   Credit                  person, and the copy of its role; the primary
//                           artist, else the primary writer, follows its credit
//   ComicPage               every attribute; in a PDF comic the name is the
//                           part after the last "_"
//   Bookmark (of a page)    name, the new page, owned by the new reading state
//   ComicDocInfo            every attribute
//   ManualGroupMember       displayOrder, in the copy of its list
//   BinaryBlob              the old uuid, so the cover file is the same
//
//   earlier -> version 4    the new store gets
//   ---------------------   ------------------------------------------------
//   reference records       copies of every record, made before any comic
//   ComicBook               every attribute but url, issue and cover bytes;
//                           issueLabel from issue; archiveSize the file's
//                           size now (0 when unreadable); dateAdded now;
//                           archiveType, lastReadingDate, readingCount from
//                           the old reading state
//   ComicDocInfo            the old reading state's other attributes and the
//                           comic's location (a comic without one gets one)
//   Credit, ComicPage       as they were
//   BinaryBlob              the cover bytes, written to the cover file
#include "library/VLMMigrationHelper.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <mutex>

#include "archives/ZEPHArchive.h"
#include "library/BinaryBlob.h"
#include "library/ComicDocInfo.h"
#include "library/LegacyModels.h"
#include "library/LibraryModel.h"
#include "library/MigrationUtilities.h"
#include "library/Prompter.h"
#include "library/StoreFiles.h"
#include "library/TSRUtilities.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"
#include "platform/UserDefaults.h"

namespace vlm {

namespace {

bool notAvailable(const QString& name, const QString& from, Error* error) {
    setError(error, MigrationUtilities::errorDomain(), 0,
             L("This version of Vellumine cannot upgrade this library yet (%1).").arg(name), from);
    return false;
}

QHash<QString, VLMMigrationHelper::Step>& steps() {
    static QHash<QString, VLMMigrationHelper::Step> table = [] {
        QHash<QString, VLMMigrationHelper::Step> t;
        // A version step upgrades the store in place: its two paths are the same.
        t.insert(VLMMigrationHelper::stepName(4, 5), [](const QString& from, const QString&, Error* error) {
            return VLMMigrationHelper::migrateV4toV5Store(from, error);
        });
        t.insert(VLMMigrationHelper::betaStepName(), [](const QString& from, const QString& to, Error* error) {
            return VLMMigrationHelper::migrateBetaStore(from, to, error);
        });
        return t;
    }();
    return table;
}

std::mutex& lock() {
    static std::mutex m;
    return m;
}

// Set by tests; the upgrades run on the main thread only.
struct Settings {
    ProgressSessionFactory sessionFactory;
    VLMMigrationHelper::TestHooks hooks;
};
Settings& settings() {
    static Settings s;
    return s;
}

constexpr qint64 kPresentedCode = 1;  // an upgrade error already shown by the upgrade itself

const QStringList& referenceEntities() {
    static const QStringList names = {"Genre", "Publisher", "Series", "Role", "Language", "Country", "Tag"};
    return names;
}

const QStringList& listKeys() {
    static const QStringList keys = {"name",         "priority",           "isEditable",      "isDefault",
                                     "selectorName", "sortDescriptorsData", "tableColumnsData"};
    return keys;
}

bool failWith(Error* error, const QString& message, const QString& path, const Error& underlying = {}) {
    setError(error, MigrationUtilities::errorDomain(), 0, message, path,
             underlying.isNull() ? nullptr : std::make_shared<const Error>(underlying));
    return false;
}

// The modal progress dialog of an upgrade: shown before anything is read,
// its button hidden, so nothing can stop an upgrade halfway.
class UpgradeDialog {
public:
    UpgradeDialog() {
        const auto& factory = settings().sessionFactory;
        session_ = factory ? factory() : makeProgressSession();
        session_->beginModalSession();
        set("windowTitle", L("Vellumine Upgrade"));
        set("message", L("Migrating Comic Library Data..."));
        set("isCancelHidden", true);
        set("filename", L("Preparing..."));
        set("currentIndex", 0);
        set("maxIndex", 1);
        session_->runModalSession();
    }
    ~UpgradeDialog() {
        session_->endModalSession();
        session_->closeWindow();
    }
    UpgradeDialog(const UpgradeDialog&) = delete;
    UpgradeDialog& operator=(const UpgradeDialog&) = delete;

    void set(const char* key, const QVariant& value) {
        session_->setValueForKeyPath(QStringLiteral("properties.") + QLatin1String(key), value);
    }
    // The session runs between comics; its answer is not asked for, as
    // the button that could stop it is hidden.
    void run() { session_->runModalSession(); }
    void finishing() {
        set("filename", L("Finishing..."));
        set("currentIndex", 0);
        set("maxIndex", 0);
        run();
    }

private:
    std::unique_ptr<ProgressSession> session_;
};

using IdentifierMap = QHash<ManagedObjectID, ManagedObjectID>;

// Copies every record of `entity` (all attributes, or `keys`) from one
// context into the other and notes which copy belongs to which original.
// The identifiers of the copies are noted after the save that follows, in
// `recordIdentifiers`.
struct Cloned {
    std::vector<std::pair<ManagedObjectID, ManagedObject*>> pairs;
    void recordIdentifiers(IdentifierMap& map) const {
        for (const auto& [old, copy] : pairs) map.insert(old, copy->objectID());
    }
};

bool cloneEntity(const QString& entity, ManagedObjectContext& from, ManagedObjectContext& to,
                 const std::optional<QStringList>& keys, Cloned& cloned, Error* error) {
    Error fetchError;
    FetchRequest request(entity);
    request.includesSubentities = false;
    const auto originals = from.executeFetchRequest(request, &fetchError);
    if (!originals)
        return failWith(error, L("The %1 records of the old library cannot be read.").arg(entity), {}, fetchError);
    const auto copies = MigrationUtilities::cloneManagedObjectsOfEntityForName(entity, *originals, &to, keys);
    if (copies.size() != originals->size())
        return failWith(error, L("The %1 records cannot be copied.").arg(entity), {});
    for (size_t i = 0; i < copies.size(); ++i) cloned.pairs.emplace_back((*originals)[i]->objectID(), copies[i]);
    return true;
}

// The identifiers of every comic, in key order: the upgrades page through
// them, so each batch is read by key and nothing grows with the library.
std::optional<std::vector<ManagedObjectID>> comicIdentifiers(ManagedObjectContext& context, Error* error) {
    Error fetchError;
    const auto comics = context.executeFetchRequest(FetchRequest(QStringLiteral("ComicBook")), &fetchError);
    if (!comics) {
        failWith(error, L("The comics of the old library cannot be read."), {}, fetchError);
        return std::nullopt;
    }
    std::vector<ManagedObjectID> ids;
    ids.reserve(comics->size());
    for (ManagedObject* comic : *comics) ids.push_back(comic->objectID());
    std::sort(ids.begin(), ids.end(),
              [](const ManagedObjectID& a, const ManagedObjectID& b) { return a.primaryKey() < b.primaryKey(); });
    context.reset();
    return ids;
}

// The next batch of old comics, read by key; the test hook may fail it.
std::optional<std::vector<ManagedObject*>> readBatch(ManagedObjectContext& context,
                                                     const std::vector<ManagedObjectID>& ids, size_t start,
                                                     int batchNumber, Error* error) {
    const auto& hook = settings().hooks.beforeBatch;
    Error readError;
    if (hook && !hook(batchNumber, &readError)) {
        failWith(error, L("The comics of the old library cannot be read."), {}, readError);
        return std::nullopt;
    }
    std::vector<ManagedObject*> batch;
    const size_t end = std::min(ids.size(), start + size_t(VLMMigrationHelper::batchLimit()));
    for (size_t i = start; i < end; ++i) {
        ManagedObject* comic = context.existingObjectWithID(ids[i], &readError);
        if (!comic) {
            failWith(error, L("The comics of the old library cannot be read."), {}, readError);
            return std::nullopt;
        }
        batch.push_back(comic);
    }
    return batch;
}

// Everything a copy of one comic needs from the run.
class RecordCopier {
public:
    RecordCopier(ManagedObjectContext& target, const IdentifierMap& counterparts)
        : target_(target), counterparts_(counterparts) {}

    // The copy of an old reference record or list in the target context.
    ManagedObject* counterpart(const ManagedObject* old) const {
        if (!old) return nullptr;
        const auto it = counterparts_.constFind(old->objectID());
        return it == counterparts_.constEnd() ? nullptr : target_.objectWithID(*it);
    }

    ManagedObject* insert(const QString& entity) { return target_.insertNewObject(entity); }

    // Sets on `copy` the old record's saved attribute values that its entity
    // has, less the keys in `skip`.
    static void copyAttributes(const ManagedObject* old, ManagedObject* copy, const QVariantMap& overrides = {},
                               const QStringList& skip = {}) {
        QVariantMap values = old->committedValuesForKeys(old->entity()->attributeNames());
        for (auto it = overrides.begin(); it != overrides.end(); ++it) values.insert(it.key(), it.value());
        for (auto it = values.begin(); it != values.end(); ++it)
            if (!skip.contains(it.key()) && copy->entity()->attribute(it.key())) copy->setValueForKey(it.key(), it.value());
    }

    void copyReferences(const ManagedObject* old, ManagedObject* comic) const {
        for (const char* key : {"publisher", "series", "genre", "language", "country"})
            if (ManagedObject* copy = counterpart(old->objectForKey(QLatin1String(key))))
                comic->setValueForKey(QLatin1String(key), objectValue(copy));
        for (ManagedObject* tag : old->objectsForKey(QStringLiteral("tags")))
            if (ManagedObject* copy = counterpart(tag)) comic->addObject(QStringLiteral("tags"), copy);
    }

    // New credits for the old ones; answers the old-to-new pairs.
    std::vector<std::pair<const ManagedObject*, ManagedObject*>> copyCredits(const ManagedObject* old,
                                                                             ManagedObject* comic) {
        std::vector<std::pair<const ManagedObject*, ManagedObject*>> pairs;
        for (ManagedObject* credit : old->objectsForKey(QStringLiteral("credits"))) {
            ManagedObject* copy = insert(QStringLiteral("Credit"));
            copy->setValueForKey(QStringLiteral("person"), credit->valueForKey(QStringLiteral("person")));
            if (ManagedObject* role = counterpart(credit->objectForKey(QStringLiteral("role"))))
                copy->setValueForKey(QStringLiteral("role"), objectValue(role));
            comic->addObject(QStringLiteral("credits"), copy);
            pairs.emplace_back(credit, copy);
        }
        return pairs;
    }

private:
    ManagedObjectContext& target_;
    const IdentifierMap& counterparts_;
};

// ---------------------------------------------------------------------------
// Version 4 to version 5

// A PDF comic's pages were named "<document>_<page file>"; the page file is the name now.
QString version5PageName(const QString& name) {
    const qsizetype cut = name.lastIndexOf(QLatin1Char('_'));
    return cut < 0 ? name : name.mid(cut + 1);
}

void copyVersion4Comic(const ManagedObject* old, RecordCopier& copier) {
    ManagedObject* comic = copier.insert(QStringLiteral("ComicBook"));
    QVariantMap overrides;
    // A size read through 32 bits by an older import can be negative: no
    // size is known then. Sizes of files over 2 GiB are kept as they are.
    if (old->valueForKey(QStringLiteral("archiveSize")).toLongLong() < 0) overrides.insert("archiveSize", 0);
    RecordCopier::copyAttributes(old, comic, overrides);
    copier.copyReferences(old, comic);

    const ManagedObject* primaryArtist = old->objectForKey(QStringLiteral("primaryArtist"));
    const ManagedObject* primaryWriter = old->objectForKey(QStringLiteral("primaryWriter"));
    for (const auto& [credit, copy] : copier.copyCredits(old, comic)) {
        if (credit == primaryArtist)
            comic->setValueForKey(QStringLiteral("primaryArtist"), objectValue(copy));
        else if (credit == primaryWriter)
            comic->setValueForKey(QStringLiteral("primaryWriter"), objectValue(copy));
    }

    const bool pdf = old->valueForKey(QStringLiteral("archiveType")).toLongLong() == ZEPHArchiveTypePDF;
    std::vector<ManagedObject*> bookmarks;
    for (ManagedObject* page : old->objectsForKey(QStringLiteral("pages"))) {
        ManagedObject* copy = copier.insert(QStringLiteral("ComicPage"));
        QVariantMap pageOverrides;
        if (pdf) pageOverrides.insert("name", version5PageName(page->valueForKey(QStringLiteral("name")).toString()));
        RecordCopier::copyAttributes(page, copy, pageOverrides);
        comic->addObject(QStringLiteral("pages"), copy);
        if (const ManagedObject* bookmark = page->objectForKey(QStringLiteral("bookmark"))) {
            ManagedObject* newBookmark = copier.insert(QStringLiteral("Bookmark"));
            newBookmark->setValueForKey(QStringLiteral("name"), bookmark->valueForKey(QStringLiteral("name")));
            newBookmark->setValueForKey(QStringLiteral("page"), objectValue(copy));
            bookmarks.push_back(newBookmark);
        }
    }

    if (const ManagedObject* docInfo = old->objectForKey(QStringLiteral("docInfo"))) {
        ManagedObject* copy = copier.insert(QStringLiteral("ComicDocInfo"));
        RecordCopier::copyAttributes(docInfo, copy);
        comic->setValueForKey(QStringLiteral("docInfo"), objectValue(copy));
        for (ManagedObject* bookmark : bookmarks) bookmark->setValueForKey(QStringLiteral("owner"), objectValue(copy));
    }

    for (ManagedObject* member : old->objectsForKey(QStringLiteral("manualGroupMembers"))) {
        ManagedObject* list = copier.counterpart(member->objectForKey(QStringLiteral("group")));
        if (!list) continue;  // a membership of no list shows nowhere
        ManagedObject* copy = copier.insert(QStringLiteral("ManualGroupMember"));
        copy->setValueForKey(QStringLiteral("displayOrder"), member->valueForKey(QStringLiteral("displayOrder")));
        copy->setValueForKey(QStringLiteral("group"), objectValue(list));
        copy->setValueForKey(QStringLiteral("comicBook"), objectValue(comic));
    }

    // The cover file is named by the uuid: the new record names the same file.
    if (const ManagedObject* blob = old->objectForKey(QStringLiteral("coverThumbnail"))) {
        ManagedObject* copy = copier.insert(QStringLiteral("BinaryBlob"));
        copy->setValueForKey(QStringLiteral("uuid"), blob->valueForKey(QStringLiteral("uuid")));
        comic->setValueForKey(QStringLiteral("coverThumbnail"), objectValue(copy));
    }
}

// What both upgrades keep while they run, from the moment both stores are open.
struct CopyRun {
    UpgradeDialog& dialog;
    ManagedObjectContext& oldContext;
    std::shared_ptr<PersistentStoreCoordinator> newStore;
    IdentifierMap counterparts = {};
    std::vector<ManagedObjectID> comics = {};
    size_t copied = 0;
    int batchNumber = 0;

    // Copies the reference records (and the lists, when asked) before any
    // comic, and notes each copy's identifier for the comics to find.
    bool cloneReferences(bool withLists, Error* error) {
        ManagedObjectContext context(newStore);
        Cloned cloned;
        const QStringList whole = withLists ? referenceEntities() + QStringList{"SmartGroup"} : referenceEntities();
        for (const QString& entity : whole)
            if (!cloneEntity(entity, oldContext, context, std::nullopt, cloned, error)) return false;
        if (withLists && !cloneEntity(QStringLiteral("ManualGroup"), oldContext, context, listKeys(), cloned, error))
            return false;
        if (!saveBatch(context, error)) return false;
        cloned.recordIdentifiers(counterparts);
        return true;
    }

    // Saves a batch's new records and lets the old ones go.
    bool saveBatch(ManagedObjectContext& context, Error* error) {
        Error saveError;
        if (!context.save(&saveError))
            return failWith(error, L("The new library cannot be saved."), newStore->storePath(), saveError);
        oldContext.reset();
        return true;
    }
};

// The version 4 upgrade.
struct Version4Run : CopyRun {
    // Copies the next batch into a context of its own, saved and let go at
    // its end. Sets *finished when no comic was left.
    bool copyBatch(bool* finished, Error* error) {
        const auto batch = readBatch(oldContext, comics, copied, ++batchNumber, error);
        if (!batch) return false;
        if (batch->empty()) {
            *finished = true;
            return true;
        }
        const int total = int(comics.size());
        dialog.set("filename", QStringLiteral("-"));
        dialog.set("currentIndex", int(copied));
        dialog.set("maxIndex", total);
        ManagedObjectContext context(newStore);
        RecordCopier copier(context, counterparts);
        for (ManagedObject* old : *batch) {
            dialog.run();
            ++copied;
            const int counter = int(copied);
            dialog.set("filename", old->valueForKey(QStringLiteral("title")));
            dialog.set("currentIndex", counter);
            dialog.set("statusString", L("Migrated %1 out of %2 comics (%3% done)")
                                           .arg(counter)
                                           .arg(total)
                                           .arg(counter * 100.0 / total, 0, 'f', 2));
            copyVersion4Comic(old, copier);
            oldContext.refreshObject(old, false);
        }
        return saveBatch(context, error);
    }
};

// ---------------------------------------------------------------------------
// The earlier generation to version 4

QString localPath(const QString& url) {
    if (url.startsWith(QLatin1String("file:"))) return QUrl(url).toLocalFile();
    return url;
}

// The upgrade of the earlier generation's store.
struct EarlierRun : CopyRun {
    QStringList coverFiles = {};  // written by this run; removed again when it fails
    QDateTime now = QDateTime::currentDateTimeUtc();

    bool copyComic(const ManagedObject* old, RecordCopier& copier, Error* error) {
        ManagedObject* comic = copier.insert(QStringLiteral("ComicBook"));
        const QString path = localPath(old->valueForKey(QStringLiteral("url")).toString());
        const QVariant issue = old->valueForKey(QStringLiteral("issue"));
        QVariantMap values;
        if (!issue.isNull() && issue.isValid()) values.insert("issueLabel", QString::number(issue.toLongLong()));
        const QFileInfo file(path);
        values.insert("archiveSize", !path.isEmpty() && file.isFile() && file.isReadable() ? file.size() : 0);
        values.insert("dateAdded", now);
        RecordCopier::copyAttributes(old, comic, values, {"url", "issue", "coverThumbnailData"});
        copier.copyReferences(old, comic);
        copier.copyCredits(old, comic);
        for (ManagedObject* page : old->objectsForKey(QStringLiteral("pages"))) {
            ManagedObject* copy = copier.insert(QStringLiteral("ComicPage"));
            RecordCopier::copyAttributes(page, copy);
            comic->addObject(QStringLiteral("pages"), copy);
        }

        // Every comic keeps its file's location, with or without an old reading state.
        auto* docInfo = dynamic_cast<ComicDocInfo*>(copier.insert(QStringLiteral("ComicDocInfo")));
        if (!docInfo) return failWith(error, L("The new library cannot hold reading states."), {});
        const QStringList moved = {"archiveSize", "archiveType", "lastReadingDate", "readingCount"};
        if (const ManagedObject* state = old->objectForKey(QStringLiteral("docInfo"))) {
            RecordCopier::copyAttributes(state, docInfo, {}, moved);
            for (const QString& key : {QStringLiteral("archiveType"), QStringLiteral("lastReadingDate"),
                                       QStringLiteral("readingCount")})
                comic->setValueForKey(key, state->valueForKey(key));
        }
        if (!path.isEmpty()) docInfo->setUrl(path);
        comic->setValueForKey(QStringLiteral("docInfo"), objectValue(docInfo));

        auto* blob = dynamic_cast<BinaryBlob*>(copier.insert(QStringLiteral("BinaryBlob")));
        if (!blob) return failWith(error, L("The new library cannot hold covers."), {});
        const QByteArray cover = old->valueForKey(QStringLiteral("coverThumbnailData")).toByteArray();
        if (!cover.isEmpty()) {
            if (!blob->setData(cover))
                return failWith(error, L("The cover of \"%1\" cannot be written.")
                                           .arg(old->valueForKey(QStringLiteral("title")).toString()),
                                BinaryBlob::filePathForUuid(blob->currentUuid()));
            coverFiles << BinaryBlob::filePathForUuid(blob->currentUuid());
        }
        comic->setValueForKey(QStringLiteral("coverThumbnail"), objectValue(blob));
        return true;
    }

    bool copyBatch(bool* finished, bool* readFailed, Error* error) {
        const auto batch = readBatch(oldContext, comics, copied, ++batchNumber, error);
        if (!batch) {
            *readFailed = true;
            return false;
        }
        if (batch->empty()) {
            *finished = true;
            return true;
        }
        dialog.set("filename", QStringLiteral("-"));
        dialog.set("currentIndex", 0);
        dialog.set("maxIndex", int(batch->size()));
        ManagedObjectContext context(newStore);
        RecordCopier copier(context, counterparts);
        int position = 0;
        for (ManagedObject* old : *batch) {
            dialog.run();
            dialog.set("filename", old->valueForKey(QStringLiteral("title")));
            dialog.set("currentIndex", ++position);
            dialog.set("statusString", L("Migrated %1 comics").arg(copied));
            ++copied;
            if (!copyComic(old, copier, error)) return false;
            oldContext.refreshObject(old, false);
        }
        return saveBatch(context, error);
    }
};

// The "Migration Failed" alert of a comic that cannot be read from the earlier store.
void presentMigrationFailure(const Error& error) {
    QString address = UserDefaultsController::shared().value(QStringLiteral("supportEmailAddress")).toString();
    if (address.isEmpty()) address = QStringLiteral("the Vellumine support team");
    const Error& cause = error.underlying ? *error.underlying : error;
    Alert alert;
    alert.message = QStringLiteral("Migration Failed");
    alert.informativeText =
        QStringLiteral("%1\n\n%2")
            .arg(L("Please write to %1 about the following error, so that we can help you recover your library:")
                     .arg(address))
            .arg(cause.message.isEmpty() ? cause.describe() : cause.message);
    alert.buttons = {L("OK")};
    alert.style = Alert::Style::Critical;
    Prompter::shared().runAlert(alert);
}

// The old store is read from a private copy beside the new one: opening a
// store whose last save was interrupted plays its journal back, and that
// must happen to the copy, never to the file the user keeps.
std::optional<QString> readableCopy(const QString& store, const QString& besidePath, Error* error) {
    const auto copy = TSRUtilities::pathWithUniqueCounter(besidePath + QStringLiteral(".reading"));
    if (!copy) {
        failWith(error, L("No room for a working copy of the old library beside %1.").arg(besidePath), store);
        return std::nullopt;
    }
    if (!StoreFiles::copy(store, *copy, error)) return std::nullopt;
    return copy;
}

std::unique_ptr<ManagedObjectContext> openStore(const QString& path, const QString& modelName, Error* error) {
    Error modelError;
    auto model = MigrationUtilities::modelNamed(modelName, &modelError);
    if (!model) {
        failWith(error, modelError.message, path, modelError);
        return nullptr;
    }
    return MigrationUtilities::createRetainedCoreDataStackWithStorePath(
        path, model, PersistentStoreCoordinator::SQLiteStoreType(), error);
}

// A new, empty store of `modelName` at `path`; its metadata "version"
// reaches the file with the first save.
std::shared_ptr<PersistentStoreCoordinator> createNewStore(const QString& path, const QString& modelName,
                                                           const QString& version, Error* error) {
    Error modelError;
    auto model = MigrationUtilities::modelNamed(modelName, &modelError);
    if (!model) {
        failWith(error, modelError.message, path, modelError);
        return nullptr;
    }
    // Side files left by a store that once stood here would be played back
    // into the new one; the path check has already removed that store.
    for (const QString& suffix : StoreFiles::sideSuffixes())
        if (QFileInfo(path + suffix).isFile()) QFile::remove(path + suffix);
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(model);
    Error openError;
    if (!coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), path, &openError)) {
        failWith(error, L("The new library cannot be created."), path, openError);
        return nullptr;
    }
    QVariantMap metadata = coordinator->metadata();
    metadata.insert(QStringLiteral("version"), version);
    coordinator->setMetadata(metadata);
    return coordinator;
}

void registerModels() {
    LegacyModels::registerModels();
    LibraryModel::registerModel();
}

// Runs the batches until none is left. Nothing here throws on purpose; an
// exception from below (memory running out) becomes an error like any other.
template <typename Run>
bool copyAllBatches(Run& run, Error* error, bool* readFailed = nullptr) {
    try {
        bool finished = false;
        bool failedRead = false;
        while (!finished) {
            bool ok = false;
            if constexpr (requires { run.copyBatch(&finished, &failedRead, error); })
                ok = run.copyBatch(&finished, &failedRead, error);
            else
                ok = run.copyBatch(&finished, error);
            if (!ok) {
                if (readFailed) *readFailed = failedRead;
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        setError(error, QStringLiteral("MigrationException"), 0, QString::fromLocal8Bit(e.what()));
        return false;
    }
}

// Copies the version 4 store at `source` into a new version 5 store at `target`.
bool copyVersion4Store(const QString& source, const QString& original, const QString& target,
                       UpgradeDialog& dialog, Error* error) {
    Error openError;
    auto oldContext = openStore(source, LegacyModels::version4Name(), &openError);
    if (!oldContext) return failWith(error, L("The old library cannot be opened."), original, openError);
    auto newStore = createNewStore(target, LibraryModel::name(), QStringLiteral("5"), error);
    if (!newStore) return false;
    Version4Run run{{dialog, *oldContext, newStore}};
    if (!run.cloneReferences(true, error)) return false;
    auto ids = comicIdentifiers(*oldContext, error);
    if (!ids) return false;
    run.comics = std::move(*ids);
    return copyAllBatches(run, error);
}

// Puts the new store in the old one's place and the old one aside. The
// store's path holds a store at every moment but between the two renames;
// when the second fails the old store goes back.
bool swapIntoPlace(const QString& storePath, const QString& newPath, Error* error) {
    const auto& rename = settings().hooks.rename;
    const auto aside = TSRUtilities::pathWithUniqueCounter(storePath + QStringLiteral(".old"));
    Error moveError;
    if (!aside || !StoreFiles::move(storePath, *aside, &moveError, rename))
        return failWith(error,
                        L("The old library cannot be moved aside; it is still in use and the upgraded "
                          "library was left at %1.")
                            .arg(newPath),
                        storePath, moveError);
    if (StoreFiles::move(newPath, storePath, &moveError, rename)) return true;
    Error restoreError;
    if (!StoreFiles::move(*aside, storePath, &restoreError, rename))
        return failWith(error,
                        L("The upgraded library cannot be moved into place. The old library is at %1, "
                          "the upgraded one at %2.")
                            .arg(*aside, newPath),
                        storePath, moveError);
    return failWith(error,
                    L("The upgraded library cannot be moved into place; the old library is still in use and "
                      "the upgraded one was left at %1.")
                        .arg(newPath),
                    storePath, moveError);
}

// Copies the earlier store at `source` into a new version 4 store at `target`.
bool copyEarlierStore(const QString& source, const QString& original, const QString& target,
                      UpgradeDialog& dialog, QStringList* coverFiles, bool* readFailed, Error* error) {
    // The two pre-release models differ in the pages' hidden flag; a store
    // without it is refused by the newer of the two.
    Error openError;
    auto oldContext = openStore(source, LegacyModels::beta1Name(), &openError);
    if (!oldContext && openError.code == PersistentStoreCoordinator::IncompatibleModel)
        oldContext = openStore(source, LegacyModels::beta0Name(), &openError);
    if (!oldContext) return failWith(error, L("The earlier library cannot be opened."), original, openError);
    FetchRequest probe(QStringLiteral("ComicPage"));
    probe.fetchLimit = 1;
    if (!oldContext->executeFetchRequest(probe, &openError))
        return failWith(error, L("The earlier library cannot be read."), original, openError);
    oldContext->reset();

    auto newStore = createNewStore(target, LegacyModels::version4Name(), QStringLiteral("4"), error);
    if (!newStore) return false;
    EarlierRun run{{dialog, *oldContext, newStore}};
    const bool ok = [&] {
        if (!run.cloneReferences(false, error)) return false;
        auto ids = comicIdentifiers(*oldContext, error);
        if (!ids) {
            *readFailed = true;
            return false;
        }
        run.comics = std::move(*ids);
        return copyAllBatches(run, error, readFailed);
    }();
    *coverFiles = run.coverFiles;
    return ok;
}

}  // namespace

QString VLMMigrationHelper::stepName(int storedVersion, int applicationVersion) {
    return QStringLiteral("migrateV%1toV%2Store:").arg(storedVersion).arg(applicationVersion);
}

bool VLMMigrationHelper::respondsToSelector(const QString& name) {
    std::lock_guard guard(lock());
    return steps().contains(name);
}

void VLMMigrationHelper::registerStep(const QString& name, Step step) {
    std::lock_guard guard(lock());
    if (step)
        steps().insert(name, std::move(step));
    else
        steps().remove(name);
}

bool VLMMigrationHelper::perform(const QString& name, const QString& from, const QString& to, Error* error) {
    Step step;
    {
        std::lock_guard guard(lock());
        step = steps().value(name);
    }
    if (!step) return notAvailable(name, from, error);
    return step(from, to, error);
}

void VLMMigrationHelper::setProgressSessionFactory(ProgressSessionFactory factory) {
    settings().sessionFactory = std::move(factory);
}

void VLMMigrationHelper::setTestHooks(TestHooks hooks) { settings().hooks = std::move(hooks); }

bool VLMMigrationHelper::migrateV4toV5Store(const QString& storePath, Error* error) {
    registerModels();
    UpgradeDialog dialog;
    const auto newPath = TSRUtilities::pathWithUniqueCounter(storePath + QStringLiteral(".new"));
    // The path check has told the user why when it refuses.
    if (!newPath || !MigrationUtilities::validatePathForNewStore(*newPath))
        return failWith(error, L("The upgraded library cannot be written beside %1.").arg(storePath), storePath);
    Error failure;
    const auto source = readableCopy(storePath, *newPath, &failure);
    bool ok = source.has_value();
    if (ok) {
        ok = copyVersion4Store(*source, storePath, *newPath, dialog, &failure);
        StoreFiles::remove(*source);
    }
    dialog.finishing();
    if (!ok) {
        StoreFiles::remove(*newPath);
        if (error) *error = failure;
        return false;
    }
    return swapIntoPlace(storePath, *newPath, error);
}

bool VLMMigrationHelper::migrateBetaStore(const QString& betaStorePath, const QString& version4StorePath,
                                          Error* error) {
    registerModels();
    UpgradeDialog dialog;
    if (!MigrationUtilities::validatePathForNewStore(version4StorePath))
        return failWith(error, L("The library cannot be written at %1.").arg(version4StorePath), betaStorePath);
    Error failure;
    const auto source = readableCopy(betaStorePath, version4StorePath, &failure);
    if (!source) {
        if (error) *error = failure;
        return false;
    }
    QStringList coverFiles;
    bool readFailed = false;
    const bool ok =
        copyEarlierStore(*source, betaStorePath, version4StorePath, dialog, &coverFiles, &readFailed, &failure);
    StoreFiles::remove(*source);
    dialog.finishing();
    if (ok) return true;
    // Nothing of the new library stays: neither its store nor the covers written for it.
    StoreFiles::remove(version4StorePath);
    for (const QString& file : std::as_const(coverFiles)) QFile::remove(file);
    if (readFailed) {
        presentMigrationFailure(failure);
        failure = Error{MigrationUtilities::errorDomain(), kPresentedCode, failure.message, failure.path, {},
                        std::make_shared<const Error>(failure)};
    }
    if (error) *error = failure;
    return false;
}

bool VLMMigrationHelper::wasPresented(const Error& error) {
    return error.domain == MigrationUtilities::errorDomain() && error.code == kPresentedCode;
}

}  // namespace vlm
