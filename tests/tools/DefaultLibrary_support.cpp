/*
 * Makes the application support folder, adds a new SQLite store in it and marks its metadata,
 * answering null when the folder or the store fails. The test's TempHome must exist before the
 * call.
 */
#include "DefaultLibrary.h"

#include <QDir>

#include "library/LibraryModel.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/StandardFolders.h"

namespace vlm::test {

std::shared_ptr<PersistentStoreCoordinator> newDefaultLibrary() {
    if (!QDir().mkpath(applicationSupportFolder())) return nullptr;
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
    if (!coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(),
                                         applicationSupportFolder() + "/Vellumine.sqlstore"))
        return nullptr;
    // Read, extended and set back as a whole, so the entries already there are kept.
    QVariantMap metadata = coordinator->metadata();
    metadata.insert("version", "5");
    coordinator->setMetadata(metadata);
    return coordinator;
}

}  // namespace vlm::test
