// Class operations shared by the store set-up and the store upgrades: find a
// model, open a store with it, read and write the store's metadata, check
// the path of a new store, tell the user of a failure, copy records between
// contexts.
//
// Upgrades never change the store they read: they write a new store at a
// path checked by validatePathForNewStore() and swap files only on success.
// Reading a store's metadata without a context opens the file read-only and
// leaves nothing behind. Failures that are presented to the user go through
// the shared prompter.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Error.h"

namespace vlm {

class ManagedObject;
class ManagedObjectContext;
class ManagedObjectModel;

class MigrationUtilities {
public:
    MigrationUtilities() = delete;

    // The model registered under `name`; null with "Can't find model %1!" when there is none.
    static std::shared_ptr<const ManagedObjectModel> modelNamed(const QString& name, Error* error = nullptr);

    // A context, owned by the caller, on a new coordinator for `model` with
    // one store of `storeType` at `storePath` (an SQLite store is created
    // when no file is there). Null when the store cannot be added.
    static std::unique_ptr<ManagedObjectContext> createRetainedCoreDataStackWithStorePath(
        const QString& storePath, std::shared_ptr<const ManagedObjectModel> model, const QString& storeType,
        Error* error = nullptr);

    // Sets the key in the metadata of the context's store at `storePath`; it
    // reaches the file with the context's next save. False when the context
    // has no store at that path.
    static bool setMetadata(const QVariant& value, const QString& key, const QString& storePath,
                            ManagedObjectContext* context);
    // With a context: the key's value in its store's metadata. Without: read
    // from the file, read-only; absent when the file holds no readable store
    // or the key is not there.
    static std::optional<QVariant> getMetadataForKey(const QString& key, const QString& storePath,
                                                     ManagedObjectContext* context = nullptr,
                                                     Error* error = nullptr);

    // Presents an error of this application's domain, code 0, with the text.
    static void presentErrorWithDescription(const QString& description);
    // The domain of the errors presented above (the application's name).
    static QString errorDomain();
    // Creates the folder and any missing parents; presents the failure.
    static bool createPathIfNecessary(const QString& folder);
    // Readies `storePath` for a new store: removes a file there, creates a
    // missing parent folder, refuses a folder, an unwritable parent or a
    // parent that is not a folder (each refusal is presented).
    static bool validatePathForNewStore(const QString& storePath);

    // Writes a new store at `path` without presenting anything: `write`
    // fills a temporary file beside the path, which is renamed into place
    // when it succeeds, so a failure leaves nothing at the path. Refuses
    // when something is already there.
    static bool writeNewStore(const QString& path, const std::function<bool(const QString&, Error*)>& write,
                              Error* error = nullptr);

    // Every record of the entity; empty on failure.
    static std::vector<ManagedObject*> fetchAllInstancesOfEntityForName(const QString& entity,
                                                                        ManagedObjectContext* context);
    // For each source record in order, a new record of `entity` in `target`
    // with the source's committed (saved) values: all attributes, or only
    // `keys` when given. Relationships are not copied: a record of one
    // context cannot refer to one of another, and the entities these copies
    // are meant for have none or empty ones.
    static std::vector<ManagedObject*> cloneManagedObjectsOfEntityForName(
        const QString& entity, const std::vector<ManagedObject*>& sources, ManagedObjectContext* target,
        const std::optional<QStringList>& keys = std::nullopt);
};

}  // namespace vlm
