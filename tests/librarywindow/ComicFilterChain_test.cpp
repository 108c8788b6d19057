// labels: librarywindow
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <functional>
#include <map>

#include "ListsLibrary.h"
#include "library/ComicBook.h"
#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "library/SmartRuleCollection.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/ComicTableColumns.h"
#include "platform/UndoManager.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// Checks which comics are shown, and in what order, once a list, a search text and the browser
// columns have had their say. The chain tests fill a library, put a ComicFilterChain over a
// context and compare titles: oSourceController takes the chosen list's predicate,
// oComicLibraryController the search, and oComicsController the browser's choice, whose result is
// what is shown. Several tests compare a second time, with a fresh chain or with the predicate
// tested on each comic, so that answers kept from earlier searches cannot drift. Edits made while
// a chain is showing comics are followed by processPendingChanges before the titles are read. The
// sort orders for header clicks are checked without a chain.
QStringList titlesOf(const QVariantList& comics) {
    QStringList out;
    for (const QVariant& v : comics) out << valueForKeyPath(v, "title").toString();
    return out;
}

// Holds a quote, a percent sign, a backslash, both wildcards and the %@ placeholder, all of which
// mean something in a predicate format. The series name below adds an apostrophe, the other kind
// of quote.
const QString kOdd = QStringLiteral("Odd \"100%\" \\*? %@");
const QString kOddSeries = QStringLiteral("Odd's \"50%\" \\ series");

// The library of these tests:
//   title        series     publisher  genre    comments        writers          tags     rating
//   Batman 1     Batman     DC         Hero     dark knight     Bob Kane         cape     5
//   Batman 10    Batman     DC         Hero                     Bob Kane         cape     3
//   Batman 2     Batman     DC         Hero                     Frank Miller     noir     4
//   Sandman      Sandman    Vertigo    Fantasy  dreams; bat?    Neil Gaiman      dream    5
//   Maus                    Pantheon            holocaust       Art Spiegelman   history  4
//   Akira        Akira      Kodansha   SciFi                    Katsuhiro Otomo  manga    5
//   kOdd         kOddSeries            Hero     100% sure                                 1
struct Library : test::ListsLibrary {
    Library() {
        add("Batman 1", "Batman", "DC", "Hero", "dark knight", "Bob Kane", "cape", 5, "1");
        // Added before Batman 2, which is also their order as plain text. The expected order 1, 2,
        // 10 therefore shows that titles are compared by their numbers.
        add("Batman 10", "Batman", "DC", "Hero", "", "Bob Kane", "cape", 3, "10");
        add("Batman 2", "Batman", "DC", "Hero", "", "Frank Miller", "noir", 4, "2");
        add("Sandman", "Sandman", "Vertigo", "Fantasy", "dreams; bat?", "Neil Gaiman", "dream", 5, "1");
        add("Maus", "", "Pantheon", "", "holocaust", "Art Spiegelman", "history", 4, "");
        add("Akira", "Akira", "Kodansha", "SciFi", "", "Katsuhiro Otomo", "manga", 5, "1");
        add(kOdd, kOddSeries, "", "Hero", "100% sure", "", "", 1, "");
        save();
    }
    void add(const QString& title, const QString& series, const QString& publisher, const QString& genre,
             const QString& comments, const QString& writer, const QString& tag, int rating, const QString& issue) {
        // An empty argument leaves its key out instead of storing an empty string. That is what
        // makes Maus a comic without genre and series, which the browser counts as undefined.
        QVariantMap values{{"rating", rating}};
        if (!comments.isEmpty()) values.insert("comments", comments);
        if (!issue.isEmpty()) values.insert("issueLabel", issue);
        const std::pair<const char*, QString> references[] = {
            {"Series", series}, {"Publisher", publisher}, {"Genre", genre}};
        // The entity name in lower case is also the comic's key, so "Publisher" fills "publisher".
        // Comics with the same name share one record: a later case takes the name from SciFi and
        // expects Akira to lose its genre.
        for (const auto& [entity, name] : references)
            if (!name.isEmpty()) values.insert(QString::fromLatin1(entity).toLower(), named(entity, name)->selfValue());
        ManagedObject* c = comic(title, values);
        if (!writer.isEmpty()) credit(c, writer);
        if (!tag.isEmpty()) this->tag(c, {tag});
        byTitle.insert(title, c);
    }
    // Finds a comic by the title it was added under. A renamed comic keeps its old entry, one made
    // with comic() directly has none, and a title that was not added gives null. Entries are not
    // removed when a comic is deleted, so don't look one up after that.
    ManagedObject* comicTitled(const QString& title) const { return byTitle.value(title); }
    // A fatal assertion returns from its function and so cannot be written in the constructor
    // itself. If a save fails, the test is marked as failed but carries on after this call.
    void save() { ASSERT_TRUE(context().save()); }
    QHash<QString, ManagedObject*> byTitle;
};

QStringList shown(ComicFilterChain& chain) { return titlesOf(chain.oComicsController().arrangedObjects()); }

// The comics shown after the end of the typing pause.
QStringList searched(ComicFilterChain& chain, SearchScope scope, const QString& text) {
    // The order matters little for the result but costs a search: a new scope is applied at once,
    // with the text of the search before. The new text would wait for the typing pause, so the
    // update call applies it directly.
    chain.setSearchScope(scope);
    chain.setSearchText(text);
    chain.updateLibraryPredicateFromSearchField();
    return shown(chain);
}

