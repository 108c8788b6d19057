/*
 * Opens the library's store, bringing an older one up to date first, and hands out one managed
 * object context for it. The first managedObjectContext() call runs buildContext(), which upgrades
 * or checks the file, opens it, fills the reference lists and the built-in groups, and attaches
 * the undo manager last. When the store cannot be opened, the result is null and the run ends
 * through terminate(), either directly or after the alert that reportOpenFailure() queues for the
 * main thread. The process-wide populator and completer are read during that build, so they must
 * be set before it to have an effect.
 */
#include "library/ComicAppDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>
#include <cstdlib>

#include "library/BinaryBlob.h"
#include "library/DefaultSettings.h"
#include "library/LibraryModel.h"
#include "library/MigrationUtilities.h"
#include "library/ProgressSession.h"
#include "library/ProgressWindow.h"
#include "library/Prompter.h"
#include "library/Resources.h"
#include "library/TSRProgressHandler.h"
#include "library/VLMMigrationHelper.h"
#include "platform/Localized.h"
#include "platform/MainThread.h"
#include "platform/ManagedObjectContext.h"
#include "platform/UndoManager.h"
#include "platform/ManagedObjectModel.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/StandardFolders.h"
#include "platform/UserDefaults.h"

namespace vlm {

namespace {

const QString kFoundLibrary = QStringLiteral("Found Existing Comic Library");
const QString kRule(20, QLatin1Char('='));

// The reference lists of a new library, in loading order. The Series files
// after the first are loaded whenever Series is being filled, sharing one
// set of names so that a series named in two files is inserted once.
struct ReferenceFile {
    const char* entity;
    const char* file;
    // Handed to populateEntity() as `force`: load the file although the entity has records, as
    // Series does once its first file is in.
    bool always;
};
// The plain Series file has to stand before the forced ones, because it is loaded only while the
// entity is empty.
const ReferenceFile kReferenceFiles[] = {
    {"Genre", "db_default_genres.txt", false},
    {"Publisher", "db_default_publishers.txt", false},
    {"Series", "db_default_series.txt", false},
    {"Series", "db_default_series_marvel.txt", true},
    {"Series", "db_default_series_dc.txt", true},
    {"Series", "db_default_series_manga_jap.txt", true},
    {"Series", "db_default_series_manga_eng.txt", true},
    {"Language", "db_default_languages.txt", false},
    {"Country", "db_default_countries.txt", false},
    {"Role", "db_default_roles.txt", false},
};

Alert alert(const QString& message, const QString& informative, QStringList buttons,
            Alert::Style style = Alert::Style::Warning) {
    Alert a;
    a.message = message;
    a.informativeText = informative;
    a.buttons = std::move(buttons);
    a.style = style;
    return a;
}

// The answer is compared as a button index: with {OK, Cancel}, OK is 0 and any other answer counts
// as a refusal. The alert must offer OK, since indexOf() gives -1 for a missing button.
bool answeredOK(const Alert& a) {
    return Prompter::shared().runAlert(a) == static_cast<int>(a.buttons.indexOf(L("OK")));
}

// The hashes are turned into Base64 text so that openFailureReport() can compare this map directly
// with the one in the store's metadata.
QVariantMap hashesOf(const ManagedObjectModel& model) {
    QVariantMap out;
    const auto hashes = model.entityVersionHashes();
    for (auto it = hashes.begin(); it != hashes.end(); ++it)
        out.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    return out;
}

// The stored version as a whole number; absent when missing or not a number.
std::optional<int> versionOf(const QVariantMap& metadata) {
    // A missing version and an unreadable one both end as absent; checkVersion() tells them apart
    // by looking for the key itself. The value goes through text, so the number 7 and the text " 7
    // " both give 7, while "7.5" gives absent.
    if (!metadata.contains(ComicAppDelegate::versionKey())) return std::nullopt;
    bool ok = false;
    const int v = metadata.value(ComicAppDelegate::versionKey()).toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

bool storeHasRecords(ManagedObjectContext& context) {
    for (const EntityDescription* entity : context.model().entities()) {
        if (entity->superentity()) continue;  // counted with its root
        const auto count = context.countForFetchRequest(FetchRequest(entity->name()));
        // A count that fails is taken as "has records", so a store that cannot be read is not
        // mistaken for a new library and stamped with a version.
        if (!count || *count > 0) return true;
    }
    return false;
}

bool hasNoLists(ManagedObjectContext& context) {
    if (!context.model().entity(QStringLiteral("ManualGroup"))) return false;
    const auto count = context.countForFetchRequest(FetchRequest(QStringLiteral("ManualGroup")));
    // Here a failed count answers false, so lists are not added on a guess.
    return count && *count == 0;
}

}  // namespace

QString ComicAppDelegate::earlierGenerationStorePath() {
    const QString data = userDataFolder();
    // When there is no user data folder the path is empty, and buildContext() then finds no
    // earlier store to upgrade.
    return data.isEmpty() ? QString() : data + QStringLiteral("/Tessarine/Tessarine.sqlstore");
}

namespace {
// The function-local static is built on first use, so setting it works even during the static
// initialisation of another source file. The reference lets the setter and buildContext() share
// one object.
std::function<void(ManagedObjectContext&)>& defaultGroupsPopulator() {
    static std::function<void(ManagedObjectContext&)> populate;
    return populate;
}
std::function<void(ManagedObjectContext&)>& defaultGroupsCompleter() {
    static std::function<void(ManagedObjectContext&)> complete;
    return complete;
}
}  // namespace

void ComicAppDelegate::setDefaultGroupsPopulator(std::function<void(ManagedObjectContext&)> populate) {
    defaultGroupsPopulator() = std::move(populate);
}

void ComicAppDelegate::setDefaultGroupsCompleter(std::function<void(ManagedObjectContext&)> complete) {
    defaultGroupsCompleter() = std::move(complete);
}

void ComicAppDelegate::initialize() { registerDefaultSettings(UserDefaultsController::shared()); }

// alive_ is watched through weak pointers by blocks queued for the main thread. It expires with
// this object, so a block that runs late finds out and does nothing.
ComicAppDelegate::ComicAppDelegate(Hooks hooks, QString modelName)
    : hooks_(std::move(hooks)), modelName_(std::move(modelName)), alive_(std::make_shared<bool>(true)) {
    // std::exit() does not return, but a hook given by the caller may. That is why the code after
    // each terminate() call still returns a failure.
    if (!hooks_.terminate) hooks_.terminate = [] { std::exit(0); };
    // On a screen the first fill shows its window; headless runs (the probe,
    // tests on the offscreen platform) show none.
    if (!hooks_.progressWindow && hasInteractiveScreen())
        hooks_.progressWindow = [] { return std::make_unique<TSRProgressHandler>(); };
}

ComicAppDelegate::~ComicAppDelegate() = default;

QString ComicAppDelegate::applicationSupportFolder() {
    const QString folder = ::vlm::applicationSupportFolder();
    // If the terminate hook returns, the empty folder reaches the caller, which has to check for
    // it.
    if (folder.isEmpty()) {
        Prompter::shared().runAlert(alert(L("Alert"), L("Can't find application support folder"), {L("Quit")}));
        terminate();
    }
    return folder;
}

QString ComicAppDelegate::storePath() {
    const QString folder = applicationSupportFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(storeFileName());
}

std::shared_ptr<const ManagedObjectModel> ComicAppDelegate::managedObjectModel(Error* error) {
    LibraryModel::registerModel();
    // The model is kept after the first successful lookup and shared by the SQLite and the
    // in-memory coordinator.
    if (!model_) model_ = MigrationUtilities::modelNamed(modelName_, error);
    return model_;
}

ManagedObjectContext* ComicAppDelegate::managedObjectContext() {
    // Once the run has been ended, even a context that was already built is no longer handed out.
    if (terminated_) return nullptr;
    if (context_) return context_.get();
    return buildContext();
}

std::shared_ptr<PersistentStoreCoordinator> ComicAppDelegate::inMemoryCoordinator() {
    if (!inMemory_) {
        auto model = managedObjectModel();
        if (!model) return nullptr;
        auto coordinator = std::make_shared<PersistentStoreCoordinator>(model);
        // inMemory_ is set only after the store has been added, so a failed attempt leaves nothing
        // half-built and the next call starts afresh.
        if (!coordinator->addPersistentStore(PersistentStoreCoordinator::InMemoryStoreType(), {})) return nullptr;
        inMemory_ = std::move(coordinator);
    }
    return inMemory_;
}

ManagedObjectContext* ComicAppDelegate::buildContext() {
    const QString support = applicationSupportFolder();
    if (support.isEmpty()) return nullptr;
    const QString path = QDir(support).filePath(storeFileName());

    bool exists = QFileInfo::exists(path);
    bool fromEarlierGeneration = false;
    // The earlier store is considered only when there is no current one, so an upgrade is offered
    // until it has produced a file at `path` and not after that.
    if (!exists && QFileInfo::exists(earlierGenerationStorePath())) {
        if (!upgradeEarlierGeneration(path)) return nullptr;
        // Looked up again, because the upgrade has just written the file. From here on it passes
        // the same version check as any other store.
        exists = QFileInfo::exists(path);
        fromEarlierGeneration = exists;
    }
    // SQLite creates a missing database file but not its folder, so the folder must exist before
    // the store is added.
    MigrationUtilities::createPathIfNecessary(support);

    bool isNew = !exists;
    bool versionMissing = false;
    // Has to come before the store is opened, since it may migrate the file in place.
    if (exists && !checkVersion(path, &versionMissing)) return nullptr;

    Error error;
    auto model = managedObjectModel(&error);
    if (!model) {
        reportOpenFailure(path, error);
        return nullptr;
    }
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(model);
    if (!coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), path, &error)) {
        reportOpenFailure(path, error);
        return nullptr;
    }
    auto context = std::make_unique<ManagedObjectContext>(coordinator);
    if (versionMissing) {
        // A store whose first save never happened has no version and no
        // records: it is a new library. One with records is not ours to guess.
        if (storeHasRecords(*context)) {
            setError(&error, MigrationUtilities::errorDomain(), 0,
                     L("The library's version cannot be read."), path);
            reportOpenFailure(path, error);
            return nullptr;
        }
        isNew = true;
    }
    // The members are set only now. Each return above leaves context_ null, so a later
    // managedObjectContext() call starts again from the beginning instead of finding a partly
    // opened library.
    coordinator_ = std::move(coordinator);
    context_ = std::move(context);
    createdStore_ = isNew;

