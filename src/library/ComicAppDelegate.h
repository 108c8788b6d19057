// The application delegate's store half: builds the library's object-store
// stack on the first request and keeps it for the whole run.
//
// The first request of managedObjectContext() finds the support folder and
// the store "Vellumine.sqlstore" in it, offers to upgrade the earlier
// generation's store when no current one exists, compares the stored
// "version" with the application's (refusing newer stores and versions no
// upgrade step exists for, upgrading a version 4 store after the user
// agrees), opens the store, and fills a new store with the first-run
// reference data, and gives the context an undo manager for the window's
// Undo and Redo (after the set-up, whose records are no step of the user's).
// The version probe opens the file read-only. Every
// question and refusal goes through the shared prompter; a store that
// cannot be opened is reported once per run, asynchronously, whatever the
// number of requests. Declining an upgrade or any refusal ends the run
// through the terminate hook; from then on no context is answered.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Error.h"
#include "platform/Predicate.h"

namespace vlm {

class ManagedObjectContext;
class ManagedObjectModel;
class PersistentStoreCoordinator;
class ProgressWindow;

class ComicAppDelegate {
public:
    struct Hooks {
        // Ends the process (the default quits the application). Called at most once.
        std::function<void()> terminate;
        // Shows the help on a later turn of the main loop after a first start.
        std::function<void()> showHelp;
        // Creates the built-in lists in a new library and saves the context.
        std::function<void(ManagedObjectContext&)> populateGroups;
        // Adds the built-in lists an existing library lacks (saving when it adds any).
        std::function<void(ManagedObjectContext&)> completeGroups;
        // The window shown while a new library is filled; none runs headless.
        std::function<std::unique_ptr<ProgressWindow>()> progressWindow;
    };

    static constexpr int applicationStoreVersion() { return 5; }
    static QString applicationModelName() { return QStringLiteral("Vellumine_5"); }
    static QString storeFileName() { return QStringLiteral("Vellumine.sqlstore"); }
    static QString versionKey() { return QStringLiteral("version"); }
    // $XDG_DATA_HOME/Tessarine/Tessarine.sqlstore: the earlier generation's library.
    static QString earlierGenerationStorePath();

    // The class set-up: gives every setting its initial value.
    static void initialize();
    // What creates the built-in lists of a new library when the hooks name
    // nothing (installed by the lists' owner at start-up).
    static void setDefaultGroupsPopulator(std::function<void(ManagedObjectContext&)> populate);
    // What adds missing built-in lists to an existing library when the hooks name nothing.
    static void setDefaultGroupsCompleter(std::function<void(ManagedObjectContext&)> complete);

    // `modelName` is the model the store is opened with (tests use their own).
    explicit ComicAppDelegate(Hooks hooks = {}, QString modelName = applicationModelName());
    ~ComicAppDelegate();
    ComicAppDelegate(const ComicAppDelegate&) = delete;
    ComicAppDelegate& operator=(const ComicAppDelegate&) = delete;

    // The support folder; empty (after the alert and termination) when there is none.
    QString applicationSupportFolder();
    QString storePath();

    std::shared_ptr<const ManagedObjectModel> managedObjectModel(Error* error = nullptr);
    // The main context; null while the store cannot be opened or after termination.
    ManagedObjectContext* managedObjectContext();
    std::shared_ptr<PersistentStoreCoordinator> persistentStoreCoordinator() const { return coordinator_; }
    // A second coordinator with one in-memory store, made once; the library never uses it.
    std::shared_ptr<PersistentStoreCoordinator> inMemoryCoordinator();

    bool didTerminate() const { return terminated_; }
    // True once the open-failure report has been shown.
    bool didShowOpenFailure() const { return reportShown_; }
    // True when the last successful first request made a new library.
    bool didCreateStore() const { return createdStore_; }

    // Loads reference records of `entity` from the resource `fileName` when
    // the entity has none or `force` is set; names already in `seen` are
    // skipped and new ones added to it. Saves the context.
    void populateEntity(const QString& entity, const QString& fileName, bool force, QSet<QString>* seen);

    // The auto-completion word lists: "persons" (persons, then persons_manga).
    void initialiseTokens();
    QVariantMap tokens() const { return tokens_; }
    void setTokens(const QVariantMap& tokens) { tokens_ = tokens; }
    // The non-empty lines of "db_default_<list>.txt"; absent when unreadable.
    static std::optional<QStringList> getDefaultTokens(const QString& list);

    // The filters of the editors' writers and artists lists: "role.name ==
    // %@" with "Writer" and with "Artist"; made on first request, then kept.
    static PredicatePtr predicateWriters();
    static PredicatePtr predicateArtists();

    // The text of the open-failure report for `error` on the store at `path`.
    QString openFailureReport(const QString& path, const Error& error);

private:
    ManagedObjectContext* buildContext();
    bool checkVersion(const QString& path, bool* treatAsNew);
    bool upgradeEarlierGeneration(const QString& path);
    void reportOpenFailure(const QString& path, const Error& error);
    void fillReferenceData();
    void terminate();

    Hooks hooks_;
    QString modelName_;
    std::shared_ptr<const ManagedObjectModel> model_;
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    std::unique_ptr<ManagedObjectContext> context_;
    std::shared_ptr<PersistentStoreCoordinator> inMemory_;
    QVariantMap tokens_;
    bool terminated_ = false;
    bool reportShown_ = false;
    bool createdStore_ = false;
    std::shared_ptr<bool> alive_;
};

}  // namespace vlm