TEST(ComicFilterChain, SearchScopesKeepTheTextAnArgument) {
    Library lib;
    ComicFilterChain chain(lib.context());
    // No group means the whole library, so the search alone decides what is shown.
    chain.applyPredicateFromGroup(nullptr);
    // The rows run on one chain, so each search also has to replace the one before it. "bat" in
    // All finds Sandman besides the three Batman comics, because its comments read "dreams; bat?";
    // the empty text at the end brings back all seven comics.
    struct Row {
        SearchScope scope;
        QString text;
        QStringList titles;
    } rows[] = {
        {SearchScope::Title, "BAT", {"Batman 1", "Batman 2", "Batman 10"}},
        {SearchScope::Series, "man", {"Batman 1", "Batman 2", "Batman 10", "Sandman"}},
        {SearchScope::Publisher, "dc", {"Batman 1", "Batman 2", "Batman 10"}},
        {SearchScope::Comments, "bat", {"Sandman"}},
        {SearchScope::Person, "miller", {"Batman 2"}},
        {SearchScope::Person, "k?ne", {"Batman 1", "Batman 10"}},  // typed wildcards keep their meaning
        {SearchScope::Tags, "ang", {"Akira"}},
        {SearchScope::All, "bat", {"Batman 1", "Batman 2", "Batman 10", "Sandman"}},
        {SearchScope::All, "otomo", {"Akira"}},
        {SearchScope::Title, "\"100%\" \\*? %@", {kOdd}},
        {SearchScope::Comments, "%", {kOdd}},
        {SearchScope::Series, "'s \"50%\" \\", {kOdd}},
        {SearchScope::Title, "%@", {kOdd}},
        {SearchScope::Title, "", {"Akira", "Batman 1", "Batman 2", "Batman 10", "Maus", kOdd, "Sandman"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString() + " in " + searchScopeItem(row.scope).name.toStdString());
        EXPECT_EQ(searched(chain, row.scope, row.text), row.titles);
    }

    // Pasted between quotes into a format, this text could end its value early and turn the rest
    // into a condition that holds for every comic. It has to stay one constant.
    const QString hostile = QStringLiteral("\" % \\ * ? ) OR (1 == 1");
    for (const SearchScopeItem& item : searchScopeItems()) {
        SCOPED_TRACE(item.name.toStdString());
        PredicatePtr p = predicateFromScopeBar(hostile, item.identifier);
        ASSERT_TRUE(p);
        Error error;
        // Parsing the printed format without arguments and printing it again must change nothing,
        // which holds only if the quote and the backslash are escaped on the way out and read back
        // alike.
        PredicatePtr again = Predicate::parse(p->format(), {}, &error);
        ASSERT_TRUE(again) << error.describe().toStdString();
        EXPECT_EQ(again->format(), p->format());
        if (item.scope == SearchScope::All) {
            EXPECT_EQ(p->kind(), Predicate::Kind::Compound);
            // One part for each of the six single scopes searched in the table above.
            EXPECT_EQ(p->subpredicates().size(), 6);
        } else {
            // Persons and tags are matched against a pattern, so the text is wrapped in stars:
            // "k?ne" becomes "*k?ne*" and finds Bob Kane. In the other scopes the text is kept as
            // typed, and a question mark there is just a character.
            const bool pattern = item.scope == SearchScope::Person || item.scope == SearchScope::Tags;
            EXPECT_EQ(p->kind(), Predicate::Kind::Comparison);
            EXPECT_EQ(p->constantValue().toString(), pattern ? "*" + hostile + "*" : hostile);
        }
    }
    // An empty text gives no predicate at all, rather than one that compares with an empty string.
    EXPECT_FALSE(predicateFromScopeBar("", searchScopeItem(SearchScope::All).identifier));
}

TEST(ComicFilterChain, TypingIsAppliedAfterThePauseAndTheSameTextAgainAfterClearing) {
    Library lib;
    ComicFilterChain chain(lib.context());
    chain.setSearchScope(SearchScope::Title);
    // Three keystrokes without a return to the event loop, so the typing pause cannot end between
    // them and no filter is set yet.
    chain.setSearchText("b");
    chain.setSearchText("ba");
    chain.setSearchText("bat");
    EXPECT_FALSE(chain.oComicLibraryController().filterPredicate());
    // Connected before the event loop runs again, so the spy cannot miss the one change it waits
    // for.
    QSignalSpy filtered(&chain.oComicLibraryController(), &ArrayController::filterPredicateChanged);
    // Runs the event loop until the signal comes. The two seconds are an upper limit, not the
    // length of the pause.
    ASSERT_TRUE(filtered.wait(2000));
    EXPECT_EQ(filtered.count(), 1);  // once, for the last text
    EXPECT_EQ(shown(chain).size(), 3);

    chain.setSearchText("");
    chain.updateLibraryPredicateFromSearchField();
    EXPECT_EQ(shown(chain).size(), 7);
    // The same text as the last one that found something. It must not be taken for unchanged,
    // since the empty text was applied in between.
    chain.setSearchText("bat");
    chain.updateLibraryPredicateFromSearchField();
    EXPECT_EQ(shown(chain).size(), 3);
    chain.setSearchScope(SearchScope::Comments);  // a new scope applies at once
    EXPECT_EQ(shown(chain), QStringList{"Sandman"});
}

TEST(ComicFilterChain, AGrowingSearchTextFindsWhatAFreshSearchFinds) {
    // Typed one after the other; each answer must be what a chain that
    // searches the text at once gives, also for comics changed or added
    // between two keystrokes.
    Library lib;
    ComicFilterChain chain(lib.context());
    chain.applyPredicateFromGroup(nullptr);
    // The expected titles add up over the rows. Batman 2 is renamed Robin 2 before "batm" and
    // drops out of the title search, but "bat" in All finds it again, because its series is still
    // Batman. Going back from "batm" to "bat" must bring back Bat Maus, so a shorter text cannot
    // be answered from the comics already found.
    struct Row {
        SearchScope scope;
        QString text;
        std::function<void()> before;
        QStringList titles;
    } rows[] = {
        {SearchScope::Title, "b", {}, {"Batman 1", "Batman 2", "Batman 10"}},
        {SearchScope::Title, "ba", [&] { lib.comicTitled("Maus")->setValueForKey("title", "Bat Maus"); },
         {"Bat Maus", "Batman 1", "Batman 2", "Batman 10"}},
        {SearchScope::Title, "bat", [&] { lib.comic("Batmobile"); }, {"Bat Maus", "Batman 1", "Batman 2", "Batman 10", "Batmobile"}},
        {SearchScope::Title, "batm", [&] { lib.comicTitled("Batman 2")->setValueForKey("title", "Robin 2"); },
         {"Batman 1", "Batman 10", "Batmobile"}},
        {SearchScope::Title, "bat", {}, {"Bat Maus", "Batman 1", "Batman 10", "Batmobile"}},
        {SearchScope::All, "bat", {}, {"Bat Maus", "Batman 1", "Batman 10", "Batmobile", "Robin 2", "Sandman"}},
        {SearchScope::All, "batman", {}, {"Batman 1", "Batman 10", "Robin 2"}},
        {SearchScope::Person, "k", {}, {"Akira", "Batman 1", "Batman 10", "Robin 2"}},
        {SearchScope::Person, "k?n", {}, {"Batman 1", "Batman 10"}},
        {SearchScope::Person, "k?ne", {}, {"Batman 1", "Batman 10"}},
        {SearchScope::Series, "\"50%\"", {}, {kOdd}},
        {SearchScope::Series, "\"50%\" \\", {}, {kOdd}},  // a backslash: searched afresh
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString() + " in " + searchScopeItem(row.scope).name.toStdString());
        if (row.before) {
            row.before();
            // Tells the chain about the edit before the next keystroke. Without it the search
            // would run on comics whose changes have not been announced.
            lib.context().processPendingChanges();
        }
        const QStringList typed = searched(chain, row.scope, row.text);
        // A chain without a past, searching the same library. Comparing with it shows errors in
        // what the typing chain keeps, while the fixed titles catch an error that both chains
        // share.
        ComicFilterChain fresh(lib.context());
        fresh.applyPredicateFromGroup(nullptr);
        EXPECT_EQ(typed, searched(fresh, row.scope, row.text));
        EXPECT_EQ(typed, row.titles);
    }
}

