// labels: store
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "StoreTestModel.h"
#include "platform/NotificationCenter.h"
#include "platform/UndoManager.h"

using namespace vlm;
using vlm::test::StoreStack;

namespace {

QVariant refOf(ManagedObject* o) { return objectValue(o); }

// A failed count gives -1, so it cannot pass for an expected 0.
qint64 count(ManagedObjectContext& c, const QString& entity) { return c.countForFetchRequest(FetchRequest(entity)).value_or(-1); }

}  // namespace

TEST(UndoManager, GroupsNestAndRedoFollowsUndo) {
    UndoManager u;
    u.setGroupsByEvent(false);
    std::vector<int> log;
    int value = 0;
    // A setter that registers its own inverse, as records do.
    std::function<void(int)> set = [&](int v) {
        const int old = value;
        value = v;
        log.push_back(v);
        // The inverse calls the setter again, which registers an inverse of its own. While an undo
        // runs, that one lands on the redo stack, and this is how redo gets its actions. The old
        // value is captured by copy because it is gone when the action runs.
        u.registerUndo([&, old] { set(old); });
    };
    u.beginUndoGrouping();
    set(1);
    u.beginUndoGrouping();
    set(2);
    u.endUndoGrouping();
    // The inner group is closed but the outer one is still open, so the name goes to the outer
    // group, which holds both steps.
    u.setActionName("Two steps");
    u.endUndoGrouping();
    set(3);  // a group of its own
    // The newest group is that of 3, which was given no name.
    EXPECT_EQ(u.undoActionName(), QString());
    u.undo();
    EXPECT_EQ(value, 2);
    // The nested group runs backwards: the value goes from 2 to 1 and then to 0 in one call.
    u.undo();
    EXPECT_EQ(value, 0);  // both nested steps at once
    EXPECT_FALSE(u.canUndo());
    EXPECT_EQ(u.redoActionName(), "Two steps");
    u.redo();
    EXPECT_EQ(value, 2);
    u.redo();
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(u.canRedo());
    u.undo();
    set(7);  // a new change clears the redo stack
    EXPECT_FALSE(u.canRedo());
    u.disableUndoRegistration();
    set(8);
    u.enableUndoRegistration();
    u.undo();
    // The change to 8 was not registered, so the newest action is still the one from 7, which
    // restores 2, the value before it.
    EXPECT_EQ(value, 2);
}

TEST(StoreUndo, InsertsDeletesAttributesAndRelationshipsAcrossSaves) {
    QTemporaryDir dir;
    const QString path = dir.filePath("store.sqlite");
    StoreStack s(path);
    auto& c = *s.context;
    auto undo = std::make_shared<UndoManager>();
    c.setUndoManager(undo);

    // Wraps each change in an explicit group, so that one undo call below takes back one whole
    // step, however many records it touched.
    auto step = [&](const std::function<void()>& change) {
        undo->beginUndoGrouping();
        change();
        undo->endUndoGrouping();
        c.processPendingChanges();
    };
    ManagedObject* book = nullptr;
    ManagedObject* tag = nullptr;
    step([&] {
        book = c.insertNewObject("Book");
        book->setValueForKey("title", "first");
        for (int i = 0; i < 3; ++i) c.insertNewObject("Page")->setValueForKey("book", refOf(book));
        book->setValueForKey("info", refOf(c.insertNewObject("Info")));
        tag = c.insertNewObject("Tag");
        // The link is made from the tag's side; the book's "tags" follows through the inverse.
        tag->addObject("books", book);
    });
    ASSERT_TRUE(c.save());
    step([&] { book->setValueForKey("title", "second"); });
    ASSERT_TRUE(c.save());
    // Pages and info go with the book by the cascade rule. The tag has no such rule and survives
    // with an empty set.
    step([&] { c.deleteObject(book); });
    ASSERT_TRUE(c.save());
    EXPECT_EQ(count(c, "Book"), 0);
    EXPECT_EQ(count(c, "Page"), 0);
    EXPECT_TRUE(tag->objectsForKey("books").empty());

    undo->undo();  // the saved deletion comes back, with its cascade and its tag
    EXPECT_EQ(count(c, "Book"), 1);
    EXPECT_EQ(count(c, "Page"), 3);
    // The deleted record is revived as the same object, so the pointer held since the first step
    // is valid again and belongs to the context.
    EXPECT_EQ(book->managedObjectContext(), &c);
    EXPECT_EQ(book->objectsForKey("pages").size(), 3u);
    EXPECT_EQ(tag->objectsForKey("books"), std::vector<ManagedObject*>{book});
    ASSERT_TRUE(c.save());

    undo->undo();  // the title change, saved two saves ago
    EXPECT_EQ(book->valueForKey("title"), "first");
    undo->redo();
    EXPECT_EQ(book->valueForKey("title"), "second");
    undo->undo();
    ASSERT_TRUE(c.save());
    {
        // A second stack on the same path shares no records with the first, so it shows what
        // really reached the file.
        StoreStack again(path);
        auto books = again.context->executeFetchRequest(FetchRequest("Book"));
        ASSERT_EQ(books->size(), 1u);
        EXPECT_EQ((*books)[0]->valueForKey("title"), "first");
        EXPECT_EQ((*books)[0]->valueForKeyPath("pages.@count"), qint64(3));
        EXPECT_EQ((*books)[0]->valueForKeyPath("tags.@count"), qint64(1));
        EXPECT_NE((*books)[0]->objectForKey("info"), nullptr);
    }

    undo->undo();  // the first insert, saved: everything goes
    EXPECT_EQ(count(c, "Book"), 0);
    EXPECT_EQ(count(c, "Page"), 0);
    // The tag was inserted in the same step as the book, so it leaves with it.
    EXPECT_EQ(count(c, "Tag"), 0);
    ASSERT_TRUE(c.save());
    EXPECT_EQ(StoreStack(path).context->countForFetchRequest(FetchRequest("Page")), 0);
    undo->redo();
    EXPECT_EQ(count(c, "Book"), 1);
    EXPECT_EQ(count(c, "Page"), 3);
}

