/*
 * Supplies the data model and the ready-made store that the store tests run on. A StoreStack asks
 * for the model, which is registered under a name on first use, then builds a coordinator on it,
 * adds a store and puts a context on top. Books in that context are TestBook records, which answer
 * two extra keys themselves and hand the others to ManagedObject. A failed store does not stop the
 * construction, so tests that depend on the store look at ok first.
 */
#include "StoreTestModel.h"

#include <QDateTime>
#include <QTimeZone>

namespace vlm::test {

std::shared_ptr<const ManagedObjectModel> storeTestModel() {
    // A function-local static runs its initialiser once, even with several threads calling, so the
    // name is registered a single time. What is registered is a builder function; the model itself
    // is fetched by name below.
    static const bool registered = [] {
        ManagedObjectModel::registerModel("StoreTest", [] {
            auto m = std::make_shared<ManagedObjectModel>("StoreTest");
            m->addEntity("Book")
                .setClass<TestBook>()
                .addAttribute("title", AttributeType::String)
                .addAttribute("note", AttributeType::String, "none")
                .addAttribute("small", AttributeType::Integer16)
                .addAttribute("rating", AttributeType::Integer32, 3)
                .addAttribute("size", AttributeType::Integer64)
                .addAttribute("flag", AttributeType::Boolean, false)
                .addAttribute("ratio", AttributeType::Float)
                .addAttribute("weight", AttributeType::Double)
                .addAttribute("added", AttributeType::Date)
                .addAttribute("blob", AttributeType::Binary)
                .addAttribute("scratch", AttributeType::String, {}, true)
                .addToMany("pages", "Page", "book", DeleteRule::Cascade)
                .addToOne("info", "Info", "owner", DeleteRule::Cascade)
                .addToOne("series", "Series")
                .addToMany("tags", "Tag", "books")
                .addToMany("members", "Member", "book", DeleteRule::Cascade);
            m->addEntity("Page")
                .addAttribute("name", AttributeType::String)
                .addAttribute("order", AttributeType::Integer32)
                .addToOne("book", "Book", "pages");
            m->addEntity("Info").addAttribute("path", AttributeType::String).addToOne("owner", "Book", "info");
            // Series has no relationship back to Book, and the book's "series" names no inverse:
            // this is the one-way case.
            m->addEntity("Series").addAttribute("name", AttributeType::String);
            m->addEntity("Tag").addAttribute("name", AttributeType::String).addToMany("books", "Book", "tags");
            // Name and priority are declared once here and inherited by both sub-entities. Members
            // hang on ManualGroup alone, so a Member's "group" points there and not at Group.
            m->addEntity("Group")
                .setAbstract(true)
                .addAttribute("name", AttributeType::String)
                .addAttribute("priority", AttributeType::Integer32, 0);
            m->addEntity("ManualGroup").setParent("Group").addToMany("members", "Member", "group", DeleteRule::Cascade);
            m->addEntity("SmartGroup").setParent("Group").addAttribute("rule", AttributeType::Binary);
            m->addEntity("Member")
                .addAttribute("displayOrder", AttributeType::Integer32)
                .addToOne("book", "Book", "members")
                .addToOne("group", "ManualGroup", "members");
            return m;
        });
        return true;
    }();
    (void)registered;
    return ManagedObjectModel::modelNamed("StoreTest");
}

QVariant TestBook::valueForKey(const QString& key) const {
    // Without an info record the answer is an invalid QVariant and the key path is not followed.
    if (key == "infoPath") return ManagedObject::valueForKey("info").isValid() ? valueForKeyPath("info.path") : QVariant();
    if (key == "displayOrder") return displayOrder;
    return ManagedObject::valueForKey(key);
}

bool TestBook::setValueForKey(const QString& key, const QVariant& value) {
    if (key == "displayOrder") {
        // The value goes into the field and not through the base setter, so the change has to be
        // announced here, before and after the assignment.
        willChangeValueForKey(key);
        displayOrder = value;
        didChangeValueForKey(key);
        return true;
    }
    return ManagedObject::setValueForKey(key, value);
}

QStringList TestBook::keyPathsForValuesAffectingValueForKey(const QString& key) const {
    // Ties the derived key to its source, so that a change of the info's path also counts as a
    // change of infoPath.
    if (key == "infoPath") return {"info.path"};
    return ManagedObject::keyPathsForValuesAffectingValueForKey(key);
}

void TestBook::awakeFromInsert() {
    // A fixed moment in UTC gives each new book the same date, whatever the clock or time zone of
    // the machine.
    setValueForKey("added", QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
}

StoreStack::StoreStack(const QString& path) {
    coordinator = std::make_shared<PersistentStoreCoordinator>(storeTestModel());
    // An empty path selects the in-memory store. On failure ok stays false and error holds the
    // reason.
    ok = coordinator->addPersistentStore(
        path.isEmpty() ? PersistentStoreCoordinator::InMemoryStoreType() : PersistentStoreCoordinator::SQLiteStoreType(),
        path, &error);
    context = std::make_unique<ManagedObjectContext>(coordinator);
}

}  // namespace vlm::test