TEST(ComicFilterChain, SearchesThroughCreditsAndTagsAnswerAsComicByComic) {
    // The search reads credits and tags from the store for every comic at
    // once, without making their records, and keeps copies of titles and
    // comments. After each change (kept unsaved, undone, saved, or saved by
    // another context) every scope must find what its predicate finds tested
    // on each comic.
    Library lib;
    // Not the context that filled the library, so it starts without the credits and tags in memory
    // and the searches have to get them from the store.
    std::unique_ptr<ManagedObjectContext> context = lib.newContext();
    // Set before the first change, as the undo and redo steps can only take back what was
    // recorded.
    context->setUndoManager(std::make_shared<UndoManager>());
    ComicFilterChain chain(*context);
    chain.applyPredicateFromGroup(nullptr);
    // Gives the first match, or null. Most steps use the result without checking it, so the record
    // they name must exist under that name at that point.
    auto first = [](ManagedObjectContext& c, const char* entity, const char* key, const QString& value) {
        auto found = c.executeFetchRequest(FetchRequest(entity, Predicate::parse("%K == %@", {key, value})));
        return found && !found->empty() ? found->front() : nullptr;
    };
    auto comic = [&](const QString& title) { return first(*context, "ComicBook", "title", title); };
    // The change is made and saved in a context of its own, so the chain's context can learn of it
    // only through the save, not from an edit of its own records.
    auto renameInAnother = [&](const char* entity, const char* key, const QString& from, const QString& to) {
        std::unique_ptr<ManagedObjectContext> other = lib.newContext();
        ASSERT_TRUE(first(*other, entity, key, from));
        first(*other, entity, key, from)->setValueForKey(key, to);
        ASSERT_TRUE(other->save());
    };
    // The steps build on each other, so their order counts. From the redo on, Batman 2 is credited
    // to Frank Castle and "castle" finds it by person; undoing the title restores the name Maus,
    // by which the tag step looks the comic up.
    struct Step {
        const char* change;
        std::function<void()> make;
    } steps[] = {
        {"none", [] {}},
        {"a credit renamed without its comic's credits in memory",
         [&] { first(*context, "Credit", "person", "Frank Miller")->setValueForKey("person", "Frank Castle"); }},
        {"the rename undone", [&] { context->undoManager()->undo(); }},
        {"the rename redone", [&] { context->undoManager()->redo(); }},
        {"a title renamed", [&] { comic("Maus")->setValueForKey("title", "Kaiju Maus"); }},
        {"a publisher renamed", [&] { first(*context, "Publisher", "name", "DC")->setValueForKey("name", "Castle Comics"); }},
        {"both undone", [&] {
             // One undo for each of the two renames, the newest first: the publisher, then the
             // title.
             context->undoManager()->undo();
             context->undoManager()->undo();
         }},
        {"a tag added", [&] {
             ManagedObject* tag = context->insertNewObject("Tag");
             tag->setValueForKey("name", "kaiju");
             comic("Maus")->addObject("tags", tag);
         }},
        {"a credit removed", [&] { comic("Batman 1")->removeObject("credits", comic("Batman 1")->objectsForKey("credits").front()); }},
        {"a comic deleted", [&] { context->deleteObject(comic("Akira")); }},
        {"a comic inserted", [&] {
             // The title and the credit match different texts: "kaiju" finds this comic by its
             // title, but not by its person Ishiro Honda.
             ManagedObject* fresh = context->insertNewObject("ComicBook");
             fresh->setValueForKey("title", "Kaiju Kane");
             ManagedObject* credit = context->insertNewObject("Credit");
             credit->setValueForKey("person", "Ishiro Honda");
             fresh->addObject("credits", credit);
         }},
        {"saved", [&] { ASSERT_TRUE(context->save()); }},
        {"a tag renamed and saved by another context", [&] { renameInAnother("Tag", "name", "cape", "caped"); }},
        {"a credit in memory, renamed by another context",
         [&] {
             // Reading the person loads the record here, so this context already holds the old
             // name when the other one saves the new one.
             ASSERT_EQ(first(*context, "Credit", "person", "Neil Gaiman")->valueForKey("person"), "Neil Gaiman");
             renameInAnother("Credit", "person", "Neil Gaiman", "Neil Kane");
         }},
    };
    // "k?ne" and "no*r" are patterns for persons and tags, where they match Kane and noir. The
    // plain texts range from a single letter, which many comics contain, to whole words that only
    // some of the steps bring in.
    const QString texts[] = {"a", "an", "ka", "cape", "k?ne", "no*r", "castle", "kaiju"};
    const SearchScope kScopes[] = {SearchScope::All, SearchScope::Person, SearchScope::Tags, SearchScope::Title,
                                   SearchScope::Publisher};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.make();
        context->processPendingChanges();
        // All 40 searches, eight texts in five scopes, run before any comic is tested by itself.
        // Testing loads credits and tags into memory, and a search made after that would no longer
        // show what the store alone answers.
        std::map<std::pair<int, QString>, QStringList> found;
        for (SearchScope scope : kScopes)
            for (const QString& text : texts) {
                QStringList titles = searched(chain, scope, text);
                // Both sides are sorted, because the fetch below asks for no order and only the
                // set of comics is compared.
                titles.sort();
                found[std::make_pair(int(scope), text)] = titles;
            }
        // Checked in the first step only, since later steps fetch credits themselves.
        if (std::string(step.change) == "none")
            for (ManagedObject* o : context->registeredObjects())
                EXPECT_NE(o->entity()->name(), "Credit") << "a search made credit records";
        // Then comic by comic, which loads their credits and tags.
        auto comics = context->executeFetchRequest(FetchRequest("ComicBook"));
        ASSERT_TRUE(comics);
        for (SearchScope scope : kScopes)
            for (const QString& text : texts) {
                SCOPED_TRACE(text.toStdString() + " in " + searchScopeItem(scope).name.toStdString());
                const PredicatePtr p = predicateFromScopeBar(text, searchScopeItem(scope).identifier);
                QStringList expected;
                for (ManagedObject* o : *comics)
                    if (p->evaluate(o->selfValue())) expected << o->valueForKey("title").toString();
                expected.sort();
                EXPECT_EQ(found[std::make_pair(int(scope), text)], expected);
            }
        // Unchanged comics forget their credits and tags again for the next step.
        for (ManagedObject* o : *comics)
            if (!o->hasChanges()) context->refreshObject(o, false);
        // Drops the search, so the next change is made with no text applied and the next step
        // starts from all the comics.
        chain.setSearchText("");
        chain.updateLibraryPredicateFromSearchField();
    }
}

