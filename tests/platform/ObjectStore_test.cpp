// labels: store
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include "StoreTestModel.h"
#include "platform/NotificationCenter.h"
#include "platform/Predicate.h"

using namespace vlm;
using vlm::test::StoreStack;
using vlm::test::TestBook;
namespace test = vlm::test;

namespace {

// A failed fetch is recorded as a test failure but still comes back as an empty vector, so a
// caller that indexes the result without checking its size depends on at least one match. An empty
// format leaves the request without a predicate, which returns every record of the entity.
std::vector<ManagedObject*> fetch(ManagedObjectContext& c, const QString& entity, const QString& format = {},
                                  const QVariantList& args = {}) {
    FetchRequest r(entity);
    if (!format.isEmpty()) r.predicate = Predicate::parse(format, args);
    Error e;
    auto result = c.executeFetchRequest(r, &e);
    EXPECT_TRUE(result.has_value()) << e.describe().toStdString();
    return result.value_or(std::vector<ManagedObject*>{});
}

// Sorting makes comparisons independent of fetch order, so expected lists in the tests must be
// written in sorted order too. A null value turns into an empty string and still takes a place in
// the list.
QStringList titles(const std::vector<ManagedObject*>& objects, const QString& key = "title") {
    QStringList out;
    for (auto* o : objects) out << o->valueForKey(key).toString();
    out.sort();
    return out;
}

// Relationships are set through the same QVariant interface as attributes, so a record has to be
// wrapped before it can be passed as a value or compared with one.
QVariant refOf(ManagedObject* o) { return objectValue(o); }

// EXPECT is used because the fatal ASSERT macros need a function returning void. Callers wrap the
// call in ASSERT_TRUE when the rest of the test depends on the save.
bool save(ManagedObjectContext& c) {
    Error e;
    const bool ok = c.save(&e);
    EXPECT_TRUE(ok) << e.describe().toStdString();
    return ok;
}

}  // namespace

// Values are written through one stack and read through a second one opened on the same path, so
// what is checked comes from the store file and not from objects still in memory.
TEST(ObjectStore, EveryAttributeKindRoundTrips) {
    QTemporaryDir dir;
    const QString path = dir.filePath("store.sqlite");
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1234567890123, QTimeZone::utc());
    // Input and expected output are separate because the store normalizes types: the int -12345
    // comes back as qint64, and 0.1 comes back as the nearest float widened to double, about
    // 0.1000000015. The unsigned size 0xFFFFFFFFFFFFFFF0 is 2^64 - 16, which read as a signed
    // 64-bit number is -16.
    struct Row {
        const char* key;
        QVariant value;
        QVariant expected;
    } rows[] = {
        {"title", QString::fromUtf8("Ästérix \xe2\x80\x94 \xf0\x9f\x93\x9a"), QString::fromUtf8("Ästérix \xe2\x80\x94 \xf0\x9f\x93\x9a")},
        {"note", QString(""), QString("")},
        {"small", -12345, qint64(-12345)},
        {"rating", 2147483647, qint64(2147483647)},
        {"size", QVariant::fromValue(quint64(0xFFFFFFFFFFFFFFF0ull)), qint64(-16)},  // unsigned 64-bit survives
        {"flag", true, true},
        {"ratio", 0.1, double(0.1f)},
        {"weight", 1.0 / 3.0, 1.0 / 3.0},
        {"added", when, when},
        {"blob", QByteArray("a\0b\xff", 4), QByteArray("a\0b\xff", 4)},
    };
    {
        // The enclosing block destroys this stack before the second one opens the same file.
        StoreStack s(path);
        ASSERT_TRUE(s.ok) << s.error.describe().toStdString();
        ManagedObject* b = s.context->insertNewObject("Book");
        ASSERT_NE(b, nullptr);
        for (const Row& r : rows) EXPECT_TRUE(b->setValueForKey(r.key, r.value)) << r.key;
        b->setValueForKey("scratch", "not stored");
        // This book never gets a title, which is how the two nil predicates below tell it from the
        // fully filled one.
        ManagedObject* empty = s.context->insertNewObject("Book");
        empty->setValueForKey("note", QVariant());  // a default replaced by null
        ASSERT_TRUE(save(*s.context));
    }
    StoreStack s(path);
    ASSERT_TRUE(s.ok) << s.error.describe().toStdString();
    auto books = fetch(*s.context, "Book", "title != nil");
    ASSERT_EQ(books.size(), 1u);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        const QVariant v = books[0]->valueForKey(r.key);
        EXPECT_EQ(v, r.expected);
        // QVariant treats numbers of different types as equal when their values match, so the type
        // needs its own check; an int in place of a qint64 would pass the line above.
        EXPECT_EQ(v.typeId(), r.expected.typeId());
    }
    // Converting the signed -16 back to unsigned restores the original bit pattern, so callers can
    // store the full unsigned range.
    EXPECT_EQ(books[0]->valueForKey("size").toULongLong(), 0xFFFFFFFFFFFFFFF0ull);
    EXPECT_FALSE(books[0]->valueForKey("scratch").isValid());
    auto empties = fetch(*s.context, "Book", "title == nil");
    ASSERT_EQ(empties.size(), 1u);
    // An explicit null must be stored as null. If it were treated as unset, the model's default
    // would reappear here after the reload.
    EXPECT_FALSE(empties[0]->valueForKey("note").isValid());
    EXPECT_EQ(empties[0]->valueForKey("rating"), qint64(3));  // default
    EXPECT_EQ(empties[0]->valueForKey("added"), QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
}