TEST(StoreUndo, RelationshipStealsAreUndoneWholly) {
    StoreStack s;
    auto& c = *s.context;
    auto undo = std::make_shared<UndoManager>();
    undo->setGroupsByEvent(false);
    ManagedObject* b1 = c.insertNewObject("Book");
    ManagedObject* b2 = c.insertNewObject("Book");
    ManagedObject* info = c.insertNewObject("Info");
    ManagedObject* page = c.insertNewObject("Page");
    b1->setValueForKey("info", refOf(info));
    page->setValueForKey("book", refOf(b1));
    // Attached after the setup, so the first undo can reach no further back than the two moves
    // below.
    c.setUndoManager(undo);

    undo->beginUndoGrouping();
    // An info has one owner, so giving it to b2 also changes b1 and the info's own side. Undo has
    // to restore all three.
    b2->setValueForKey("info", refOf(info));  // takes it from b1
    b2->addObject("pages", page);             // takes it from b1
    undo->endUndoGrouping();
    EXPECT_EQ(b1->objectForKey("info"), nullptr);
    EXPECT_TRUE(b1->objectsForKey("pages").empty());
    undo->undo();
    EXPECT_EQ(b1->objectForKey("info"), info);
    EXPECT_EQ(info->objectForKey("owner"), b1);
    EXPECT_EQ(b2->objectForKey("info"), nullptr);
    EXPECT_EQ(page->objectForKey("book"), b1);
    EXPECT_TRUE(b2->objectsForKey("pages").empty());
}

TEST(StoreUndo, DetachedManagerRecordsNothingAndImportBatchesUndoAsOne) {
    QTemporaryDir dir;
    StoreStack s(dir.filePath("store.sqlite"));
    auto& c = *s.context;
    ManagedObject* keep = c.insertNewObject("Book");
    keep->setValueForKey("title", "keep");
    ASSERT_TRUE(c.save());

    // An import in batches, saved every 50 records, undone as a whole.
    auto undo = std::make_shared<UndoManager>();
    // The kept book was inserted and saved before the manager was attached, so undoing the import
    // cannot remove it.
    c.setUndoManager(undo);
    undo->beginUndoGrouping();
    for (int i = 0; i < 120; ++i) {
        c.insertNewObject("Book")->setValueForKey("title", QString::number(i));
        // Saves fall at i = 49 and i = 99, and the save after the loop takes the last 20 records.
        // The group stays open across all three, so one undo removes all 120.
        if (i % 50 == 49) {
            ASSERT_TRUE(c.save());
        }
    }
    ASSERT_TRUE(c.save());
    undo->endUndoGrouping();
    undo->undo();
    ASSERT_TRUE(c.save());
    EXPECT_EQ(count(c, "Book"), 1);

    c.setUndoManager(nullptr);
    c.deleteObject(keep);
    ASSERT_TRUE(c.save());
    EXPECT_FALSE(undo->canUndo());  // the removal was not recorded
}

TEST(UndoManager, ChangesOfOneEventLoopTurnFormOneGroup) {
    UndoManager u;  // groups by event
    int value = 0;
    std::function<void(int)> set = [&](int v) {
        const int old = value;
        value = v;
        u.registerUndo([&, old] { set(old); });
    };
    set(1);
    set(2);
    QCoreApplication::processEvents();  // the turn ends: one group
    set(3);
    set(4);
    EXPECT_TRUE(u.canUndo());
    u.undo();  // closes the open group first
    // The second group takes the value from 4 to 3 and then to 2; the next undo goes through 1 to
    // 0.
    EXPECT_EQ(value, 2);
    u.undo();
    EXPECT_EQ(value, 0);
}