TEST(ComicFilterChain, AComicChangedUnderAKeptSearchIsTestedWithWhatItLeadsToNow) {
    // The answers found for the records the comics lead to (a publisher)
    // hold for one pass only: a comic tested again later sees the renamed
    // record it leads to now.
    Library lib;
    std::unique_ptr<ManagedObjectContext> context = lib.newContext();
    ComicFilterChain chain(*context);
    chain.applyPredicateFromGroup(nullptr);
    // Finds nothing, but has every comic's publisher tested, Vertigo included. That gives the
    // chain a "no" for Vertigo that must not be used again below.
    EXPECT_EQ(searched(chain, SearchScope::Publisher, "castle"), QStringList());
    // Gives null unless exactly one record matches, so the check below also catches a doubtful
    // match.
    auto fetchOne = [&](const char* entity, const char* format) {
        auto found = context->executeFetchRequest(FetchRequest(entity, Predicate::parse(format)));
        return found && found->size() == 1 ? found->front() : nullptr;
    };
    ManagedObject* vertigo = fetchOne("Publisher", "name == 'Vertigo'");
    ManagedObject* batman = fetchOne("ComicBook", "title == 'Batman 1'");
    ASSERT_TRUE(vertigo && batman);
    // Both ends change: the comic moves from DC to Vertigo, and Vertigo then gets a name
    // containing "castle". Only an answer worked out anew finds Batman 1.
    batman->setValueForKey("publisher", vertigo->selfValue());
    vertigo->setValueForKey("name", "Castle Vertigo");
    context->processPendingChanges();
    chain.oComicLibraryController().rearrangeObjects();  // the changed comic is tested again
    EXPECT_TRUE(shown(chain).contains("Batman 1"));
}