    std::unique_ptr<ProgressWindow> progress;
    if (isNew) {
        // The version marks the file as a finished library. Without it the next start would set
        // versionMissing and, finding the reference records, refuse to open the store.
        MigrationUtilities::setMetadata(QString::number(applicationStoreVersion()), versionKey(), path,
                                        context_.get());
        if (hooks_.progressWindow) progress = hooks_.progressWindow();
        if (progress) {
            progress->setMessage(L("Initialising..."));
            progress->showWindowForPath(QString());
        }
    }
    // Also on later starts: an entity left empty by a failed first save is filled now.
    fillReferenceData();
    if (isNew) {
        // A hook of this instance wins over the process-wide populator. With neither, the context
        // is saved here instead.
        const auto populate = hooks_.populateGroups ? hooks_.populateGroups : defaultGroupsPopulator();
        if (populate)
            populate(*context_);
        else if (Error saveError; !context_->save(&saveError))
            qWarning("Vellumine: could not save the new library: %s", qPrintable(saveError.describe()));
        if (progress) progress->closeWindow();
        if (hooks_.showHelp) {
            // The block holds a weak token and its own copy of the hook, so it neither keeps this
            // object alive nor reaches into it after its end.
            std::weak_ptr<bool> alive = alive_;
            auto show = hooks_.showHelp;
            runOnMainThread([alive, show] {
                if (alive.lock()) show();
            });
        }
    }
    // The earlier generation had no lists, and the library window needs the built-in ones.
    if (fromEarlierGeneration && !isNew && hasNoLists(*context_)) {
        const auto populate = hooks_.populateGroups ? hooks_.populateGroups : defaultGroupsPopulator();
        if (populate) populate(*context_);
    }
    // A library upgraded from an older store may lack some of the built-in lists.
    if (!isNew) {
        // Runs at each start with an existing library, not just after an upgrade, so a completer
        // must cope with a library that already has all its lists.
        const auto complete = hooks_.completeGroups ? hooks_.completeGroups : defaultGroupsCompleter();
        if (complete) complete(*context_);
    }
    // Cover files kept for an undo of the last run are no longer reachable.
    if (modelName_ == LibraryModel::name() && !context_->hasChanges())
        BinaryBlob::removeUnreferencedFiles(*context_);
    // The window's Undo and Redo work on this manager; the set-up above is no step of theirs.
    context_->setUndoManager(std::make_shared<UndoManager>());
    return context_.get();
}

