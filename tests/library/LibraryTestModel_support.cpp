/*
 * Supplies small versioned models and writes stores based on them, for tests of opening and
 * setting up a store. A model is registered under its name on first request and looked up by that
 * name afterwards. Writing a store goes through the same set-up code that the library uses, then
 * adds the metadata and the books and saves them together.
 */
#include "LibraryTestModel.h"

#include "library/MigrationUtilities.h"
#include "platform/ManagedObjectContext.h"
#include "platform/ManagedObjectModel.h"
#include "platform/PersistentStoreCoordinator.h"

namespace vlm::test {

QString libraryTestModelName(int version) { return QStringLiteral("LibraryTest_%1").arg(version); }

std::shared_ptr<const ManagedObjectModel> libraryTestModel(int version) {
    const QString name = libraryTestModelName(version);
    if (!ManagedObjectModel::modelNamed(name)) {
        // The name and version are captured by value, because the builder may run after this
        // function has returned.
        ManagedObjectModel::registerModel(name, [name, version] {
            auto m = std::make_shared<ManagedObjectModel>(name);
            for (const char* entity : {"Genre", "Publisher", "Series", "Language", "Country", "Role"})
                m->addEntity(entity)
                    .addAttribute("name", AttributeType::String)
                    .addAttribute("isDefault", AttributeType::Boolean, false);
            auto& book = m->addEntity("Book").addAttribute("title", AttributeType::String);
            book.addAttribute("rating", AttributeType::Integer32, 0);
            // Version 5 has no "legacy" attribute and any other version has one, so the Book of
            // version 4, for instance, differs from that of version 5.
            if (version != 5) book.addAttribute("legacy", AttributeType::String);
            m->finalize();
            return m;
        });
    }
    return ManagedObjectModel::modelNamed(name);
}

// Returns false when the store cannot be opened or the final save fails.
bool writeTestStore(const QString& path, int modelVersion, const QString& storedVersion, int books) {
    auto context = MigrationUtilities::createRetainedCoreDataStackWithStorePath(
        path, libraryTestModel(modelVersion), PersistentStoreCoordinator::SQLiteStoreType());
    if (!context) return false;
    // An empty version writes no metadata at all, which gives tests a store without a version.
    if (!storedVersion.isEmpty())
        MigrationUtilities::setMetadata(storedVersion, QStringLiteral("version"), path, context.get());
    // Titles count from 1, so two books are "Book 1" and "Book 2".
    for (int i = 0; i < books; ++i)
        context->insertNewObject(QStringLiteral("Book"))
            ->setValueForKey(QStringLiteral("title"), QStringLiteral("Book %1").arg(i + 1));
    return context->save();
}

}  // namespace vlm::test
