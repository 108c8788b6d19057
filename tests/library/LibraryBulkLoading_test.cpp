// labels: store library librarywindow
//
// Loading what a filter reads for many comics at once must answer exactly
// what loading it comic by comic answers: the search scopes' and the smart
// rules' predicates over a small generated library, with and without unsaved
// changes, each answered three ways in three contexts on the same store. And
// a comic's page count comes from the store without reading page records,
// following pages added and deleted (saved or not, and undone) but not hidden.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include "library/ComicBook.h"
#include "library/LibraryGenerator.h"
#include "library/LibraryModel.h"
#include "library/ManualGroup.h"
#include "platform/ManagedObjectContext.h"
#include "platform/SortDescriptor.h"
#include "platform/UndoManager.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

// Later expectations rest on these numbers: 40 comics of 3 pages give 120 pages, and a bookmark on
// every fifth comic gives 8. The change functions also use comics 0 to 10 and lists 1 and 2 by
// index, so a smaller library needs those checked as well.
LibraryGenerator::Options smallLibrary() {
    LibraryGenerator::Options o;
    o.comics = 40;
    o.pagesPerComic = 3;
    o.series = 7;
    o.publishers = 3;
    o.genres = 4;
    o.lists = 3;
    o.membersPerList = 10;
    o.bookmarkEvery = 5;
    o.hiddenEvery = 4;
    return o;
}

// A generated library on disk, and contexts on it.
class GeneratedLibrary {
public:
    GeneratedLibrary() {
        const QString path = dir_.filePath(QStringLiteral("Library.sqlstore"));
        Error error;
        // A constructor cannot use the ASSERT macros, which return from the function, so a failure
        // is kept in ok_ and each test asserts ok() before using the library.
        ok_ = LibraryGenerator::write(path, smallLibrary(), &error);
        EXPECT_TRUE(ok_) << error.describe().toStdString();
        coordinator_ = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
        // The store is added only if writing it succeeded; either failure leaves ok_ false.
        ok_ = ok_ && coordinator_->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), path, &error);
    }
    bool ok() const { return ok_; }
    std::unique_ptr<ManagedObjectContext> newContext() { return std::make_unique<ManagedObjectContext>(coordinator_); }

private:
    // Declared first and so destroyed last: the folder is removed only after this class has let go
    // of its coordinator.
    QTemporaryDir dir_;
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    bool ok_ = false;
};

// A failed fetch gives an empty list, which looks the same as a fetch that matched nothing.
std::vector<ManagedObject*> fetch(ManagedObjectContext& c, const QString& entity, PredicatePtr p = {}) {
    return c.executeFetchRequest(FetchRequest(entity, std::move(p))).value_or(std::vector<ManagedObject*>());
}

// Finds a comic by its generated title through a fetch in the given context. The result is null
// unless exactly one comic matches, and callers use it unchecked, so the index must exist there
// and the title must be unique.
ManagedObject* comic(ManagedObjectContext& c, int index) {
    const auto found =
        fetch(c, "ComicBook", Predicate::parse("title == %@", {LibraryGenerator::titleOf(index)}));
    return found.size() == 1 ? found.front() : nullptr;
}

ManagedObject* list(ManagedObjectContext& c, int index) {
    const auto found =
        fetch(c, "ManualGroup", Predicate::parse("name == %@", {LibraryGenerator::listNameOf(index)}));
    return found.size() == 1 ? found.front() : nullptr;
}

// Unsaved changes of every kind a filter must see through.
void changeLinksAndNames(ManagedObjectContext& c) {
    // Tags have no inverse: deleting them leaves their comics' lists alone (comics 3 and 35).
    for (ManagedObject* tag : fetch(c, "Tag", Predicate::parse("name == %@", {LibraryGenerator::tagName(3)})))
        c.deleteObject(tag);
    // The new name contains "moore", so comic 5 now matches the Person filter through a change
    // that only this context holds until it is saved.
    comic(c, 5)->objectsForKey("credits").front()->setValueForKey("person", "Zed Moore");
    ManagedObject* moved = comic(c, 1)->objectsForKey("pages").front();
    // Setting the page's side of the link moves it between two comics. Starting from 3 pages each,
    // comic 1 drops to 2 and comic 2 rises to 4, so neither satisfies "pages.@count == 3" while
    // comic 2 still satisfies "numPages >= 3".
    moved->setValueForKey("book", comic(c, 2)->selfValue());
    ManagedObject* info = comic(c, 0)->objectForKey("docInfo");
    // "Renamed" still matches the pattern *n* but not *panel*, so the two bookmark filters treat
    // this bookmark differently.
    info->objectsForKey("bookmarks").front()->setValueForKey("name", "Renamed");
    comic(c, 4)->objectsForKey("pages").back()->setValueForKey("isHidden", true);
}