bool ComicAppDelegate::upgradeEarlierGeneration(const QString& path) {
    const Alert ask = alert(kFoundLibrary,
                            QStringLiteral("%1\n\nData Model Beta --> V%2")
                                .arg(L("Upgrade data to current version of Vellumine?"))
                                .arg(applicationStoreVersion()),
                            {L("OK"), L("Cancel")}, Alert::Style::Informational);
    // Declining ends the run; going on would create an empty library at `path`, and the earlier
    // one would not be offered again.
    if (!answeredOK(ask)) {
        terminate();
        return false;
    }
    Error error;
    if (!VLMMigrationHelper::perform(VLMMigrationHelper::betaStepName(), earlierGenerationStorePath(), path,
                                     &error)) {
        // The helper may have shown the error already; asking first keeps the user from seeing it
        // twice.
        if (!VLMMigrationHelper::wasPresented(error)) Prompter::shared().presentError(error);
        terminate();
        return false;
    }
    return true;
}

// False means that the user has been told, or a report has been queued, and the caller must stop.
// True with `versionMissing` set leaves the decision to the caller, which has to look for records.
// The flag is only ever set, not cleared, so it must come in as false.
bool ComicAppDelegate::checkVersion(const QString& path, bool* versionMissing) {
    Error error;
    const auto metadata = PersistentStoreCoordinator::metadataForPersistentStore(path, &error);
    if (!metadata) {
        // Not a readable store: that is a failure to open, whatever its version.
        reportOpenFailure(path, error);
        return false;
    }
    const auto stored = versionOf(*metadata);
    if (!stored) {
        // A key with an unreadable value is an error, while a store without the key may be a new
        // library whose first save never happened.
        if (metadata->contains(versionKey())) {
            setError(&error, MigrationUtilities::errorDomain(), 0, L("The library's version cannot be read."),
                     path);
            reportOpenFailure(path, error);
            return false;
        }
        *versionMissing = true;
        return true;
    }
    const int s = *stored;
    const int a = applicationStoreVersion();
    const QString upgradeApp = L("Please upgrade to the latest version of Vellumine to open the library");
    // With 5 in the store and an application version of 4, the run ends here, before the newer
    // file is opened or changed.
    if (s > a) {
        Prompter::shared().runAlert(alert(kFoundLibrary, upgradeApp, {L("Quit")}));
        terminate();
        return false;
    }
    if (s < a) {
        // One step must lead straight from s to a. With s = 2 and a = 4, a step from 2 to 4 is
        // needed; steps 2 to 3 and 3 to 4 are not chained here.
        const QString step = VLMMigrationHelper::stepName(s, a);
        if (!VLMMigrationHelper::respondsToSelector(step)) {
            Prompter::shared().runAlert(
                alert(kFoundLibrary,
                      QStringLiteral("%1.\n\nUnsupported migration from model %2 to %3.").arg(upgradeApp).arg(s).arg(a),
                      {L("Quit")}));
            terminate();
            return false;
        }
        const Alert ask = alert(kFoundLibrary,
                                QStringLiteral("%1\n\nData Model V%2 --> V%3")
                                    .arg(L("Upgrade data to current version of Vellumine?"))
                                    .arg(s)
                                    .arg(a),
                                {L("OK"), L("Cancel")});
        if (!answeredOK(ask)) {
            terminate();
            return false;
        }
        // Source and destination are the same path, so buildContext() afterwards opens the
        // upgraded store where the old one stood.
        if (!VLMMigrationHelper::perform(step, path, path, &error)) {
            Prompter::shared().presentError(error);
            terminate();
            return false;
        }
    }
    return true;
}