// A refused write reports false from setValueForKey, and a refused insert returns null. Neither is
// expected to convert the input or to leave a partial value behind.
TEST(ObjectStore, ValuesOfTheWrongKindAreRefused) {
    StoreStack s;
    ManagedObject* b = s.context->insertNewObject("Book");
    EXPECT_FALSE(b->setValueForKey("size", "twelve"));
    EXPECT_FALSE(b->setValueForKey("blob", 12));
    // The largest signed 16-bit value is 32767; wrapping 40000 would silently store -25536.
    EXPECT_FALSE(b->setValueForKey("small", 40000));  // out of a 16-bit range: not wrapped
    // 2^40 has no bits set in its low 32, so plain truncation would turn it into 0 instead of
    // refusing it.
    EXPECT_FALSE(b->setValueForKey("rating", qint64(1) << 40));
    EXPECT_FALSE(b->setValueForKey("series", "not a record"));
    EXPECT_FALSE(b->setValueForKey("info", refOf(s.context->insertNewObject("Series"))));  // wrong entity
    EXPECT_FALSE(b->setValueForKey("nonexistent", 1));
    EXPECT_EQ(s.context->insertNewObject("Group"), nullptr);  // abstract
    EXPECT_EQ(s.context->insertNewObject("Nope"), nullptr);
    // The rejected "twelve" left the attribute unset, not zero.
    EXPECT_EQ(b->valueForKey("size"), QVariant());
}

// Each link is set from one side only and then read from the other, first in memory and then after
// a reopen. To-many, one-to-one and many-to-many links are all covered.
TEST(ObjectStore, InversesStayInStep) {
    QTemporaryDir dir;
    const QString path = dir.filePath("store.sqlite");
    {
        StoreStack s(path);
        auto& c = *s.context;
        ManagedObject* b1 = c.insertNewObject("Book");
        ManagedObject* b2 = c.insertNewObject("Book");
        b1->setValueForKey("title", "b1");
        b2->setValueForKey("title", "b2");
        ManagedObject* p = c.insertNewObject("Page");
        // Only the page's side is written; the book's pages must follow without a save or a fetch.
        p->setValueForKey("book", refOf(b1));
        EXPECT_EQ(b1->objectsForKey("pages"), std::vector<ManagedObject*>{p});
        p->setValueForKey("book", refOf(b2));  // moves
        EXPECT_TRUE(b1->objectsForKey("pages").empty());
        EXPECT_EQ(b2->objectsForKey("pages"), std::vector<ManagedObject*>{p});
        b1->addObject("pages", p);  // and back, from the to-many side
        EXPECT_EQ(p->objectForKey("book"), b1);
        EXPECT_TRUE(b2->objectsForKey("pages").empty());

        ManagedObject* info = c.insertNewObject("Info");
        b1->setValueForKey("info", refOf(info));
        EXPECT_EQ(info->objectForKey("owner"), b1);
        b2->setValueForKey("info", refOf(info));  // one-to-one: taken from b1
        EXPECT_EQ(b1->objectForKey("info"), nullptr);
        EXPECT_EQ(info->objectForKey("owner"), b2);

        ManagedObject* tag = c.insertNewObject("Tag");
        tag->setValueForKey("name", "noir");
        // The many-to-many link is made once from each end: b1 through the book and b2 through the
        // tag. Both have to land in the same relationship, which gives the tag two books.
        b1->addObject("tags", tag);
        tag->addObject("books", b2);
        EXPECT_EQ(b2->objectsForKey("tags"), std::vector<ManagedObject*>{tag});
        EXPECT_EQ(tag->objectsForKey("books").size(), 2u);
        ASSERT_TRUE(save(c));
    }
    // From here on the links are rebuilt from the file, so an inverse kept only in memory would
    // show up as a missing record.
    StoreStack s(path);
    auto books = fetch(*s.context, "Book", "title == 'b1'");
    ASSERT_EQ(books.size(), 1u);
    ManagedObject* b1 = books[0];
    ASSERT_EQ(b1->objectsForKey("pages").size(), 1u);
    EXPECT_EQ(b1->objectsForKey("pages")[0]->objectForKey("book"), b1);
    EXPECT_EQ(b1->objectForKey("info"), nullptr);
    EXPECT_EQ(b1->valueForKeyPath("tags.name"), QVariantList{"noir"});
    auto tags = fetch(*s.context, "Tag");
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(titles(tags[0]->objectsForKey("books")), (QStringList{"b1", "b2"}));
    // The Info now owned by b2 was never given a path, so the derived infoPath is nil for b2. b1
    // has no Info at all and would match as well, hence the title condition.
    EXPECT_EQ(fetch(*s.context, "Book", "infoPath == nil AND title == 'b2'").size(), 1u);
    EXPECT_EQ(fetch(*s.context, "Info", "owner.title == 'b2'").size(), 1u);

    // A member moved in memory is not read back into its old owner.
    ManagedObject* b2 = fetch(*s.context, "Book", "title == 'b2'")[0];
    ManagedObject* page = b1->objectsForKey("pages")[0];
    // The reset starts over with nothing loaded. The pointers taken before it are all fetched
    // again below before they are used.
    s.context->reset();
    b1 = fetch(*s.context, "Book", "title == 'b1'")[0];
    b2 = fetch(*s.context, "Book", "title == 'b2'")[0];
    page = fetch(*s.context, "Page")[0];
    // The page is moved before b1's pages have been read in this round. The stored row still names
    // b1, so loading that relationship has to give way to the unsaved move.
    page->setValueForKey("book", refOf(b2));
    EXPECT_TRUE(b1->objectsForKey("pages").empty());
}