void changeMembersAndRecords(ManagedObjectContext& c) {
    c.deleteObject(list(c, 1)->objectsForKey("members").front());
    // Adds to list 2 because the reading list filter asks for the members of that very list.
    static_cast<ManualGroup*>(list(c, 2))->addComicBooks({comic(c, 7)});
    c.deleteObject(comic(c, 10));
    ManagedObject* page = c.insertNewObject("ComicPage");
    page->setValueForKey("book", comic(c, 6)->selfValue());
    // The bookmark is linked to both the page and the comic's docInfo, so it can be reached by
    // both paths the filters use: pages.bookmark and docInfo.bookmarks. Its name matches *panel*
    // and *n*.
    ManagedObject* mark = c.insertNewObject("Bookmark");
    mark->setValueForKey("name", "panel new");
    mark->setValueForKey("page", page->selfValue());
    mark->setValueForKey("owner", comic(c, 6)->valueForKey("docInfo"));
    // A comic with no row in the store yet. It has no pages and no series, so a fetch has to find
    // it among the unsaved objects and evaluate missing relationships on it.
    ManagedObject* fresh = c.insertNewObject("ComicBook");
    fresh->setValueForKey("title", "New comic");  // with no series
    ManagedObject* tag = c.insertNewObject("Tag");
    tag->setValueForKey("name", "noir");
    fresh->addObject("tags", tag);
    ManagedObject* credit = c.insertNewObject("Credit");
    // Matches *moore* and begins with "a", but the credit has no role, so the comic fails the
    // credit roles filter, which also needs a role named Writer.
    credit->setValueForKey("person", "Ann Moore");
    fresh->addObject("credits", credit);
}

struct Scenario {
    const char* name;
    std::function<void(ManagedObjectContext&)> apply;
};

// The list is built once and shared, so a scenario holds only a function and works on whichever
// context it is given.
const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"saved library", [](ManagedObjectContext&) {}},
        {"unsaved changes",
         [](ManagedObjectContext& c) {
             changeLinksAndNames(c);
             changeMembersAndRecords(c);
         }},
        {"saved, then unsaved changes",
         [](ManagedObjectContext& c) {
             // The first half is saved before the second half is applied, so the filters meet rows
             // changed in the store together with newer changes held in memory.
             changeLinksAndNames(c);
             ASSERT_TRUE(c.save());
             changeMembersAndRecords(c);
         }},
    };
    return all;
}

// Takes six arguments in the order of the placeholders. The contains terms need the bare text and
// the LIKE terms need it wrapped in asterisks: searching for "ma" passes "ma", "*ma*", "ma", "ma",
// "*ma*", "ma".
QString allScope() {
    return QStringLiteral(
        "(comments contains[c] %@) OR (ANY credits.person LIKE[c] %@) OR (publisher.name contains[c] %@) OR "
        "(series.name contains[c] %@) OR (ANY tags.name LIKE[c] %@) OR (title contains[c] %@)");
}

struct Filter {
    const char* name;
    // Builds the predicate anew for each context, since an argument may be an object of that
    // context, as the list in the reading list filter is.
    std::function<PredicatePtr(ManagedObjectContext&)> make;
};

PredicatePtr parse(const QString& format, const QVariantList& args = {}) { return Predicate::parse(format, args); }