QString ComicAppDelegate::openFailureReport(const QString& path, const Error& error) {
    // The report is built even when the metadata cannot be read. It then gives 0 as the store
    // model, as it does for a missing version, and "No" for the hashes.
    const auto metadata = PersistentStoreCoordinator::metadataForPersistentStore(path);
    const int storeModel = metadata ? versionOf(*metadata).value_or(0) : 0;
    bool hashesMatch = false;
    if (const auto model = managedObjectModel(); metadata && model)
        hashesMatch = metadata->value(PersistentStoreCoordinator::VersionHashesKey()).toMap() == hashesOf(*model);
    const QString address = UserDefaultsController::shared().value(QStringLiteral("supportEmailAddress")).toString();
    const QString recipient = address.isEmpty() ? QStringLiteral("the Vellumine support team") : address;
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) version = QStringLiteral("unknown");

    QStringList lines;
    lines << QStringLiteral("Vellumine could not open your comic library. Please copy the information "
                            "below into an e-mail to %1, so that we can help you recover it.")
                 .arg(recipient)
          << QString() << kRule
          << QStringLiteral("OS: %1 (%2)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion())
          << QStringLiteral("Vellumine: %1").arg(version) << QStringLiteral("Store model: %1").arg(storeModel)
          << QStringLiteral("App model: %1").arg(applicationStoreVersion())
          << QStringLiteral("Do model hashes match? %1").arg(hashesMatch ? QStringLiteral("Yes") : QStringLiteral("No"))
          << QString() << (error.message.isEmpty() ? error.describe() : error.message) << kRule;
    return lines.join(QLatin1Char('\n'));
}