// One book is linked to records under different delete rules, so a single deletion shows cascade,
// nullify and a link without an inverse. The effects are checked before the save, in the same
// context, and then again from a reopened store.
TEST(ObjectStore, DeleteRulesCascadeAndNullify) {
    QTemporaryDir dir;
    const QString path = dir.filePath("store.sqlite");
    {
        StoreStack s(path);
        auto& c = *s.context;
        ManagedObject* b = c.insertNewObject("Book");
        ManagedObject* keep = c.insertNewObject("Book");
        keep->setValueForKey("title", "keep");
        ManagedObject* series = c.insertNewObject("Series");
        b->setValueForKey("series", refOf(series));
        for (int i = 0; i < 3; ++i) c.insertNewObject("Page")->setValueForKey("book", refOf(b));
        b->setValueForKey("info", refOf(c.insertNewObject("Info")));
        ManagedObject* tag = c.insertNewObject("Tag");
        tag->addObject("books", b);
        tag->addObject("books", keep);
        ManagedObject* group = c.insertNewObject("ManualGroup");
        ManagedObject* member = c.insertNewObject("Member");
        // The member hangs on both the group and the book. Deleting the book has to cascade to the
        // member, and deleting the member must in turn take it out of the group.
        member->setValueForKey("group", refOf(group));
        member->setValueForKey("book", refOf(b));
        ASSERT_TRUE(save(c));

        c.deleteObject(b);
        EXPECT_TRUE(b->isDeleted());
        EXPECT_TRUE(member->isDeleted());  // cascade
        EXPECT_TRUE(group->objectsForKey("members").empty());  // and nullify on the member's other side
        EXPECT_EQ(tag->objectsForKey("books"), std::vector<ManagedObject*>{keep});  // nullify
        EXPECT_FALSE(series->isDeleted());  // no inverse: left alone
        // The cascaded deletions are not saved yet and the rows are still in the store; the fetch
        // has to leave them out.
        EXPECT_TRUE(fetch(c, "Page").empty());
        EXPECT_TRUE(fetch(c, "Info").empty());

        // Deleting the to-one side nullifies the owner's to-many.
        ManagedObject* p = c.insertNewObject("Page");
        p->setValueForKey("book", refOf(keep));
        c.deleteObject(p);
        EXPECT_TRUE(keep->objectsForKey("pages").empty());
        ASSERT_TRUE(save(c));
        // Saving a deletion detaches the record from its context.
        EXPECT_EQ(b->managedObjectContext(), nullptr);
    }
    StoreStack s(path);
    auto& c = *s.context;
    EXPECT_EQ(titles(fetch(c, "Book")), QStringList{"keep"});
    for (const char* entity : {"Page", "Info", "Member"}) EXPECT_TRUE(fetch(c, entity).empty()) << entity;
    EXPECT_EQ(fetch(c, "Series").size(), 1u);
    EXPECT_EQ(fetch(c, "ManualGroup").size(), 1u);
    // The tag was linked to two books; the link to the deleted one must be gone from the store as
    // well, leaving one.
    EXPECT_EQ(fetch(c, "Tag")[0]->objectsForKey("books").size(), 1u);
}

// Group is abstract, so whatever a fetch on it returns belongs to a sub-entity. The same fetch
// runs before the save and after a reset, covering unsaved records and stored ones.
TEST(ObjectStore, ParentFetchReturnsSubEntities) {
    StoreStack s;
    auto& c = *s.context;
    c.insertNewObject("ManualGroup")->setValueForKey("name", "manual");
    c.insertNewObject("SmartGroup")->setValueForKey("name", "smart");
    EXPECT_EQ(titles(fetch(c, "Group"), "name"), (QStringList{"manual", "smart"}));  // unsaved
    ASSERT_TRUE(save(c));
    // Without the reset the second fetch could be answered by objects already registered, and the
    // class chosen when a row is loaded would go untested.
    c.reset();
    auto groups = fetch(c, "Group");
    EXPECT_EQ(titles(groups, "name"), (QStringList{"manual", "smart"}));
    for (auto* g : groups) EXPECT_EQ(g->entity()->superentity()->name(), "Group");
    EXPECT_EQ(titles(fetch(c, "SmartGroup"), "name"), QStringList{"smart"});
    FetchRequest own("Group");
    // Leaving out sub-entities makes the result empty, because an abstract entity has no records
    // of its own.
    own.includesSubentities = false;
    EXPECT_TRUE(c.executeFetchRequest(own)->empty());
    // A to-one to a sub-entity resolves to the right class after a reload.
    ManagedObject* m = c.insertNewObject("Member");
    m->setValueForKey("group", refOf(fetch(c, "ManualGroup")[0]));
    ASSERT_TRUE(save(c));
    c.reset();
    EXPECT_EQ(fetch(c, "Member")[0]->objectForKey("group")->entity()->name(), "ManualGroup");
}