const std::vector<Filter>& filters() {
    static const std::vector<Filter> all = {
        {"All scope", [](auto&) { return parse(allScope(), {"ma", "*ma*", "ma", "ma", "*ma*", "ma"}); }},
        {"All scope, rare text", [](auto&) { return parse(allScope(), {"moo", "*moo*", "moo", "moo", "*moo*", "moo"}); }},
        {"Person", [](auto&) { return parse("ANY credits.person LIKE[c] %@", {"*moore*"}); }},
        {"Tags", [](auto&) { return parse("ANY tags.name LIKE[c] %@", {"*noir*"}); }},
        {"Tag is not", [](auto&) { return parse("NOT (ANY tags.name LIKE[c] %@)", {"horror"}); }},
        {"Series", [](auto&) { return parse("series.name contains[c] %@", {"knight"}); }},
        {"Publisher", [](auto&) { return parse("publisher.name contains[c] %@", {"press"}); }},
        {"Credit roles", [](auto&) {
             return parse("ANY credits.role.name == %@ AND ANY credits.person BEGINSWITH[c] %@", {"Writer", "a"});
         }},
        {"List rule", [](auto&) { return parse("ANY manualGroupMembers.group.name LIKE[c] %@", {"*02"}); }},
        {"Reading list membership",
         [](ManagedObjectContext& c) {
             // The first part compares each comic with the members' comics through SELF. The group
             // is looked up in the same context the predicate will be evaluated in.
             return parse("(ANY manualGroupMembers.comicBook == SELF) AND (ANY manualGroupMembers.group == %@)",
                          {list(c, 2)->selfValue()});
         }},
        {"Bookmark rule", [](auto&) { return parse("ANY pages.bookmark.name LIKE[c] %@", {"*panel*"}); }},
        {"Bookmarks of the reading state", [](auto&) { return parse("ANY docInfo.bookmarks.name LIKE[c] %@", {"*n*"}); }},
        {"Hidden pages", [](auto&) { return parse("ANY pages.isHidden == YES"); }},
        {"Page count", [](auto&) { return parse("pages.@count == 3"); }},
        {"Derived page count", [](auto&) { return parse("numPages >= 3"); }},
        {"Location", [](auto&) { return parse("docInfo.url LIKE[c] %@", {"*knight*"}); }},
        {"Missing series", [](auto&) { return parse("series == nil"); }},
    };
    return all;
}

// Objects from different contexts are different pointers, so results are compared by title.
// Sorting removes the fetch order from the comparison but keeps duplicates, so a comic returned
// twice still shows up as a difference.
QStringList titles(const std::vector<ManagedObject*>& comics) {
    QStringList out;
    for (ManagedObject* c : comics) out << c->valueForKey("title").toString();
    out.sort();
    return out;
}

TEST(LibraryBulkLoading, FiltersAnswerAsRecordByRecord) {
    // Collected over all scenarios: a filter may match nothing in one of them, but must match in
    // at least one.
    std::map<std::string, bool> matchedSomething;
    for (const Scenario& scenario : scenarios()) {
        // A fresh library for each scenario, since some of them save.
        GeneratedLibrary fresh;
        ASSERT_TRUE(fresh.ok());
        // The three contexts share one coordinator but load their records separately, so what one
        // way of loading brings in cannot help another.
        auto byRecord = fresh.newContext(), prefetched = fresh.newContext(), fetched = fresh.newContext();
        for (auto* c : {byRecord.get(), prefetched.get(), fetched.get()}) scenario.apply(*c);
        for (const Filter& filter : filters()) {
            SCOPED_TRACE(std::string(scenario.name) + ": " + filter.name);
            // Comic by comic: a plain fetch loads no relationship, evaluation loads one record at a time.
            std::vector<ManagedObject*> expected;
            // This answer is the reference for the other two.
            const PredicatePtr p1 = filter.make(*byRecord);
            for (ManagedObject* o : fetch(*byRecord, "ComicBook"))
                if (p1->evaluate(o->selfValue())) expected.push_back(o);
            // Everything the predicate reads loaded for all comics, then evaluated.
            const PredicatePtr p2 = filter.make(*prefetched);
            // The predicate names the key paths it reads, and those are loaded for all comics in
            // one call before any evaluation.
            const auto all = fetch(*prefetched, "ComicBook");
            ASSERT_TRUE(prefetched->prefetchKeyPaths(all, p2->keyPaths()));
            std::vector<ManagedObject*> kept;
            for (ManagedObject* o : all)
                if (p2->evaluate(o->selfValue())) kept.push_back(o);
            // A fetch with the predicate, which loads in bulk by itself.
            const auto matched = fetch(*fetched, "ComicBook", filter.make(*fetched));

            // The index creates a false entry the first time, so a filter that never matches is
            // still in the map and is reported after the loops. Without this, three empty answers
            // would count as agreement.
            matchedSomething[filter.name] |= !expected.empty();
            EXPECT_EQ(titles(kept), titles(expected));
            EXPECT_EQ(titles(matched), titles(expected));
        }
    }
    for (const auto& [name, matched] : matchedSomething) EXPECT_TRUE(matched) << name << " never matched";
}

