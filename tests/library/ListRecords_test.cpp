// labels: lists
// List records over a real library store: the membership recipe, stored sort
// orders and columns, the smart-list predicate cache, and rules evaluated
// against stored comics.
#include <gtest/gtest.h>

#include <stdexcept>

#include "LibraryStore.h"
#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "library/SmartRuleCollection.h"
#include "platform/Archiver.h"
#include "library/LibraryModel.h"
#include "platform/ManagedObjectContext.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/StandardFolders.h"
#include "support/TestSupport.h"

#include <QDir>

namespace vlm {
namespace {

using test::insertComic;
using test::LibraryStore;

// Evaluates the predicate in memory on each comic and keeps the order of the input. The predicate
// must not be null, so callers check it first.
QStringList titles(const std::vector<ManagedObject*>& comics, const PredicatePtr& p) {
    QStringList out;
    for (ManagedObject* comic : comics)
        if (p->evaluate(comic->selfValue())) out << comic->valueForKey("title").toString();
    return out;
}

// Sorted, because the tests compare the numbers and not the order in which members() returns them.
QList<qint64> displayOrders(ManualGroup* list) {
    QList<qint64> out;
    for (ManagedObject* member : list->members()) out << member->valueForKey("displayOrder").toLongLong();
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ListRecords, KindsAnswerTheirFlags) {
    LibraryStore store;
    auto* list = store.context().insertNewObject<ManualGroup>("ManualGroup");
    auto* smart = store.context().insertNewObject<SmartGroup>("SmartGroup");
    ASSERT_TRUE(list && smart);
    EXPECT_TRUE(list->allowsMembers());
    EXPECT_FALSE(list->isSmartGroup());
    EXPECT_FALSE(list->canEditPredicate());
    EXPECT_FALSE(smart->allowsMembers());
    EXPECT_TRUE(smart->isSmartGroup());
    EXPECT_TRUE(smart->canEditPredicate());
    EXPECT_EQ(list->valueForKey("summaryString").toString(), "Boring summary");
    EXPECT_EQ(smart->valueForKey("summaryString").toString(), "Boring summary for smart group");

    // Operations only the other kind answers are reported, not run.
    struct {
        // Each call is wrapped in a function so that it runs inside the try block below, and one
        // that fails to throw does not keep the others from being checked.
        std::function<void()> call;
        const char* reason;
    } abstract[] = {
        {[&] { list->predicate(); }, "You must override predicate in a subclass"},
        {[&] { list->setPredicate({}); }, "You must override setPredicate: in a subclass"},
        {[&] { list->setGroupImageName("x"); }, "You must override setGroupImageName: in a subclass"},
        {[&] { smart->members(); }, "You must override members in a subclass"},
        {[&] { smart->addMembersObject(nullptr); }, "You must override addMembersObject: in a subclass"},
    };
    for (const auto& row : abstract) {
        try {
            row.call();
            // Reached only if the call returned normally, which would mean that the operation was
            // silently accepted.
            ADD_FAILURE() << "no exception for " << row.reason;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), row.reason);
        }
    }
}