// The store holds Alpha, Beta and Gamma, while the context has an unsaved insert, a rename and a
// deletion on top. Fetches must answer from the combined state: Aardvark, Apex and Beta.
TEST(ObjectStore, FetchSeesUnsavedInsertsChangesAndDeletions) {
    StoreStack s;
    auto& c = *s.context;
    for (const char* t : {"Alpha", "Beta", "Gamma"}) c.insertNewObject("Book")->setValueForKey("title", t);
    ASSERT_TRUE(save(c));
    c.reset();
    auto all = fetch(c, "Book");
    ASSERT_EQ(all.size(), 3u);
    // Looks at current titles, not stored ones. Once Gamma is renamed, a lookup by "Gamma" finds
    // nothing and returns null, so each record is looked up by the name it has at that moment.
    auto byTitle = [&](const QString& t) {
        for (auto* b : all)
            if (b->valueForKey("title") == t) return b;
        return static_cast<ManagedObject*>(nullptr);
    };
    c.insertNewObject("Book")->setValueForKey("title", "Aardvark");
    byTitle("Gamma")->setValueForKey("title", "Apex");
    c.deleteObject(byTitle("Alpha"));
    // Each change matters here. Stored Alpha matches but is deleted, stored Gamma does not match
    // but its unsaved title Apex does, and Aardvark is not in the store yet.
    EXPECT_EQ(titles(fetch(c, "Book", "title BEGINSWITH %@", {"A"})), (QStringList{"Aardvark", "Apex"}));
    // Numbers the store narrows by itself: the unsaved value counts, not the stored one.
    byTitle("Beta")->setValueForKey("rating", 5);
    // The rating defaults to 3, so the stored row for Beta holds 3 while its unsaved value is 5.
    // Filtering on the stored rows alone would miss it.
    EXPECT_EQ(titles(fetch(c, "Book", "rating == %@ AND title != nil", {5})), (QStringList{"Beta"}));
    // The reverse case: Beta's stored row still says 3, yet it must not be returned.
    EXPECT_EQ(titles(fetch(c, "Book", "rating == %@", {3})), (QStringList{"Aardvark", "Apex"}));
    EXPECT_EQ(titles(fetch(c, "Book", "rating == %@ OR title == 'Beta'", {3})), (QStringList{"Aardvark", "Apex", "Beta"}));
    // Three stored rows, less the deleted Alpha, plus the unsaved Aardvark.
    EXPECT_EQ(c.countForFetchRequest(FetchRequest("Book")), 3);
    // Descending order by current title is Beta, Apex, Aardvark, and the limit keeps the first
    // two. Ordered by stored titles, the list would begin with Gamma.
    FetchRequest limited("Book", Predicate::parse("TRUEPREDICATE"), {SortDescriptor("title", false)}, 2);
    auto firstTwo = c.executeFetchRequest(limited);
    ASSERT_EQ(firstTwo->size(), 2u);
    EXPECT_EQ((*firstTwo)[0]->valueForKey("title"), "Beta");  // sorted before the limit applies
    EXPECT_EQ((*firstTwo)[1]->valueForKey("title"), "Apex");
    Error e;
    // A failed fetch is told apart from one without matches by the missing result, and the error
    // is filled in.
    EXPECT_FALSE(c.executeFetchRequest(FetchRequest("NoSuchEntity"), &e));
    EXPECT_FALSE(e.isNull());
}

// Within one context a record has exactly one object, before and after the save. Other contexts on
// the same coordinator get objects of their own, and these load their values only when asked.
TEST(ObjectStore, IdentityIdentifiersAndFaults) {
    QTemporaryDir dir;
    StoreStack s(dir.filePath("store.sqlite"));
    auto& c = *s.context;
    ManagedObject* b = c.insertNewObject("Book");
    b->setValueForKey("title", "one");
    for (int i = 0; i < 5; ++i) c.insertNewObject("Page")->setValueForKey("book", refOf(b));
    // The identifier is copied before the save because the object's own identifier changes from
    // temporary to permanent there.
    const ManagedObjectID temporary = b->objectID();
    EXPECT_TRUE(temporary.isTemporaryID());
    EXPECT_EQ(c.objectRegisteredForID(temporary), b);
    ASSERT_TRUE(save(c));
    const ManagedObjectID id = b->objectID();
    EXPECT_FALSE(id.isTemporaryID());
    EXPECT_NE(id, temporary);
    EXPECT_EQ(c.objectWithID(id), b);
    EXPECT_EQ(fetch(c, "Book")[0], b);  // one object per record

    // Another context on the same coordinator: its own object for the same record.
    ManagedObjectContext other(s.coordinator);
    EXPECT_EQ(other.objectRegisteredForID(id), nullptr);  // lookup creates nothing
    // The object is created from the identifier alone; its values are loaded at the first read
    // further down.
    ManagedObject* theirs = other.objectWithID(id);
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(theirs, b);
    EXPECT_TRUE(theirs->isFault());
    EXPECT_EQ(other.objectRegisteredForID(id), theirs);
    EXPECT_EQ(theirs->valueForKey("title"), "one");  // fires the fault
    EXPECT_FALSE(theirs->isFault());

    // Fetching books loads no pages until they are asked for.
    ManagedObjectContext third(s.coordinator);
    auto books = fetch(third, "Book");
    auto pagesRegistered = [&] {
        int n = 0;
        // Adds the comparison result as 0 or 1, counting the Page objects this context has
        // registered so far.
        for (auto* o : third.registeredObjects()) n += o->entity()->name() == "Page";
        return n;
    };
    EXPECT_EQ(pagesRegistered(), 0);
    // Counting goes through the relationship, which is what brings the five pages into the
    // context.
    EXPECT_EQ(books[0]->valueForKeyPath("pages.@count"), qint64(5));
    EXPECT_EQ(pagesRegistered(), 5);

    // An identifier of a record that is gone.
    Error e;
    // The entity and store parts are valid and only the record number is not: six records were
    // saved, none of them numbered 999.
    EXPECT_EQ(other.existingObjectWithID(ManagedObjectID::permanent(id.entity(), id.storeIdentifier(), 999), &e),
              nullptr);
    EXPECT_FALSE(e.isNull());
}