// An explicit group stays open across turns (an editor's session), and an
// action put at its start runs after everything else when it is undone.
TEST(UndoManager, AGroupSpansTurnsAndAnActionAtItsStartRunsLast) {
    UndoManager u;  // groups by event
    std::vector<QString> log;
    int value = 0;
    std::function<void(int)> set = [&](int v) {
        const int old = value;
        value = v;
        u.registerUndo([&, old] {
            log.push_back(QString::number(old));
            set(old);
        });
    };
    u.beginUndoGrouping();
    set(1);
    QCoreApplication::processEvents();
    set(2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(u.canUndo()) << "still open";
    u.registerUndoAtGroupStart([&] { log.push_back("last"); });
    u.endUndoGrouping();
    u.undo();
    EXPECT_EQ(value, 0);
    EXPECT_EQ(log, (std::vector<QString>{"1", "0", "last"}));
    EXPECT_FALSE(u.canUndo()) << "one step";
    u.disableUndoRegistration();
    u.registerUndoAtGroupStart([&] { log.push_back("never"); });
    u.enableUndoRegistration();
    u.redo();
    EXPECT_EQ(value, 2);
}

TEST(StoreUndo, ActionsOutlivingTheirRecordsDoNothing) {
    auto undo = std::make_shared<UndoManager>();
    undo->setGroupsByEvent(false);
    StoreStack s;
    auto& c = *s.context;
    ManagedObject* b = c.insertNewObject("Book");
    ManagedObject* tag = c.insertNewObject("Tag");
    tag->addObject("books", b);
    ASSERT_TRUE(c.save());
    c.setUndoManager(undo);
    c.deleteObject(b);  // nullifies the tag's side, with an undo action for it
    // Detached before the rollback, so that the rollback adds no actions of its own and the
    // manager holds those of the deletion alone.
    c.setUndoManager(nullptr);
    c.rollback();
    c.reset();  // every record is cut loose; the manager still holds the actions
    undo->undo();
    EXPECT_FALSE(undo->canUndo());
    {
        StoreStack gone;
        gone.context->setUndoManager(undo);
        gone.context->insertNewObject("Book");
    }  // the context ends before its actions run
    // There is no record or context left to check. The test passes if the leftover action runs
    // without reaching for either.
    undo->undo();
}

TEST(StoreUndo, OneChangeIsOneStep) {
    StoreStack s;
    auto& c = *s.context;
    ManagedObject* b1 = c.insertNewObject("Book");
    ManagedObject* b2 = c.insertNewObject("Book");
    ManagedObject* p1 = c.insertNewObject("Page");
    ManagedObject* p2 = c.insertNewObject("Page");
    b1->setValueForKey("pages", QVariantList{refOf(p1), refOf(p2)});
    auto undo = std::make_shared<UndoManager>();
    undo->setGroupsByEvent(false);
    c.setUndoManager(undo);
    // No group is opened by hand: this single call has to gather the two broken links and the two
    // new ones into one group itself. An empty undo stack after one undo proves that it did.
    b2->setValueForKey("pages", QVariantList{refOf(p1), refOf(p2)});  // moves both, breaking two links
    undo->undo();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(b1->objectsForKey("pages").size(), 2u);
    EXPECT_TRUE(b2->objectsForKey("pages").empty());
    undo->redo();
    EXPECT_EQ(b2->objectsForKey("pages").size(), 2u);
    EXPECT_TRUE(b1->objectsForKey("pages").empty());
}

TEST(StoreUndo, AnUndoneDeletionIsAnnouncedAsAnInsert) {
    // A controller of the entity lets a deleted record go; the undo brings it
    // back only if the context says so.
    StoreStack s;
    auto& c = *s.context;
    ManagedObject* book = c.insertNewObject("Book");
    ASSERT_TRUE(c.save());
    auto undo = std::make_shared<UndoManager>();
    undo->setGroupsByEvent(false);
    c.setUndoManager(undo);
    QStringList announced;
    ScopedObservers observers;
    observers.add(ManagedObjectContextObjectsDidChangeNotification, &c, [&](const Notification& n) {
        for (const char* key : {InsertedObjectsKey, DeletedObjectsKey})
            for (const QVariant& v : n.userInfo.value(key).toList())
                if (objectFromValue(v) == book) announced << key;
    });
    undo->beginUndoGrouping();
    c.deleteObject(book);
    undo->endUndoGrouping();
    c.processPendingChanges();
    undo->undo();
    c.processPendingChanges();
    EXPECT_EQ(announced, (QStringList{"deleted", "inserted"}));
    EXPECT_FALSE(book->isDeleted());
    EXPECT_FALSE(c.hasChanges());
}
