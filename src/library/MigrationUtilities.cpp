/*
 * Opens stores, edits their metadata, readies paths for new ones and copies records between
 * contexts. The functions share no state but the cached error domain. They report failure in
 * different ways: those taking an Error report through it, the two path checks present theirs
 * through the prompter, and setMetadata and the record functions just return false or an empty
 * list. A path in use is treated differently too: validatePathForNewStore removes a file there,
 * while writeNewStore refuses.
 */
#include "library/MigrationUtilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "library/Prompter.h"
#include "library/TSRUtilities.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"
#include "platform/ManagedObjectModel.h"
#include "platform/PersistentStoreCoordinator.h"

namespace vlm {

std::shared_ptr<const ManagedObjectModel> MigrationUtilities::modelNamed(const QString& name, Error* error) {
    return ManagedObjectModel::modelNamed(name, error);
}

std::unique_ptr<ManagedObjectContext> MigrationUtilities::createRetainedCoreDataStackWithStorePath(
    const QString& storePath, std::shared_ptr<const ManagedObjectModel> model, const QString& storeType,
    Error* error) {
    // A failed modelNamed() can be passed straight in: its null model is turned into an error
    // here, before a coordinator is built on it.
    if (!model) {
        setError(error, errorDomain(), 0, L("No data model was given for the store."), storePath);
        return nullptr;
    }
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(std::move(model));
    if (!coordinator->addPersistentStore(storeType, storePath, error)) return nullptr;
    return std::make_unique<ManagedObjectContext>(std::move(coordinator));
}

namespace {
// Compares names, not files, so it also works before the file exists. A relative path is completed
// from the working directory: with /data current, lib.db matches /data/lib.db. Links are not
// resolved, so a link and its target differ.
bool samePath(const QString& a, const QString& b) {
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}
}  // namespace

bool MigrationUtilities::setMetadata(const QVariant& value, const QString& key, const QString& storePath,
                                     ManagedObjectContext* context) {
    if (!context) return false;
    PersistentStoreCoordinator* coordinator = context->persistentStoreCoordinator();
    if (!coordinator || !coordinator->hasStore() || !samePath(coordinator->storePath(), storePath)) return false;
    // The whole map is read, changed and handed back, so the store's other keys are kept.
    QVariantMap metadata = coordinator->metadata();
    metadata.insert(key, value);
    coordinator->setMetadata(metadata);
    return true;
}

std::optional<QVariant> MigrationUtilities::getMetadataForKey(const QString& key, const QString& storePath,
                                                              ManagedObjectContext* context, Error* error) {
    std::optional<QVariantMap> metadata;
    // A given context is the only source: if its store is at another path, the file is not read
    // instead. Its map can also hold values that are set but not yet saved, which the file lacks.
    if (context) {
        PersistentStoreCoordinator* coordinator = context->persistentStoreCoordinator();
        if (coordinator && coordinator->hasStore() && samePath(coordinator->storePath(), storePath))
            metadata = coordinator->metadata();
        else
            setError(error, errorDomain(), 0, L("The context has no store at this path."), storePath);
    } else {
        metadata = PersistentStoreCoordinator::metadataForPersistentStore(storePath, error);
    }
    // A missing key sets no error here, unlike a context without the store.
    if (!metadata || !metadata->contains(key)) return std::nullopt;
    return metadata->value(key);
}

QString MigrationUtilities::errorDomain() {
    // The last dot-separated part of the application's identifier, worked out once.
    static const QString domain = [] {
        QString id = QCoreApplication::applicationName();
        if (id.isEmpty()) id = QStringLiteral("Vellumine");
        // A name such as org.example.Reader gives Reader; one without dots is kept whole. The
        // result is cached, so the application name must be set before the first call.
        return id.section(QLatin1Char('.'), -1);
    }();
    return domain;
}

void MigrationUtilities::presentErrorWithDescription(const QString& description) {
    Error error;
    setError(&error, errorDomain(), 0, description);
    Prompter::shared().presentError(error);
}

bool MigrationUtilities::createPathIfNecessary(const QString& folder) {
    // mkpath() also succeeds when the folder is already there, so repeated calls are harmless. An
    // empty name is refused before it is tried.
    if (!folder.isEmpty() && QDir().mkpath(folder) && QFileInfo(folder).isDir()) return true;
    presentErrorWithDescription(L("Can't create directory at path (%1)").arg(folder));
    return false;
}

bool MigrationUtilities::writeNewStore(const QString& path, const std::function<bool(const QString&, Error*)>& write,
                                       Error* error) {
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        setError(error, errorDomain(), 0, L("Something is already at this path."), path);
        return false;
    }
    if (!QDir().mkpath(info.absolutePath())) {
        setError(error, errorDomain(), 0, L("The store's folder cannot be made."), path);
        return false;
    }
    // The temporary name extends the full path, so lib.db is written under a name starting with
    // lib.db.writing in the same folder. The rename below therefore stays within one folder and
    // never has to copy data.
    const auto temporary = TSRUtilities::createFileWithUniqueCounter(path + QStringLiteral(".writing"));
    if (!temporary) {
        setError(error, errorDomain(), 0, L("The store cannot be written beside this path."), path);
        return false;
    }
    const bool written = write(*temporary, error);
    if (written && ::rename(QFile::encodeName(*temporary).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    // Only a failed rename is reported here; when `write` itself failed, the error it left must
    // not be overwritten.
    if (written) setError(error, errorDomain(), 0, L("The store cannot be moved into place."), path);
    QFile::remove(*temporary);
    // SQLite keeps its rollback journal beside the database under this suffix, and an interrupted
    // write can leave one.
    QFile::remove(*temporary + QStringLiteral("-journal"));
    return false;
}

bool MigrationUtilities::validatePathForNewStore(const QString& storePath) {
    if (storePath.isEmpty()) {
        presentErrorWithDescription(L("New store path must not be null"));
        return false;
    }
    const QFileInfo info(storePath);
    // A dangling link still occupies the name; it counts as a file.
    if (info.exists() || info.isSymLink()) {
        // isDir() follows links, so a link to a folder is let through, and the removal below takes
        // the link, not the folder.
        if (info.isDir() && !info.isSymLink()) {
            presentErrorWithDescription(
                L("Can't save store to path - that location is a directory (%1)").arg(storePath));
            return false;
        }
        if (!QFile::remove(storePath)) {
            presentErrorWithDescription(L("Can't remove pre-existing file at path (%1)").arg(storePath));
            return false;
        }
        return true;
    }
    const QString parent = info.absolutePath();
    const QFileInfo parentInfo(parent);
    // createPathIfNecessary() presents its own failure, so none is added here.
    if (!parentInfo.exists()) return createPathIfNecessary(parent);
    if (!parentInfo.isDir()) {
        presentErrorWithDescription(L("Can't write file to path - parent is not a directory (%1)").arg(parent));
        return false;
    }
    if (!parentInfo.isWritable()) {
        presentErrorWithDescription(
            L("Can't write file to path - directory is not writable (%1)").arg(parent));
        return false;
    }
    return true;
}

std::vector<ManagedObject*> MigrationUtilities::fetchAllInstancesOfEntityForName(
    const QString& entity, ManagedObjectContext* context) {
    if (!context) return {};
    auto found = context->executeFetchRequest(FetchRequest(entity));
    return found ? *found : std::vector<ManagedObject*>{};
}

std::vector<ManagedObject*> MigrationUtilities::cloneManagedObjectsOfEntityForName(
    const QString& entity, const std::vector<ManagedObject*>& sources, ManagedObjectContext* target,
    const std::optional<QStringList>& keys) {
    std::vector<ManagedObject*> clones;
    if (!target) return clones;
    clones.reserve(sources.size());
    for (ManagedObject* source : sources) {
        ManagedObject* clone = target->insertNewObject(entity);
        if (!clone) return {};
        // A null source still yields a record, with no values set, so clone i belongs to source i.
        const QStringList wanted = keys ? *keys : (source ? source->entity()->attributeNames() : QStringList());
        const QVariantMap committed = source ? source->committedValuesForKeys(wanted) : QVariantMap();
        for (auto it = committed.begin(); it != committed.end(); ++it) {
            // `keys` may name a relationship, whose value would point at records of the source's
            // context; such keys are skipped without failing the copy.
            if (clone->entity()->relationship(it.key())) continue;
            clone->setValueForKey(it.key(), it.value());
        }
        clones.push_back(clone);
    }
    return clones;
}

}  // namespace vlm