TEST(ObjectStore, CommittedValuesRefreshAndInMemoryFields) {
    StoreStack s;
    auto& c = *s.context;
    auto* b = c.insertNewObject<TestBook>("Book");
    ASSERT_NE(b, nullptr);
    b->setValueForKey("title", "saved");
    EXPECT_TRUE(b->committedValuesForKeys({"title"}).isEmpty());  // inserted: nothing committed
    ASSERT_TRUE(save(c));
    b->setValueForKey("title", "changed");
    // This value lives only in the object. It must not show up in the changed values checked
    // below.
    b->setValueForKey("displayOrder", 7);
    EXPECT_EQ(b->committedValuesForKeys({"title"}).value("title"), "saved");
    EXPECT_EQ(b->changedValues().keys(), QStringList{"title"});
    EXPECT_TRUE(b->isUpdated());
    // Passing false drops the unsaved title and turns the object back into a fault, so the next
    // read loads "saved" again. The context then has nothing left to save.
    c.refreshObject(b, false);
    EXPECT_TRUE(b->isFault());
    EXPECT_FALSE(b->isUpdated());
    EXPECT_FALSE(c.hasChanges());
    EXPECT_EQ(b->valueForKey("title"), "saved");
    EXPECT_FALSE(b->displayOrder.isValid());  // the fault hook dropped the cache

    b->setValueForKey("title", "kept");
    b->setValueForKey("rating", 5);
    // Passing true keeps unsaved values across the refresh, so the object still counts as updated
    // and the save below has something to write.
    c.refreshObject(b, true);
    EXPECT_EQ(b->valueForKey("title"), "kept");
    EXPECT_TRUE(b->isUpdated());
    ASSERT_TRUE(save(c));
    // One call for the save that inserted the book and one for the save just above; neither
    // refresh may trigger the hook.
    EXPECT_EQ(b->willSaveCalls, 2);
    EXPECT_EQ(b->committedValuesForKeys({"title"}).value("title"), "kept");
}

// infoPath is computed from the path of the related Info. It must behave like a stored key:
// observers hear changes to what it depends on, and predicates can use it.
TEST(ObjectStore, DerivedKeysWorkInKeyPathsPredicatesAndObservation) {
    StoreStack s;
    auto& c = *s.context;
    auto* b = c.insertNewObject<TestBook>("Book");
    ManagedObject* info = c.insertNewObject("Info");
    info->setValueForKey("path", "/comics/a.cbz");
    b->setValueForKey("info", refOf(info));
    std::vector<QVariant> heard;
    // The address of the vector serves as the observer's identity, and the same address is needed
    // to remove it. The observer is added after the first path is set, so "/comics/a.cbz" is never
    // heard.
    b->addObserver(&heard, "infoPath", [&](const KeyValueChange& ch) { heard.push_back(ch.newValue); });
    // The book itself is not touched; the notice has to travel from the Info to the book's derived
    // key.
    info->setValueForKey("path", "/comics/b.cbz");
    ManagedObject* info2 = c.insertNewObject("Info");
    info2->setValueForKey("path", "/comics/c.cbz");
    // Swapping the whole Info changes the derived value too. Setting the path of info2 before it
    // was linked made no notice, which leaves exactly two.
    b->setValueForKey("info", refOf(info2));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], "/comics/b.cbz");
    EXPECT_EQ(heard[1], "/comics/c.cbz");
    EXPECT_EQ(valueForKeyPath(refOf(b), "info.path"), "/comics/c.cbz");
    EXPECT_EQ(fetch(c, "Book", "infoPath == %@", {"/comics/c.cbz"}).size(), 1u);
    EXPECT_TRUE(b->removeObserver(&heard, "infoPath"));
    // The first removal already took the observer away, so a second one reports false.
    EXPECT_FALSE(b->removeObserver(&heard, "infoPath"));
}

TEST(ObjectStore, ChangeAndSaveNotifications) {
    StoreStack s;
    auto& c = *s.context;
    ManagedObject* kept = c.insertNewObject("Book");
    ManagedObject* gone = c.insertNewObject("Book");
    // Saving before the observers are added keeps the two inserts out of the recorded notices, so
    // these books can later appear as updated and deleted.
    ASSERT_TRUE(save(c));
    std::vector<Notification> changes, saves;
    ScopedObservers observers;
    observers.add(ManagedObjectContextObjectsDidChangeNotification, &c, [&](const Notification& n) { changes.push_back(n); });
    observers.add(ManagedObjectContextDidSaveNotification, &c, [&](const Notification& n) { saves.push_back(n); });

    ManagedObject* fresh = c.insertNewObject("Book");
    kept->setValueForKey("title", "t");
    // A second change to the same record adds a key, not another entry: kept is listed once, with
    // its keys in the order they were set.
    kept->setValueForKey("rating", 1);
    c.deleteObject(gone);
    ManagedObject* transient = c.insertNewObject("Book");
    c.deleteObject(transient);  // came and went: in no list
    // Gathers all the changes made so far into a single notice.
    c.processPendingChanges();
    ASSERT_EQ(changes.size(), 1u);
    const QVariantMap& info = changes[0].userInfo;
    EXPECT_EQ(info.value(InsertedObjectsKey).toList(), QVariantList{refOf(fresh)});
    EXPECT_EQ(info.value(UpdatedObjectsKey).toList(), QVariantList{refOf(kept)});
    // The key lists line up with the updated records, so entry 0 holds the keys changed on kept.
    EXPECT_EQ(info.value(ChangedKeysKey).toList().value(0).toStringList(), (QStringList{"title", "rating"}));
    EXPECT_EQ(info.value(DeletedObjectsKey).toList(), QVariantList{refOf(gone)});
    c.processPendingChanges();
    EXPECT_EQ(changes.size(), 1u);  // nothing new

    ASSERT_TRUE(save(c));
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].userInfo.value(InsertedObjectsKey).toList(), QVariantList{refOf(fresh)});
    EXPECT_EQ(saves[0].userInfo.value(DeletedObjectsKey).toList(), QVariantList{refOf(gone)});
}