TEST(ComicFilterChain, ListsDecideTheComicsTheirOrderAndTheSelection) {
    Library lib;
    const QList<ManagedObject*> picked{lib.comicTitled("Maus"), lib.comicTitled("Akira"), lib.comicTitled("Batman 2")};
    ManualGroup* reading = lib.readingList("Read", picked);
    ManualGroup* inOrder = lib.readingList("In order", picked);
    // The same members as the list above, which sets no order and is expected by title. Sorted by
    // displayOrder, they come as they were picked: Maus, Akira, Batman 2.
    inOrder->setSortDescriptors(QVector<SortDescriptor>{SortDescriptor("displayOrder")});
    SmartGroup* five = lib.smartList("Five", Predicate::parse("rating == 5"));
    SmartRule rule("title", "contains", {{"string1", "man"}});
    SmartGroup* old = lib.smartList("Old", nullptr);
    // Stores a rule collection where the other smart lists have a predicate. It must still work as
    // the title containing "man", which gives the three Batman comics and Sandman.
    old->setPredicate(QVariant::fromValue(SmartRuleCollection(1, {rule})));
    SmartGroup* broken = lib.smartList("Broken", nullptr);
    // Writes the stored bytes directly, past setPredicate. A list whose rules cannot be read must
    // show no comics, not the whole library.
    broken->setValueForKey("predicateData", QByteArray("not an archive"));
    const QDateTime now = QDateTime::currentDateTime();
    SmartGroup* recent = lib.smartList("Recently Added", BuiltInGroups::recentlyAddedPredicate(now), 2000);
    // Ten and twenty days fall within the 28 days of the list, forty days do not, so Sandman stays
    // out.
    lib.comicTitled("Maus")->setValueForKey("dateAdded", now.addDays(-10));
    lib.comicTitled("Akira")->setValueForKey("dateAdded", now.addDays(-20));
    lib.comicTitled("Sandman")->setValueForKey("dateAdded", now.addDays(-40));
    lib.save();
    auto undo = std::make_shared<UndoManager>();
    // Set after the lists are made and saved, so anything that can be undone later was recorded by
    // the chain itself.
    lib.context().setUndoManager(undo);

    ComicFilterChain chain(lib.context());
    struct Row {
        const char* name;
        Group* list;
        QStringList titles;
        QList<int> displayOrders;  // of the shown comics, for reading lists
    } rows[] = {
        {"library", nullptr, {"Akira", "Batman 1", "Batman 2", "Batman 10", "Maus", kOdd, "Sandman"}, {}},
        {"reading list", reading, {"Akira", "Batman 2", "Maus"}, {1, 2, 3}},
        {"reading list in its own order", inOrder, {"Maus", "Akira", "Batman 2"}, {1, 2, 3}},
        {"smart list", five, {"Akira", "Batman 1", "Sandman"}, {}},
        {"rules of an older version", old, {"Batman 1", "Batman 2", "Batman 10", "Sandman"}, {}},
        {"unreadable rules", broken, {}, {}},
        {"built-in: the last 28 days", recent, {"Akira", "Maus"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        chain.setSearchScope(SearchScope::Title);
        // Each row starts with a search in force, so choosing the list also has to clear the text;
        // otherwise "a" would still narrow the titles.
        chain.setSearchText("a");
        chain.updateLibraryPredicateFromSearchField();
        // Lets work still queued from the search finish before the spy is connected, so the spy
        // counts only what choosing the list causes.
        QCoreApplication::processEvents();
        QSignalSpy arranged(&chain.oComicsController(), &ArrayController::arrangedObjectsChanged);
        chain.userSelectedGroup(row.list);
        QCoreApplication::processEvents();
        EXPECT_EQ(arranged.count(), 1);  // one pass for the whole list
        EXPECT_EQ(shown(chain), row.titles);
        EXPECT_TRUE(chain.searchText().isEmpty());
        QList<int> orders;
        // The comics' own numbers follow the rows shown, not the order of picking: Akira was
        // picked second but is shown first and has 1. For other lists nothing is collected and the
        // expected list is empty.
        if (chain.isShowingReadingList())
            for (const QVariant& c : chain.oComicsController().arrangedObjects())
                orders << objectFromValue<ComicBook>(c)->displayOrder().toInt();
        EXPECT_EQ(orders, row.displayOrders);
        EXPECT_FALSE(undo->canUndo());  // applying a list is no edit
    }
    EXPECT_TRUE(recent->filterPredicate()->format().startsWith("dateAdded > "));  // stored anew

    // A reading list's members come and go while it is shown; the comics
    // selected when a list was left are selected when it comes back.
    chain.userSelectedGroup(reading);
    reading->addComicBooks({lib.comicTitled("Sandman")});
    // Deletes the membership, not the comic: Maus leaves this list but stays in the library.
    lib.context().deleteObject(reading->memberForComicBook(lib.comicTitled("Maus")));
    lib.context().processPendingChanges();
    EXPECT_EQ(shown(chain), (QStringList{"Akira", "Batman 2", "Sandman"}));
    // Given with Sandman first, yet the selection comes back as Akira, Sandman, the order in which
    // they are shown.
    reading->setSelectedMembers({lib.comicTitled("Sandman")->objectID(), lib.comicTitled("Akira")->objectID()});
    chain.userSelectedGroup(five);
    chain.userSelectedGroup(reading);
    EXPECT_EQ(titlesOf(chain.oComicsController().selectedObjects()), (QStringList{"Akira", "Sandman"}));
    // The remembered selection is used up when it is restored.
    EXPECT_TRUE(reading->selectedMembers().isEmpty());
}

TEST(ComicFilterChain, BrowserColumnsNarrowTheComics) {
    Library lib;
    ComicFilterChain chain(lib.context());
    chain.applyPredicateFromGroup(nullptr);
    auto rowsOf = [&](int column) {
        QStringList out;
        for (int row = 0; row < chain.browserNumberOfRowsInColumn(column); ++row)
            out << chain.browserTitleOfRow(column, row);
        return out;
    };
    // The columns have no rows, not even the two fixed ones, until the browser is activated.
    EXPECT_EQ(chain.browserNumberOfRowsInColumn(ComicFilterChain::GenreColumn), 0);

    // Activating lists the genres and chooses row 0: the comics without one.
    chain.activateBrowserPane();
    EXPECT_TRUE(chain.browserVisibleFlag());
    EXPECT_EQ(rowsOf(ComicFilterChain::GenreColumn),
              (QStringList{"Undefined Genre", "--- All (3 Genres) ---", "Fantasy", "Hero", "SciFi"}));
    EXPECT_EQ(shown(chain), QStringList{"Maus"});
    // Only Maus is shown, but the publisher column still lists all four publishers: the row for
    // comics without a genre does not narrow it.
    EXPECT_EQ(rowsOf(ComicFilterChain::PublisherColumn),
              (QStringList{"Undefined Publisher", "--- All (4 Publishers) ---", "DC", "Kodansha", "Pantheon",
                           "Vertigo"}));

    // The choices build on each other: the publisher rows work within the genre Hero chosen before
    // them. "All" means comics that have a genre, so Maus is missing there. Hero lists DC alone,
    // since the other Hero comic has no publisher and is found under "Undefined Publisher".
    struct Row {
        int column;
        QString choice;  // a name, or the row's title
        QStringList titles;
        QStringList nextColumn;
    } rows[] = {
        {ComicFilterChain::GenreColumn, "--- All (3 Genres) ---",
         {"Akira", "Batman 1", "Batman 2", "Batman 10", kOdd, "Sandman"},
         {"Undefined Publisher", "--- All (4 Publishers) ---", "DC", "Kodansha", "Pantheon", "Vertigo"}},
        {ComicFilterChain::GenreColumn, "Hero", {"Batman 1", "Batman 2", "Batman 10", kOdd},
         {"Undefined Publisher", "--- All (1 Publishers) ---", "DC"}},
        {ComicFilterChain::PublisherColumn, "Undefined Publisher", {kOdd},
         {"Undefined Series", "--- All (1 Series) ---", kOddSeries}},
        {ComicFilterChain::SeriesColumn, kOddSeries, {kOdd}, {}},
        {ComicFilterChain::PublisherColumn, "DC", {"Batman 1", "Batman 2", "Batman 10"},
         {"Undefined Series", "--- All (1 Series) ---", "Batman"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.choice.toStdString());
        // Looks among the named rows and gives a negative number for the two fixed ones, which are
        // then found by their titles.
        int index = chain.browserRowNamed(row.column, row.choice);
        for (int r = 0; index < 0 && r < ComicFilterChain::FirstNamedRow; ++r)
            if (chain.browserTitleOfRow(row.column, r) == row.choice) index = r;
        ASSERT_TRUE(chain.browserSelectRow(row.column, index));
        EXPECT_EQ(shown(chain), row.titles);
        // Series is the last column, so a choice there has no next column to fill.
        if (row.column < ComicFilterChain::SeriesColumn) {
            EXPECT_EQ(rowsOf(row.column + 1), row.nextColumn);
        }
    }

    // A search while the browser is active works the columns out again and
    // keeps the choices that are still listed.
    chain.setSearchScope(SearchScope::Title);
    chain.setSearchText("2");
    chain.updateLibraryPredicateFromSearchField();
    EXPECT_EQ(shown(chain), QStringList{"Batman 2"});
    EXPECT_EQ(rowsOf(ComicFilterChain::GenreColumn), (QStringList{"Undefined Genre", "--- All (1 Genres) ---", "Hero"}));
    // Hero stood in row 3, after Fantasy, and is now in row 2. The choice is kept by name; keeping
    // the row number would have left it past the end of the column.
    EXPECT_EQ(chain.browserSelectedRow(ComicFilterChain::GenreColumn), 2);
    EXPECT_EQ(chain.browserSelectedRow(ComicFilterChain::PublisherColumn), 2);

    chain.deactivateBrowserPane();
    EXPECT_FALSE(chain.comicsFilterPredicate());
    EXPECT_EQ(chain.browserNumberOfRowsInColumn(ComicFilterChain::GenreColumn), 0);
    // Closing the browser drops its predicate and its rows, but the search for "2" stays in force.
    EXPECT_EQ(shown(chain), (QStringList{"Batman 2"}));
}

TEST(ComicFilterChain, ALocationListAnsweredFromTheStoreTakesInComicsThatJoin) {
    Library lib;
    lib.location(lib.comicTitled("Maus"), "/comics/maus.cbz");
    lib.location(lib.comicTitled("Akira"), "/manga/akira.cbz");
    // The prefix is written with a capital C and the comic's path without one; [c] makes them
    // match.
    SmartGroup* here = lib.smartList("Here", Predicate::parse("docInfo.url BEGINSWITH[c] '/Comics/'"));
    // The list can be answered from the store only after its comics and locations have been saved.
    lib.save();
    ComicFilterChain chain(lib.context());
    chain.userSelectedGroup(here);
    EXPECT_EQ(shown(chain), QStringList{"Maus"});
    // Makes sure the predicate in use no longer reads the locations, that is, the store has
    // answered them. Otherwise the steps below would pass without testing that case.
    ASSERT_FALSE(chain.oSourceController().filterPredicate()->keyPaths().join(' ').contains("docInfo"));
    // Neither new comic is saved, so the store's answer cannot include them. Each must be tested
    // when it joins: Maus II is taken in and Elsewhere is not.
    ManagedObject* added = lib.comic("Maus II");
    lib.location(added, "/comics/maus2.cbz");
    lib.location(lib.comic("Elsewhere"), "/other/x.cbz");
    lib.context().processPendingChanges();
    EXPECT_EQ(shown(chain), (QStringList{"Maus", "Maus II"}));
}

TEST(ComicFilterChain, BrowserColumnsFollowEditsOfTheComicsAndTheirRecords) {
    Library lib;
    ComicFilterChain chain(lib.context());
    chain.applyPredicateFromGroup(nullptr);
    chain.activateBrowserPane();
    auto rowsOf = [&](int column) {
        QStringList out;
        for (int row = 0; row < chain.browserNumberOfRowsInColumn(column); ++row)
            out << chain.browserTitleOfRow(column, row);
        return out;
    };
    // Takes a name or the title of a fixed row, as in the test of the narrowing columns.
    auto choose = [&](int column, const QString& choice) {
        int index = chain.browserRowNamed(column, choice);
        for (int r = 0; index < 0 && r < ComicFilterChain::FirstNamedRow; ++r)
            if (chain.browserTitleOfRow(column, r) == choice) index = r;
        ASSERT_TRUE(chain.browserSelectRow(column, index));
    };
    auto sorted = [](QStringList titles) {
        titles.sort();
        return titles;
    };
    const QString undefined = "Undefined Genre";
    // The changes add up. Once Batman 2 has moved from Hero to Fantasy, Fantasy holds a DC and a
    // Vertigo comic and so lists two publishers, while Hero still lists DC for the two Batman
    // comics left.
    const struct {
        const char* name;
        std::function<void()> change;
        QString genre;  // chosen after the change
        QStringList shown;
        QStringList publishers;
    } steps[] = {
        {"as made", [] {}, "Hero", {"Batman 1", "Batman 10", "Batman 2", kOdd},
         {"Undefined Publisher", "--- All (1 Publishers) ---", "DC"}},
        {"a comic's genre changed",
         [&] { lib.comicTitled("Batman 2")->setValueForKey("genre", lib.named("Genre", "Fantasy")->selfValue()); },
         "Hero", {"Batman 1", "Batman 10", kOdd}, {"Undefined Publisher", "--- All (1 Publishers) ---", "DC"}},
        {"the comics of the other genre", [] {}, "Fantasy", {"Batman 2", "Sandman"},
         {"Undefined Publisher", "--- All (2 Publishers) ---", "DC", "Vertigo"}},
        {"a genre without a name counts as none",
         [&] { lib.named("Genre", "SciFi")->setValueForKey("name", QVariant()); }, undefined, {"Akira", "Maus"},
         {"Undefined Publisher", "--- All (4 Publishers) ---", "DC", "Kodansha", "Pantheon", "Vertigo"}},
        {"a comic joins",
         [&] {
             ManagedObject* added = lib.comic("Batman 3");
             added->setValueForKey("genre", lib.named("Genre", "Hero")->selfValue());
             // A publisher that no comic had before, so Hero must now list two.
             added->setValueForKey("publisher", lib.named("Publisher", "Marvel")->selfValue());
         },
         "Hero", {"Batman 1", "Batman 10", "Batman 3", kOdd},
         {"Undefined Publisher", "--- All (2 Publishers) ---", "DC", "Marvel"}},
        {"a comic leaves", [&] { lib.context().deleteObject(lib.comicTitled("Batman 1")); }, "Hero",
         {"Batman 10", "Batman 3", kOdd}, {"Undefined Publisher", "--- All (2 Publishers) ---", "DC", "Marvel"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        lib.context().processPendingChanges();
        // Runs what the change has queued, so the choices below are made on columns that are up to
        // date.
        QCoreApplication::processEvents();
        // A choice made again filters nothing again: another one first.
        ASSERT_TRUE(chain.browserSelectRow(ComicFilterChain::GenreColumn, ComicFilterChain::AllRow));
        // The titles are not needed; reading them has the comics arranged for the "All" row before
        // the next choice replaces it.
        shown(chain);
        choose(ComicFilterChain::GenreColumn, step.genre);
        EXPECT_EQ(sorted(shown(chain)), sorted(step.shown));
        // What testing each comic of the search finds.
        QStringList byRecord;
        // Tests the browser's predicate on the comics the search let through, so the shown comics
        // are checked by a second way that does not depend on how the columns keep their records.
        for (const QVariant& comic : chain.oComicLibraryController().arrangedObjects())
            if (chain.comicsFilterPredicate()->evaluate(comic)) byRecord << valueForKeyPath(comic, "title").toString();
        EXPECT_EQ(sorted(byRecord), sorted(step.shown));
        EXPECT_EQ(rowsOf(ComicFilterChain::PublisherColumn), step.publishers);
    }
}

TEST(ComicTableColumns, HeaderClicksSortAsTheColumnSays) {
    const QString n = "compareNumerically:";
    const QVector<SortDescriptor> d = BuiltInGroups::defaultComicSortDescriptors();
    EXPECT_EQ(d, (QVector<SortDescriptor>{SortDescriptor("title", true, n), SortDescriptor("series.name", true, n),
                                          SortDescriptor("volume"), SortDescriptor("issueLabel", true, n)}));
    // No value in sort means that a click on the column sorts nothing. The direction of the click
    // goes to the first descriptor only and the ones after it stay ascending. The status column
    // sorts only in a reading list, by displayOrder, and there even a descending click gives
    // ascending numbers.
    struct Row {
        const char* column;
        bool ascending;
        bool readingList;
        std::optional<QVector<SortDescriptor>> sort;
    } rows[] = {
        {"title", false, false, QVector<SortDescriptor>{SortDescriptor("title", false, n)} + d.mid(1)},
        {"series", false, false,
         QVector<SortDescriptor>{SortDescriptor("series.name", false, n), SortDescriptor("volume"),
                                 SortDescriptor("issueLabel", true, n)}},
        {"volume", true, false,
         QVector<SortDescriptor>{SortDescriptor("volume"), SortDescriptor("series.name"),
                                 SortDescriptor("issueLabel", true, n)}},
        {"issueLabel", false, false,
         QVector<SortDescriptor>{SortDescriptor("issueLabel", false, n), SortDescriptor("series.name"),
                                 SortDescriptor("volume")}},
        {"rating", false, false, QVector<SortDescriptor>{SortDescriptor("rating", false)} + d},
        {"numPages", true, false, QVector<SortDescriptor>{SortDescriptor("numPages")} + d},
        {"status", false, true, QVector<SortDescriptor>{SortDescriptor("displayOrder")} + d},
        {"status", true, false, std::nullopt},
        {"noSuchColumn", true, false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.column);
        EXPECT_EQ(sortDescriptorsForHeaderClick(row.column, row.ascending, row.readingList), row.sort);
    }
    EXPECT_EQ(permanentTableColumnIdentifiers(), (QStringList{"status", "title"}));
    // A hidden column whose identifier names no known column would fail here.
    for (const QString& id : defaultHiddenTableColumnIdentifiers()) EXPECT_TRUE(comicTableColumn(id)) << id.toStdString();
}

TEST(ComicFilterChain, ASmartListAnsweredFromTheStoreFollowsComicsThatJoinOrChange) {
    Library lib;
    // Two ways into the list: the tag, which Batman 2 has, and the rating 1, which only kOdd has.
    // kOdd therefore stays in the list while the tags change.
    SmartGroup* noir = lib.smartList("Noir", Predicate::parse("ANY tags.name ==[c] 'noir' OR rating == 1"));
    lib.save();
    ComicFilterChain chain(lib.context());
    chain.userSelectedGroup(noir);
    auto sorted = [](QStringList titles) {
        titles.sort();
        return titles;
    };
    EXPECT_EQ(sorted(shown(chain)), sorted({"Batman 2", kOdd}));
    const QString read = chain.oSourceController().filterPredicate()->keyPaths().join(' ');
    // Checks that the rest of the test runs on the intended case: the predicate in use must not
    // read tags, so later changes of tags have to be noticed in another way.
    ASSERT_FALSE(read.contains("tags")) << "the tags are answered from the store here";

    // The steps build on each other. Maus, once tagged, must stay when only its rating changes to
    // 2, since the tag alone keeps it in the list.
    const struct {
        const char* name;
        std::function<void()> change;
        QStringList titles;
    } steps[] = {
        {"a comic with the tag joins",
         [&] {
             // Not saved, so the store's answer cannot know this comic, and it has to be tested as
             // it joins.
             ManagedObject* added = lib.comic("Noir Two");
             lib.tag(added, {"noir"});
         },
         {"Batman 2", "Noir Two", kOdd}},
        {"a comic loses the tag", [&] { lib.comicTitled("Batman 2")->removeObject("tags", lib.named("Tag", "noir")); },
         {"Noir Two", kOdd}},
        {"a comic gets it", [&] { lib.tag(lib.comicTitled("Maus"), {"noir"}); }, {"Maus", "Noir Two", kOdd}},
        {"another key of a shown comic changes", [&] { lib.comicTitled("Maus")->setValueForKey("rating", 2); },
         {"Maus", "Noir Two", kOdd}},
        {"a shown comic is deleted", [&] { lib.context().deleteObject(lib.comicTitled("Maus")); },
         {"Noir Two", kOdd}},
        // Maus took the shared tag with it (tags go with their comic); Noir
        // Two, whose tags were read before, still lists it.
        {"saved, and applied again", [&] {
             lib.save();
             // Going through the whole library first makes the list be applied anew, now with the
             // store up to date.
             chain.userSelectedGroup(nullptr);
             chain.userSelectedGroup(noir);
         },
         {"Noir Two", kOdd}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        lib.context().processPendingChanges();
        EXPECT_EQ(sorted(shown(chain)), sorted(step.titles));
        // What testing each comic finds.
        QStringList byRecord;
        // Uses the list's own full predicate on all the comics of the source, not the one the
        // controller works with, so the two ways of answering are compared after every step.
        for (const QVariant& comic : chain.oSourceController().content())
            if (noir->filterPredicate()->evaluate(comic)) byRecord << valueForKeyPath(comic, "title").toString();
        EXPECT_EQ(sorted(byRecord), sorted(step.titles));
    }
}

}  // namespace
}  // namespace vlm