// Follows the membership records from creation through saving and rereading to deletion. Numbering
// starts at 1 and goes on after the highest member: adding A gives 1, then B and D together get 2
// and 3, in the order passed.
TEST(ListRecords, AddingComicsNumbersThemAfterTheMembers) {
    LibraryStore store;
    ManagedObjectContext& c = store.context();
    auto* list = c.insertNewObject<ManualGroup>("ManualGroup");
    ManagedObject* a = insertComic(c, "A");
    ManagedObject* b = insertComic(c, "B");
    ManagedObject* d = insertComic(c, "D");
    list->setName("Favourites");

    EXPECT_EQ(list->addComicBooks({a}).size(), 1u);
    EXPECT_EQ(displayOrders(list), (QList<qint64>{1}));
    const auto added = list->addComicBooks({b, d});
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0]->valueForKey("displayOrder").toLongLong(), 2);
    EXPECT_EQ(added[1]->valueForKey("displayOrder").toLongLong(), 3);
    EXPECT_EQ(added[0]->objectForKey("comicBook"), b);
    EXPECT_EQ(added[0]->objectForKey("group"), list);
    // The link must be visible from the comic's side too, although only the list was asked to add
    // it.
    ASSERT_EQ(b->objectsForKey("manualGroupMembers").size(), 1u);
    EXPECT_EQ(b->objectsForKey("manualGroupMembers")[0], added[0]);
    EXPECT_EQ(list->memberForComicBook(d), added[1]);
    ASSERT_TRUE(c.save());

    // What is saved reads back the same, and the list-name rule finds the members.
    auto other = store.newContext();
    // A second context holds none of the first one's objects, so what it fetches comes from the
    // saved store.
    const auto lists = other->executeFetchRequest(FetchRequest("ManualGroup"));
    ASSERT_TRUE(lists && lists->size() == 1);
    auto* reread = dynamic_cast<ManualGroup*>(lists->front());
    ASSERT_TRUE(reread);
    EXPECT_EQ(displayOrders(reread), (QList<qint64>{1, 2, 3}));
    const auto comics = other->executeFetchRequest(FetchRequest("ComicBook"));
    ASSERT_TRUE(comics);
    // The rule walks from a comic through its members to the list's name. It is written in lower
    // case while the list is called "Favourites", so "is" has to ignore case.
    const PredicatePtr inList =
        SmartRule("manualGroupMembers.group.name", "is", {{"string1", "favourites"}}).predicate();
    ASSERT_TRUE(inList);
    QStringList found = titles(*comics, inList);
    // The fetch asks for no order, so the titles are sorted before they are compared.
    found.sort();
    EXPECT_EQ(found, (QStringList{"A", "B", "D"}));

    // Deleting the list takes its members, never the comics.
    other->deleteObject(reread);
    ASSERT_TRUE(other->save());
    EXPECT_EQ(other->countForFetchRequest(FetchRequest("ManualGroupMember")), 0);
    EXPECT_EQ(other->countForFetchRequest(FetchRequest("ComicBook")), 3);
}

// Both settings are kept as archived bytes in one attribute each. Setting nullopt clears the
// attribute to null, so "nothing stored" stays distinct from an empty order or an empty set of
// columns.
TEST(ListRecords, SortDescriptorsAndColumnsAreStoredOrRemoved) {
    LibraryStore store;
    auto* list = store.context().insertNewObject<ManualGroup>("ManualGroup");
    EXPECT_FALSE(list->sortDescriptors());
    // The two descriptors differ in direction and in comparison selector, so the round trip shows
    // that both are kept.
    const QVector<SortDescriptor> order{SortDescriptor("title", true, "compareNumerically:"),
                                        SortDescriptor("dateAdded", false)};
    list->setSortDescriptors(order);
    EXPECT_EQ(list->sortDescriptors(), order);
    list->setSortDescriptors(std::nullopt);
    EXPECT_FALSE(list->sortDescriptors());
    EXPECT_TRUE(list->valueForKey("sortDescriptorsData").isNull());

    const QVariantList columns{QVariantMap{{"identifier", "title"}, {"width", 200}},
                               QVariantMap{{"identifier", "status"}, {"width", 16}}};
    list->setTableColumns(columns);
    EXPECT_EQ(list->tableColumns(), columns);
    list->setTableColumns(std::nullopt);
    EXPECT_FALSE(list->tableColumns());
    EXPECT_TRUE(list->valueForKey("tableColumnsData").isNull());

    // Stored bytes that are no sort order read as none.
    list->setValueForKey("sortDescriptorsData", QByteArray("garbage"));
    EXPECT_FALSE(list->sortDescriptors());
}

// Covers the display name, the icon name and the action, all of which can be set through the
// record.
TEST(ListRecords, NamesIconsAndActions) {
    LibraryStore store;
    auto* list = store.context().insertNewObject<ManualGroup>("ManualGroup");
    auto* smart = store.context().insertNewObject<SmartGroup>("SmartGroup");

    const AttributedName unnamed = list->nameWithImage();
    // The text starts with a space before the name, so a list without a name shows just that
    // space.
    EXPECT_EQ(unnamed.text, " ");
    EXPECT_EQ(unnamed.image.size(), QSize(14, 14));
    // The setter takes the plain name without the leading space: "Reading" goes in, name() gives
    // it back unchanged and nameWithImage() shows " Reading".
    list->setNameWithImage("Reading");
    EXPECT_EQ(list->name(), "Reading");
    EXPECT_EQ(list->nameWithImage().text, " Reading");

    EXPECT_EQ(smart->groupImageName(), "group_smart_list");
    smart->setGroupImageName("group_normal_list");
    EXPECT_EQ(smart->groupImageName(), "group_normal_list");

    // Only known actions are answered, whatever the store holds.
    list->setValueForKey("selectorName", QStringLiteral("deleteEverything:"));
    EXPECT_FALSE(list->actionSelector());
    // Known actions are registered on the class and not on one list, so this has to happen before
    // the name is set and read.
    Group::registerKnownAction("doShowStatistics:");
    list->setActionSelector(QStringLiteral("doShowStatistics:"));
    EXPECT_EQ(list->actionSelector(), QStringLiteral("doShowStatistics:"));
    list->setActionSelector(std::nullopt);
    EXPECT_TRUE(list->valueForKey("selectorName").isNull());
}