TEST(LibraryBulkLoading, PrefetchLoadsEveryRecordAlongThePath) {
    GeneratedLibrary library;
    ASSERT_TRUE(library.ok());
    auto c = library.newContext();
    const auto comics = fetch(*c, "ComicBook");
    ASSERT_EQ(comics.size(), 40u);
    // Two of the paths go through a to-many relationship, and pages.bookmark.name crosses a second
    // relationship, so the records at both levels must be loaded.
    ASSERT_TRUE(c->prefetchKeyPaths(comics, {"credits.person", "pages.bookmark.name", "series.name"}));
    int credits = 0, pages = 0, bookmarks = 0, series = 0;
    for (ManagedObject* o : c->registeredObjects()) {
        const QString entity = o->entity()->name();
        // Covers every object registered in the context, comics included: a record known only as
        // an unloaded fault fails here.
        EXPECT_FALSE(o->isFault()) << entity.toStdString();
        credits += entity == "Credit";
        pages += entity == "ComicPage";
        bookmarks += entity == "Bookmark";
        series += entity == "Series";
    }
    // Three credits for each of the 40 comics; the pages work out the same way. The 8 bookmarks
    // are 40 / 5, and the 7 series are all those the options ask for.
    EXPECT_EQ(credits, 120);
    EXPECT_EQ(pages, 120);
    EXPECT_EQ(bookmarks, 8);
    EXPECT_EQ(series, 7);
    // The members are in the order the relationship keeps.
    QStringList names;
    for (ManagedObject* page : comics.front()->objectsForKey("pages")) names << page->valueForKey("name").toString();
    EXPECT_EQ(names, QStringList({"page001.jpg", "page002.jpg", "page003.jpg"}));
}

// --- Page counts -----------------------------------------------------------

bool anyPageLoaded(ManagedObjectContext& c) {
    // Any registered page counts, even one still a fault, so the tests using this show that pages
    // were not even referenced.
    for (ManagedObject* o : c.registeredObjects())
        if (o->entity()->name() == "ComicPage") return true;
    return false;
}

// Looks the comic up again on each call, so callers need not keep a pointer across saves, undos
// and refreshes.
int numPages(ManagedObjectContext& c, int index) { return comic(c, index)->valueForKey("numPages").toInt(); }

TEST(LibraryBulkLoading, PageCountsWithoutPageRecords) {
    GeneratedLibrary library;
    ASSERT_TRUE(library.ok());
    auto c = library.newContext();
    QVariantList comics = ManagedObjectContext::values(fetch(*c, "ComicBook"));
    // Sorting reads the page count of the comics, which is one of the uses that must not bring in
    // page records.
    SortDescriptor::sort(comics, {SortDescriptor("numPages", false)});
    for (const QVariant& v : comics) EXPECT_EQ(objectFromValue<ComicBook>(v)->numPages(), 3);  // hidden pages count
    EXPECT_FALSE(anyPageLoaded(*c));
    // The same holds when the count is used in a fetch predicate.
    EXPECT_EQ(fetch(*c, "ComicBook", parse("numPages == 3")).size(), 40u);
    EXPECT_FALSE(anyPageLoaded(*c));
}