// Changes are collected during a turn of the event loop and posted when it ends. processEvents
// stands in for the end of a turn, and the checks around it show which turn a notice belongs to.
TEST(ObjectStore, MainThreadContextNotifiesAtTheEndOfEachTurn) {
    StoreStack s;
    auto& c = *s.context;
    ManagedObject* book = c.insertNewObject("Book");
    ASSERT_TRUE(save(c));
    std::vector<Notification> changes;
    ScopedObservers observers;
    observers.add(ManagedObjectContextObjectsDidChangeNotification, &c, [&](const Notification& n) {
        // The notice is recorded before the size is tested, so the size is 1 only for the first
        // notice. That limits the write to one and keeps the handler from producing further
        // changes itself.
        changes.push_back(n);
        // A change made while the notice is heard goes into the next turn's notice.
        if (changes.size() == 1) book->setValueForKey("note", "heard");
    });

    book->setValueForKey("title", "t");
    book->setValueForKey("rating", 1);
    EXPECT_TRUE(changes.empty());  // held back while the turn lasts
    QCoreApplication::processEvents();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].userInfo.value(ChangedKeysKey).toList().value(0).toStringList(),
              (QStringList{"title", "rating"}));
    // The change made inside the handler is delivered here, on its own, without the keys already
    // reported.
    QCoreApplication::processEvents();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].userInfo.value(ChangedKeysKey).toList().value(0).toStringList(), QStringList{"note"});

    // A turn without changes posts nothing; an explicit call still notifies at once.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.size(), 2u);
    c.deleteObject(book);
    c.processPendingChanges();
    EXPECT_EQ(changes.size(), 3u);
    // The explicit call took the pending deletion, so the end of the turn must not report it a
    // second time.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.size(), 3u);

    // The end-of-turn timer goes with its context.
    {
        StoreStack other;
        other.context->insertNewObject("Book");
    }
    // The other context was destroyed with an insert still pending. A callback left behind by it
    // would run here, after its context is gone.
    QCoreApplication::processEvents();
}

// A large batch of unsaved work is undone at once. The ten saved books must return to their stored
// state in the same objects, and nothing of the batch may reach the file.
TEST(ObjectStore, RollbackOfAnImportSizedChange) {
    QTemporaryDir dir;
    StoreStack s(dir.filePath("store.sqlite"));
    auto& c = *s.context;
    ManagedObject* series = c.insertNewObject("Series");
    for (int i = 0; i < 10; ++i) {
        ManagedObject* b = c.insertNewObject("Book");
        b->setValueForKey("title", QString("saved %1").arg(i));
        b->setValueForKey("series", refOf(series));
    }
    ASSERT_TRUE(save(c));
    auto saved = fetch(c, "Book");
    // An import: many new records with pages, changes and a deletion.
    for (int i = 0; i < 1500; ++i) {
        ManagedObject* b = c.insertNewObject("Book");
        b->setValueForKey("title", QString("new %1").arg(i));
        // Three pages for each of 1500 books make 4500 pages, or 6000 unsaved records in all.
        for (int p = 0; p < 3; ++p) c.insertNewObject("Page")->setValueForKey("book", refOf(b));
    }
    saved[0]->setValueForKey("title", "renamed");
    c.deleteObject(saved[1]);
    QVariant heard;
    saved[0]->addObserver(&heard, "title", [&](const KeyValueChange& ch) { heard = ch.newValue; });
    c.rollback();
    EXPECT_EQ(heard, saved[0]->valueForKey("title"));  // observers hear the saved value come back
    // The fetch has no sort order, so which of the ten titles belongs to the first book is
    // unknown; only the prefix can be checked.
    EXPECT_TRUE(heard.toString().startsWith("saved"));
    // Removal without a key uses only the observer's identity.
    saved[0]->removeObserver(&heard);
    EXPECT_FALSE(c.hasChanges());
    auto after = fetch(c, "Book");
    EXPECT_EQ(after.size(), 10u);
    EXPECT_TRUE(fetch(c, "Page").empty());
    QStringList expected;
    for (int i = 0; i < 10; ++i) expected << QString("saved %1").arg(i);
    expected.sort();
    EXPECT_EQ(titles(after), expected);
    // The deletion of this book is undone together with its link to the series.
    EXPECT_EQ(saved[1]->valueForKeyPath("series"), refOf(series));
    ASSERT_TRUE(save(c));
    // Counting through a second stack reads the file itself, so an inserted record that slipped
    // past the rollback into the save would raise the count above ten.
    EXPECT_EQ(StoreStack(dir.filePath("store.sqlite")).context->countForFetchRequest(FetchRequest("Book")), 10);
}