// predicate() returns a variant that can hold a parsed predicate, a rule collection or nothing,
// while filterPredicate() turns the first two into something that can be evaluated. The steps
// change the stored bytes by different routes and check that the answer follows them each time.
TEST(ListRecords, SmartPredicateFollowsItsStoredData) {
    LibraryStore store;
    ManagedObjectContext& c = store.context();
    auto* smart = c.insertNewObject<SmartGroup>("SmartGroup");
    EXPECT_TRUE(smart->predicate().isNull());

    const PredicatePtr rated = Predicate::parse("rating > %@", {3});
    smart->setPredicate(QVariant::fromValue(rated));
    // The save clears the pending changes, without which the hasChanges() check below could not
    // show that a repeated set writes nothing.
    ASSERT_TRUE(c.save());
    const QByteArray stored = smart->valueForKey("predicateData").toByteArray();
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_EQ(smart->predicate().value<PredicatePtr>(), rated);
    // The same object again rewrites nothing.
    smart->setPredicate(QVariant::fromValue(rated));
    EXPECT_FALSE(smart->hasChanges());

    // Data written directly is what predicate() answers next.
    const SmartRuleCollection rules(2, {SmartRule("title", "contains", {{"string1", "bat"}})});
    // Goes around setPredicate(), so an answer kept from the earlier predicate must be recognised
    // as outdated.
    smart->setValueForKey("predicateData", *KeyedArchiver::archivedData(QVariant::fromValue(rules)));
    ASSERT_EQ(smart->predicate().metaType(), QMetaType::fromType<SmartRuleCollection>());
    EXPECT_EQ(smart->predicate().value<SmartRuleCollection>(), rules);
    ASSERT_TRUE(smart->filterPredicate());
    // A plain map takes the place of a comic. The rule's "bat" matches "Batman", so "contains"
    // ignores case as well.
    EXPECT_TRUE(smart->filterPredicate()->evaluate(QVariantMap{{"title", "Batman"}}));

    // Undo of that write, a foreign class and damaged bytes.
    smart->setValueForKey("predicateData", stored);
    // Compared by format text, since this predicate is read back from bytes and need not be the
    // same object as rated.
    EXPECT_EQ(smart->predicate().value<PredicatePtr>()->format(), rated->format());
    // A valid archive of the wrong kind: it can be decoded, but a sort descriptor is no predicate,
    // so the result is null as for damaged bytes.
    smart->setValueForKey("predicateData",
                          *KeyedArchiver::archivedData(QVariant::fromValue(SortDescriptor("title"))));
    EXPECT_TRUE(smart->predicate().isNull());
    smart->setValueForKey("predicateData", QByteArray("\x01\x02garbage"));
    EXPECT_TRUE(smart->predicate().isNull());
    EXPECT_FALSE(smart->filterPredicate());

    smart->setPredicate({});
    EXPECT_TRUE(smart->valueForKey("predicateData").isNull());

    // Rules saved by another context reach this one after a refresh.
    smart->setPredicate(QVariant::fromValue(rated));
    // The record must be in the store before the second context can look it up by its ID.
    ASSERT_TRUE(c.save());
    // Reads the predicate once before the other context changes it, so that the refresh has an
    // earlier answer to replace.
    EXPECT_TRUE(smart->predicate().value<PredicatePtr>());
    auto other = store.newContext();
    auto* there = dynamic_cast<SmartGroup*>(other->existingObjectWithID(smart->objectID()));
    ASSERT_TRUE(there);
    there->setPredicate(QVariant::fromValue(Predicate::falsePredicate()));
    ASSERT_TRUE(other->save());
    c.refreshObject(smart, false);
    ASSERT_TRUE(smart->filterPredicate());
    // Seeing the always-false predicate proves that the refresh dropped the answer for rated and
    // went back to the stored data.
    EXPECT_EQ(smart->filterPredicate()->kind(), Predicate::Kind::False);
}

