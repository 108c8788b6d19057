/*
 * Builds an SQLite store in a temporary folder, hands out contexts that share its one coordinator,
 * and inserts linked comic records for the tests to work on.
 */
#include "LibraryStore.h"

#include "library/LibraryModel.h"
#include "platform/PersistentStoreCoordinator.h"
#include "support/TestSupport.h"

namespace vlm::test {

LibraryStore::LibraryStore() : path_(dir_.filePath("Vellumine.sqlstore")) {
    coordinator_ = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
    // The context is made only once the store is attached; if that fails, context_ stays null.
    if (coordinator_->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), path_))
        context_ = std::make_unique<ManagedObjectContext>(coordinator_);
}

std::unique_ptr<ManagedObjectContext> LibraryStore::newContext() const {
    return std::make_unique<ManagedObjectContext>(coordinator_);
}

bool LibraryStore::setWritesFail(bool fail) { return setStoreWritesFail(path_, fail); }

ManagedObject* insertComic(ManagedObjectContext& context, const QString& title, const QString& path) {
    ManagedObject* comic = context.insertNewObject("ComicBook");
    comic->setValueForKey("title", title);
    ManagedObject* info = context.insertNewObject("ComicDocInfo");
    comic->setValueForKey("docInfo", info->selfValue());
    // An empty path leaves "url" unset instead of storing an empty string.
    if (!path.isEmpty()) info->setValueForKey("url", path);
    return comic;
}

}  // namespace vlm::test