TEST(ObjectStore, ModelIntrospectionAndLookup) {
    auto model = test::storeTestModel();
    ASSERT_TRUE(model);
    // A path is followed from the entity through relationships to an attribute, and toMany is set
    // as soon as one step is to-many. For "book.tags.name" from Page, book is to-one but tags is
    // to-many, so the result is true. Paths that do not end in an attribute give Undefined.
    struct Row {
        const char* path;
        const char* entity;
        AttributeType type;
        bool toMany;
    } rows[] = {
        {"title", "Book", AttributeType::String, false},
        {"size", "Book", AttributeType::Integer64, false},
        {"info.path", "Book", AttributeType::String, false},
        {"pages.order", "Book", AttributeType::Integer32, true},
        {"book.tags.name", "Page", AttributeType::String, true},
        {"members.book.flag", "ManualGroup", AttributeType::Boolean, true},
        {"name", "SmartGroup", AttributeType::String, false},  // inherited
        {"pages", "Book", AttributeType::Undefined, false},    // a relationship, not an attribute
        {"nothing", "Book", AttributeType::Undefined, false},
        {"title", "NoEntity", AttributeType::Undefined, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        // Starting from true proves that the call writes the flag in every row, including lookups
        // that fail and must report false.
        bool toMany = true;
        EXPECT_EQ(model->typeOfAttribute(r.path, r.entity, &toMany), r.type);
        EXPECT_EQ(toMany, r.toMany);
    }
    const EntityDescription* book = model->entity("Book");
    const RelationshipDescription* pages = book->relationship("pages");
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(pages->isToMany);
    EXPECT_EQ(book->destinationEntity(*pages)->name(), "Page");
    EXPECT_EQ(book->inverseRelationship(*pages)->name, "book");
    // The series relationship is declared without an inverse, which is reported as null.
    EXPECT_EQ(book->inverseRelationship(*book->relationship("series")), nullptr);
    EXPECT_TRUE(model->entity("Group")->isAbstract());
    EXPECT_NE(model->entity("ManualGroup")->versionHash(), model->entity("SmartGroup")->versionHash());

    Error e;
    EXPECT_EQ(ManagedObjectModel::modelNamed("Vellumine_Missing", &e), nullptr);
    EXPECT_EQ(e.message, "Can't find model Vellumine_Missing!");

    // An inconsistent model is refused when it is finalized.
    ManagedObjectModel broken("Broken");
    broken.addEntity("A").addToOne("b", "B", "a");
    broken.addEntity("B").addToOne("a", "A", "other");
    EXPECT_FALSE(broken.finalize(&e));
}

TEST(ObjectStore, RecordsEqualTheirIdentifiersAndDeletedRecordsSeeTheSaveHook) {
    StoreStack s;
    auto& c = *s.context;
    std::vector<ManagedObjectID> ids;
    for (int i = 0; i < 4; ++i) {
        auto* b = c.insertNewObject<TestBook>("Book");
        b->setValueForKey("title", QString::number(i));
    }
    ASSERT_TRUE(save(c));
    auto all = fetch(c, "Book");
    EXPECT_TRUE(all[0]->isEqualToValue(QVariant::fromValue(all[0]->objectID())));
    EXPECT_FALSE(all[0]->isEqualToValue(QVariant::fromValue(all[1]->objectID())));
    EXPECT_FALSE(all[0]->isEqualToValue(QVariant(1)));
    // Turning an identifier into a string through QVariant has to give the same text as its URI
    // form.
    EXPECT_EQ(QVariant::fromValue(all[0]->objectID()).toString(), all[0]->objectID().uriRepresentation());
    auto* doomed = dynamic_cast<TestBook*>(all[3]);
    // The save that inserted the record already ran both hooks, so the check compares with the
    // counts at this point and not with fixed numbers.
    const int before = doomed->willSaveCalls, savedBefore = doomed->didSaveCalls;
    c.deleteObject(doomed);
    ASSERT_TRUE(save(c));
    // The save hooks must run for a deleted record too, even though the same save detaches it from
    // the context.
    EXPECT_EQ(doomed->willSaveCalls, before + 1);
    EXPECT_EQ(doomed->didSaveCalls, savedBefore + 1);
    EXPECT_EQ(doomed->managedObjectContext(), nullptr);
}

TEST(ObjectStore, FetchesExcludeRecordsByIdentifier) {
    // Copying jobs page through a store with "NOT (SELF IN %@)" over the
    // identifiers already done; identifiers must match their records, or such
    // a loop never ends.
    StoreStack s;
    auto& c = *s.context;
    for (const char* t : {"one", "two", "three"}) c.insertNewObject("Book")->setValueForKey("title", t);
    ASSERT_TRUE(save(c));
    QVariantList done;
    // Collects the identifiers of "one" and "three", leaving "two" as the only record not yet
    // done.
    for (auto* b : fetch(c, "Book", "title != %@", {"two"})) done << QVariant::fromValue(b->objectID());
    // Wrapping the list in a QVariant passes it as one argument for the single %@, instead of
    // spreading the identifiers over several arguments.
    EXPECT_EQ(titles(fetch(c, "Book", "NOT (SELF IN %@)", {QVariant(done)})), QStringList{"two"});
    EXPECT_EQ(titles(fetch(c, "Book", "SELF IN %@", {QVariant(done)})), (QStringList{"one", "three"}));
}

TEST(ObjectStore, RelatedRecordsReadWithoutRegisteringThem) {
    QTemporaryDir dir;
    const QString path = dir.filePath("store.sqlite");
    {
        StoreStack s(path);
        ASSERT_TRUE(s.ok);
        ManagedObject* book = s.context->insertNewObject("Book");
        ManagedObject* info = s.context->insertNewObject("Info");
        info->setValueForKey("path", "/comics/a.cbz");
        book->setValueForKey("info", refOf(info));
        book->setValueForKey("title", "A");
        s.context->insertNewObject("Book")->setValueForKey("title", "B");
        ASSERT_TRUE(save(*s.context));
    }
    // The new stack has loaded nothing, so any Info registered below must come from the calls
    // under test.
    StoreStack s(path);
    auto books = fetch(*s.context, "Book", "title == 'A'");
    auto none = fetch(*s.context, "Book", "title == 'B'");
    ASSERT_EQ(books.size(), 1u);
    ManagedObject* book = books.front();
    // The identifier of the related record can be had from the book without creating an object for
    // the Info.
    const ManagedObjectID infoID = s.context->objectIDForToOne(book, "info");
    ASSERT_FALSE(infoID.isNull());
    EXPECT_EQ(infoID.entityName(), "Info");
    EXPECT_EQ(s.context->objectRegisteredForID(infoID), nullptr) << "named, not loaded";
    EXPECT_EQ(s.context->storedValueOfRecord(infoID, "path"), "/comics/a.cbz");
    EXPECT_EQ(s.context->objectRegisteredForID(infoID), nullptr) << "read, not registered";
    // An unset to-one gives a null identifier, the same answer as for keys that are not to-one
    // relationships.
    EXPECT_TRUE(s.context->objectIDForToOne(none.front(), "info").isNull());
    EXPECT_TRUE(s.context->objectIDForToOne(book, "title").isNull()) << "not a relationship";
    EXPECT_TRUE(s.context->objectIDForToOne(book, "tags").isNull()) << "to-many";
    EXPECT_FALSE(s.context->storedValueOfRecord(infoID, "owner").isValid()) << "relationships are not attributes";

    // A registered record answers with its unsaved value.
    ManagedObject* info = book->objectForKey("info");
    info->setValueForKey("path", "/comics/moved.cbz");
    EXPECT_EQ(s.context->objectIDForToOne(book, "info"), infoID);
    EXPECT_EQ(s.context->storedValueOfRecord(infoID, "path"), "/comics/moved.cbz");
}

// After a save, objects can be released to free memory. The four books differ only in what still
// needs them, and each case must keep exactly as much as it needs.
TEST(ObjectStore, SavedRecordsAreLetGoUnlessHeldChangedOrObserved) {
    QTemporaryDir dir;
    StoreStack s(dir.filePath("store.sqlite"));
    auto& c = *s.context;
    // Four books of a series, two pages each: book 0 held by the caller, 1
    // changed after the save, 2 observed, 3 nothing.
    ManagedObject* series = c.insertNewObject("Series");
    series->setValueForKey("name", "S");
    // Everything goes on the release list, including the records that must survive, so the
    // decision rests with releaseSavedObjects and not with the caller.
    std::vector<ManagedObject*> books, records{series};
    for (int i = 0; i < 4; ++i) {
        ManagedObject* b = c.insertNewObject("Book");
        b->setValueForKey("title", QString::number(i));
        b->setValueForKey("series", refOf(series));
        for (int p = 0; p < 2; ++p) {
            ManagedObject* page = c.insertNewObject("Page");
            page->setValueForKey("name", QStringLiteral("%1-%2").arg(i).arg(p));
            page->setValueForKey("book", refOf(b));
            records.push_back(page);
        }
        books.push_back(b);
        records.push_back(b);
    }
    ASSERT_TRUE(save(c));
    const auto idOfBook = [&](int i) { return books[size_t(i)]->objectID(); };
    // Identifiers are copied before the release, because the object of book 3 is let go there and
    // its raw pointer must not be used afterwards.
    const ManagedObjectID book0 = idOfBook(0), book1 = idOfBook(1), book2 = idOfBook(2), book3 = idOfBook(3);
    // This shared pointer is the outside reference that keeps book 0's object alive; the raw
    // pointers in the vectors hold nothing.
    const auto held = std::static_pointer_cast<ManagedObject>(books[0]->shared_from_this());
    books[1]->setValueForKey("note", "changed");
    int heard = 0;
    books[2]->addObserver(&heard, "title", [&](const KeyValueChange&) { ++heard; });

    c.releaseSavedObjects(records);

    EXPECT_EQ(c.objectRegisteredForID(book0), held.get());
    // Being held keeps the object and its identity but not its values; they are loaded again at
    // the next read.
    EXPECT_TRUE(held->isFault());
    EXPECT_EQ(c.objectRegisteredForID(book1)->valueForKey("note"), "changed");
    // The observed book keeps its values and is not turned into a fault.
    EXPECT_FALSE(c.objectRegisteredForID(book2)->isFault());
    EXPECT_EQ(c.objectRegisteredForID(book3), nullptr);
    EXPECT_EQ(c.objectRegisteredForID(series->objectID()), series);  // books 1 and 2 still name it
    int pagesLeft = 0;
    for (ManagedObject* o : c.registeredObjects()) pagesLeft += o->entity()->name() == "Page";
    // Eight pages were saved. The two of book 0 go although the book is held, because as a fault
    // it no longer refers to them, and the two of book 3 go with it.
    EXPECT_EQ(pagesLeft, 4);  // those of books 1 and 2, which keep their values
    // What was let go comes back whole.
    const auto again = fetch(c, "Book", "title == %@", {"3"});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]->valueForKeyPath("series.name"), "S");
    EXPECT_EQ(titles(again[0]->objectsForKey("pages"), "name"), (QStringList{"3-0", "3-1"}));
    // Reading the held fault loads its title from the store again.
    EXPECT_EQ(held->valueForKey("title"), "0");
    ASSERT_TRUE(save(c));
    // This raw pointer is still usable because observing the book kept it registered.
    books[2]->removeObserver(&heard);
}