TEST(LibraryBulkLoading, PageCountsFollowAddedAndDeletedPages) {
    GeneratedLibrary library;
    ASSERT_TRUE(library.ok());
    auto c = library.newContext();
    auto undo = std::make_shared<UndoManager>();
    // With grouping by event off, the steps that make several changes open and close a group
    // themselves, so that one undo takes back the whole step.
    undo->setGroupsByEvent(false);
    c->setUndoManager(undo);
    auto other = library.newContext();
    EXPECT_EQ(numPages(*other, 0), 3);  // counted before anything changes

    // Steps build on one another: expected is the state after this step and all earlier ones, not
    // the effect of the step alone.
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<int> expected;  // comics 0, 1, 2
        bool saved;                 // the other context sees it
    };
    const std::vector<Step> steps = {
        {"counted from the store", [] {}, {3, 3, 3}, true},
        {"a page added, unsaved",
         [&] {
             // Inserting the page and linking it to comic 0 belong together; a single undo must
             // remove both.
             undo->beginUndoGrouping();
             ManagedObject* page = c->insertNewObject("ComicPage");
             page->setValueForKey("book", comic(*c, 0)->selfValue());
             undo->endUndoGrouping();
         },
         {4, 3, 3}, false},
        {"a page hidden", [&] { comic(*c, 1)->objectsForKey("pages").front()->setValueForKey("isHidden", true); },
         {4, 3, 3}, false},
        {"a page deleted, unsaved",
         [&] {
             undo->beginUndoGrouping();
             c->deleteObject(comic(*c, 2)->objectsForKey("pages").back());
             undo->endUndoGrouping();
         },
         {4, 3, 2}, false},
        {"saved", [&] { ASSERT_TRUE(c->save()); }, {4, 3, 2}, true},
        {"the deletion undone, unsaved", [&] { undo->undo(); }, {4, 3, 3}, false},
        {"the hiding and the addition undone, and saved",
         [&] {
             // The deletion was undone by the step before, so these two calls take back the hiding
             // and then the addition, in reverse order. Comic 0 goes from 4 back to 3, and the
             // save brings the store in line.
             undo->undo();
             undo->undo();
             ASSERT_TRUE(c->save());
         },
         {3, 3, 3}, true},
        {"counts read again after a refresh",
         [&] {
             // The step before saved, so the refresh has no unsaved page changes to lose.
             for (int i = 0; i < 3; ++i) c->refreshObject(comic(*c, i), false);
         },
         {3, 3, 3}, true},
        {"a saved addition through another context",
         [&] {
             // The context under test read 3 for comic 1 at the end of the previous step and is
             // not refreshed here, yet must answer 4 once the other context has saved.
             ManagedObject* page = other->insertNewObject("ComicPage");
             page->setValueForKey("book", comic(*other, 1)->selfValue());
             ASSERT_TRUE(other->save());
         },
         {3, 4, 3}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(numPages(*c, i), step.expected[size_t(i)]) << "comic " << i;
        if (step.saved) {
            // A new context has no changes of its own, so it shows what the store holds. Steps
            // that leave changes unsaved skip this, as the store would still give the older
            // counts.
            auto fresh = library.newContext();
            for (int i = 0; i < 3; ++i) EXPECT_EQ(numPages(*fresh, i), step.expected[size_t(i)]) << "comic " << i;
        }
        EXPECT_EQ(numPages(*c, 5), 3);  // a comic no step touched
    }
}

// --- The probe's generated library ---------------------------------------

TEST(LibraryGenerator, ProbeWritesALibraryTheApplicationOpens) {
    test::TempHome home;
    // The later store-init run is given no path, so the library has to lie where the application
    // looks for it under this home folder.
    const QString store = home.file(".local/share/Vellumine/Vellumine.sqlstore");
    // Small numbers with distinct products: 12 comics of 2 pages make 24 pages, and 2 lists of 4
    // members make 8 memberships.
    auto made = test::runTool({"make-library", store, "--comics", "12", "--pages", "2", "--lists", "2", "--members", "4"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.contains("with 12 comics and 24 pages"));
    // Opened as at start-up: the current version, nothing to upgrade.
    auto opened = test::runTool({"store-init"});
    ASSERT_EQ(opened.exitCode, 0) << opened.err.toStdString();
    EXPECT_TRUE(opened.out.contains("version: 5\n"));
    // Shows that store-init opened the generated file instead of making an empty library in its
    // place.
    EXPECT_TRUE(opened.out.contains("created: no\n"));
    EXPECT_TRUE(opened.out.contains("ComicBook: 12\n"));
    EXPECT_TRUE(opened.out.contains("ComicPage: 24\n"));
    EXPECT_TRUE(opened.out.contains("ManualGroupMember: 8\n"));

    // Bad requests: something already there, a negative or unknown option.
    EXPECT_EQ(test::runTool({"make-library", store}).exitCode, 1);
    // Faulty options exit with 2, while an existing file gives 1.
    EXPECT_EQ(test::runTool({"make-library", home.file("x.sqlstore"), "--comics", "-3"}).exitCode, 2);
    EXPECT_EQ(test::runTool({"make-library", home.file("x.sqlstore"), "--colour", "3"}).exitCode, 2);
    // Both refused requests named this path, so neither may leave a file behind.
    EXPECT_FALSE(QFileInfo::exists(home.file("x.sqlstore")));
}

}  // namespace
}  // namespace vlm