// The two comics differ in each property that the rules look at, so most of the rules can only
// pass by following the right key path.
TEST(ListRecords, RulesFilterStoredComics) {
    LibraryStore store;
    ManagedObjectContext& c = store.context();
    ManagedObject* bat = insertComic(c, "Batman", "/comics/Batman.cbz");
    ManagedObject* sup = insertComic(c, "Superman", "/comics/Superman.cbr");
    // Superman has no issue label, so the rule "issue equals 0" also shows that a missing number
    // is not taken for 0.
    bat->setValueForKey("issueLabel", "0");
    // The type is stored as a number while the rule compares a label: 1 has to read as "CBZ" for
    // Batman to match.
    bat->setValueForKey("archiveType", 1);
    sup->setValueForKey("archiveType", 0);
    ManagedObject* tag = c.insertNewObject("Tag");
    tag->setValueForKey("name", "Manga");
    bat->addObject("tags", tag);
    ManagedObject* credit = c.insertNewObject("Credit");
    credit->setValueForKey("person", "Joe Shuster");
    sup->addObject("credits", credit);
    ManagedObject* page = c.insertNewObject("ComicPage");
    // The bookmark hangs on a page and not on the comic, so its rule has to cross two
    // relationships to reach the name.
    sup->addObject("pages", page);
    ManagedObject* mark = c.insertNewObject("Bookmark");
    mark->setValueForKey("name", "Lois");
    page->setValueForKey("bookmark", mark->selfValue());
    ASSERT_TRUE(c.save());

    const std::vector<ManagedObject*> comics{bat, sup};
    // Each row pairs a rule with the titles it must select. In the "isNot" row Superman has no
    // tags at all, and it still has to match.
    struct {
        SmartRule rule;
        QStringList expected;
    } rows[] = {
        {SmartRule("tags.name", "is", {{"string1", "manga"}}), {"Batman"}},
        {SmartRule("tags.name", "isNot", {{"string1", "manga"}}), {"Superman"}},
        {SmartRule("credits.person", "contains", {{"string1", "shuster"}}), {"Superman"}},
        {SmartRule("pages.bookmark.name", "is", {{"string1", "LOIS"}}), {"Superman"}},
        {SmartRule("archiveTypeShortLabel", "is", {{"string1", "CBZ"}}), {"Batman"}},
        {SmartRule("docInfo.url", "endsWith", {{"string1", ".cbr"}}), {"Superman"}},
        {SmartRule("issue", "equals", {{"number1", 0}}), {"Batman"}},
    };
    for (const auto& row : rows) {
        const PredicatePtr p = row.rule.predicate();
        // A rule that gives no predicate ends the test here, before titles() would use it.
        ASSERT_TRUE(p) << row.rule.description().toStdString();
        EXPECT_EQ(titles(comics, p), row.expected) << p->format().toStdString();
    }
}

}  // namespace
}  // namespace vlm

namespace vlm {
namespace {

// Runs the command-line tool on a library made in a temporary home. Exit code 1 stands for a query
// that could not be carried out, through lack of a library or a malformed predicate, and 2 for a
// missing argument.
TEST(ListCommands, QueryPrintsTheMatchingTitles) {
    test::TempHome home;
    EXPECT_EQ(test::runTool({"query", "title == 'x'"}).exitCode, 1);  // no library yet

    // SQLite creates the database file but not the folders above it.
    QDir().mkpath(applicationSupportFolder());
    {
        // The block ends the lives of the context and the coordinator, so the store is saved and
        // released before the tool opens it.
        auto coordinator = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
        ASSERT_TRUE(coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(),
                                                    applicationSupportFolder() + "/Vellumine.sqlstore"));
        ManagedObjectContext c(coordinator);
        // "Batman 10" goes in before "Batman 9" and would also sort first as plain text. The
        // expected output has 9 before 10, so the tool must compare the numbers by value.
        for (const char* title : {"Batman 10", "Batman 9", "Superman"}) test::insertComic(c, title);
        ASSERT_TRUE(c.save());
    }
    // The [c] makes the comparison ignore case, so 'bat' finds both Batman titles and leaves out
    // "Superman".
    const auto result = test::runTool({"query", "title BEGINSWITH[c] 'bat'"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, "Batman 9\nBatman 10\n");
    EXPECT_EQ(test::runTool({"query", "title =="}).exitCode, 1);
    EXPECT_EQ(test::runTool({"query"}).exitCode, 2);
}

}  // namespace
}  // namespace vlm