void ComicAppDelegate::reportOpenFailure(const QString& path, const Error& error) {
    if (reportShown_) return;  // later failures build no report
    // The text is put together at once, on the calling thread; only the alert waits for the main
    // thread.
    const QString text = openFailureReport(path, error);
    std::weak_ptr<bool> alive = alive_;
    runOnMainThread([this, alive, text] {
        // The token is tested first, because reportShown_ belongs to an object that may be gone.
        // The flag is tested again because several failures may have queued a block before the
        // first one ran.
        if (!alive.lock() || reportShown_) return;  // one report per run
        // Set before the alert, so that a block let in while the alert is open does not show a
        // second one.
        reportShown_ = true;
        Prompter::shared().runAlert(alert(QStringLiteral("Critical Problem Loading Comic Library"), text,
                                          {L("Quit")}, Alert::Style::Critical));
        terminate();
    });
}

void ComicAppDelegate::fillReferenceData() {
    if (!context_) return;
    // Asked once before the loop: after the first Series file the entity is no longer empty, and
    // the forced files would be skipped. A failed count gives false, which leaves those files out.
    const bool seriesEmpty = [&] {
        FetchRequest request(QStringLiteral("Series"));
        request.fetchLimit = 1;
        const auto count = context_->countForFetchRequest(request);
        return count && *count == 0;
    }();
    // In a new library the first Series file fills this set and the forced files add only names
    // not yet in it. In a library with series, populateEntity() turns the first file away and the
    // loop skips the others.
    QSet<QString> seriesNames;
    for (const ReferenceFile& f : kReferenceFiles) {
        const QString entity = QString::fromLatin1(f.entity);
        const bool series = entity == QLatin1String("Series");
        if (f.always && !seriesEmpty) continue;
        populateEntity(entity, QString::fromLatin1(f.file), f.always, series ? &seriesNames : nullptr);
    }
}

void ComicAppDelegate::populateEntity(const QString& entity, const QString& fileName, bool force,
                                      QSet<QString>* seen) {
    if (!context_) return;
    FetchRequest request(entity);
    // One record is enough to know that the entity is not empty.
    request.fetchLimit = 1;
    const auto any = context_->executeFetchRequest(request);
    if (!any) return;
    if (!force && !any->empty()) return;
    const auto text = readResourceText(fileName);
    if (!text) return;
    // Each non-empty line becomes a record: "A\n\nB\n" splits into "A", "", "B" and "", which
    // makes two. Without `seen`, a name that stands twice in the file is inserted twice.
    for (const QString& line : text->split(QLatin1Char('\n'))) {
        if (line.isEmpty()) continue;
        if (seen) {
            if (seen->contains(line)) continue;
            seen->insert(line);
        }
        ManagedObject* record = context_->insertNewObject(entity);
        if (!record) return;
        record->setValueForKey(QStringLiteral("name"), line);
        record->setValueForKey(QStringLiteral("isDefault"), true);
    }
    context_->processPendingChanges();
    Error error;
    // Each file is saved by itself, so one failure does not undo the lists before it. A failure is
    // only logged, and the start goes on.
    if (!context_->save(&error)) qWarning("Vellumine: could not save the %s records: %s", qPrintable(entity),
                                          qPrintable(error.describe()));
}

// Both name lists end up under the one key "persons", the manga names last. A list that cannot be
// had counts as empty.
void ComicAppDelegate::initialiseTokens() {
    QStringList persons = getDefaultTokens(QStringLiteral("persons")).value_or(QStringList());
    persons += getDefaultTokens(QStringLiteral("persons_manga")).value_or(QStringList());
    QVariantMap tokens;
    tokens.insert(QStringLiteral("persons"), persons);
    setTokens(tokens);
}

PredicatePtr ComicAppDelegate::predicateWriters() {
    // Parsed on the first call and then shared by later ones; the language makes this
    // initialisation safe across threads.
    static const PredicatePtr predicate =
        Predicate::parse(QStringLiteral("role.name == %@"), {QStringLiteral("Writer")});
    return predicate;
}

PredicatePtr ComicAppDelegate::predicateArtists() {
    static const PredicatePtr predicate =
        Predicate::parse(QStringLiteral("role.name == %@"), {QStringLiteral("Artist")});
    return predicate;
}

std::optional<QStringList> ComicAppDelegate::getDefaultTokens(const QString& list) { return defaultTokens(list); }

void ComicAppDelegate::terminate() {
    if (terminated_) return;
    // Set before the hook runs, so a hook that calls back into this object gets no context and
    // cannot start a second termination.
    terminated_ = true;
    hooks_.terminate();
}

}  // namespace vlm
