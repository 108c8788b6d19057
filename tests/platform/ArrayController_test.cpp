// labels: librarywindow
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <functional>

#include "StoreTestModel.h"
#include "platform/ArrayController.h"
#include "platform/ManagedObjectContext.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

using test::StoreStack;

// Tests how an array controller turns content from a list, another controller, an entity or a
// to-many key into filtered and sorted arranged objects, and keeps a selection on them. Setters
// leave a pass pending; it runs when the arranged objects are next read or when the event loop
// turns, so the tests either read at once or call processEvents. Tests on records use a small
// saved store and call processPendingChanges to have changes announced, while tests of cost use
// items that count key reads. Results are mostly compared as titles, and reading a title adds to
// those counts too.
QStringList titlesOf(const QVariantList& objects) {
    QStringList out;
    for (const QVariant& v : objects) out << valueForKeyPath(v, "title").toString();
    return out;
}

// A format that does not parse fails the test with the parser's message, but null is still
// returned and the test goes on. The arguments fill the %@ places in order.
PredicatePtr predicate(const QString& format, const QVariantList& args = {}) {
    Error error;
    PredicatePtr p = Predicate::parse(format, args, &error);
    EXPECT_TRUE(p) << error.describe().toStdString();
    return p;
}

// This comparison ignores case and reads digits as numbers: beta comes before Gamma 9, and Gamma 9
// before Gamma 10. A plain character comparison would turn both pairs around.
const QVector<SortDescriptor> byTitle{SortDescriptor("title", true, "compareNumerically:")};
// Highest rating first. Gamma 9 and Gamma 10 tie at 4, so the title decides between them.
const QVector<SortDescriptor> byRatingThenTitle{SortDescriptor("rating", false),
                                                SortDescriptor("title", true, "compareNumerically:")};

// The saved library of the table below, in this insertion order:
//   title      rating  in tag t
//   Alpha        5       yes
//   beta         2       yes
//   Gamma 10     4       yes
//   Gamma 9      4       yes
//   delta        1       yes
//   Omega        3       no
struct Library {
    StoreStack store;
    ManagedObject* tag = nullptr;
    // Keyed by the title a record was inserted with. The key stays the same when a test renames
    // the record, as when Alpha becomes Zulu.
    QHash<QString, ManagedObject*> books;

    Library() {
        ManagedObjectContext& c = *store.context;
        tag = c.insertNewObject("Tag");
        tag->setValueForKey("name", "t");
        const std::pair<const char*, int> rows[] = {{"Alpha", 5}, {"beta", 2},  {"Gamma 10", 4},
                                                    {"Gamma 9", 4}, {"delta", 1}, {"Omega", 3}};
        for (const auto& [title, rating] : rows) {
            ManagedObject* b = c.insertNewObject("Book");
            b->setValueForKey("title", title);
            b->setValueForKey("rating", rating);
            // Leaving Omega out of the tag makes the to-many content differ from the entity's
            // content.
            if (QString(title) != "Omega") tag->addObject("books", b);
            books.insert(title, b);
        }
        Error e;
        EXPECT_TRUE(c.save(&e)) << e.describe().toStdString();
    }
    ManagedObjectContext& context() { return *store.context; }
    // The titles are spelled out to give insertion order; iterating over the hash would give no
    // defined order.
    QVariantList all() {
        QVariantList out;
        for (const char* t : {"Alpha", "beta", "Gamma 10", "Gamma 9", "delta", "Omega"}) out << books[t]->selfValue();
        return out;
    }
};

// Where a controller gets its content: a list set directly, another controller's arranged objects,
// the records of an entity, or the members of a record's to-many key. A record inserted later
// joins the last two by itself, but not the first two.
enum class Source { List, Chain, Entity, ToMany };

// Each row takes one kind of source through the same steps: arrange, select, re-sort, delete beta,
// insert Epsilon. After each step the selection is checked both as records and as row numbers,
// because the numbers move while the records must stay the same.
TEST(ArrayController, ContentSourcesFilterSortAndSelection) {
    struct Row {
        const char* name;
        Source source;
        const char* filter;
        QStringList selected;
        // The arranged titles expected after each step, in the order the steps run. The last two
        // are still in the rating order set by the re-sort.
        QStringList byTitle, reSorted, afterDelete, afterInsert;
    } rows[] = {
        {"list", Source::List, "", {"beta", "Gamma 10"},
         {"Alpha", "beta", "delta", "Gamma 9", "Gamma 10", "Omega"},
         {"Alpha", "Gamma 9", "Gamma 10", "Omega", "beta", "delta"},
         {"Alpha", "Gamma 9", "Gamma 10", "Omega", "delta"},
         {"Alpha", "Gamma 9", "Gamma 10", "Omega", "delta"}},
        {"chain", Source::Chain, "rating >= 2", {"beta", "Gamma 10"},
         {"Alpha", "beta", "Gamma 9", "Gamma 10", "Omega"},
         {"Alpha", "Gamma 9", "Gamma 10", "Omega", "beta"},
         {"Alpha", "Gamma 9", "Gamma 10", "Omega"},
         {"Alpha", "Gamma 9", "Gamma 10", "Omega"}},
        {"entity: inserts join", Source::Entity, "rating >= 2", {"beta", "Gamma 10"},
         {"Alpha", "beta", "Gamma 9", "Gamma 10", "Omega"},
         {"Alpha", "Gamma 9", "Gamma 10", "Omega", "beta"},
         {"Alpha", "Gamma 9", "Gamma 10", "Omega"},
         {"Alpha", "Gamma 9", "Gamma 10", "Epsilon", "Omega"}},
        {"to-many key: members join", Source::ToMany, "", {"beta", "Gamma 10"},
         {"Alpha", "beta", "delta", "Gamma 9", "Gamma 10"},
         {"Alpha", "Gamma 9", "Gamma 10", "beta", "delta"},
         {"Alpha", "Gamma 9", "Gamma 10", "delta"},
         {"Alpha", "Gamma 9", "Gamma 10", "Epsilon", "delta"}},
        {"empty selection stays empty", Source::Entity, "title BEGINSWITH[c] \"g\"", {},
         {"Gamma 9", "Gamma 10"}, {"Gamma 9", "Gamma 10"}, {"Gamma 9", "Gamma 10"}, {"Gamma 9", "Gamma 10"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Library lib;
        // Destroyed in reverse order: controller goes before the upstream it reads from, and both
        // go before the library.
        ArrayController upstream, controller;
        switch (row.source) {
        case Source::List:
            // The list is fixed, but with a context the controller can still hear that one of its
            // records was deleted.
            controller.setManagedObjectContext(&lib.context());
            controller.setContent(lib.all());
            break;
        case Source::Chain:
            upstream.setManagedObjectContext(&lib.context());
            upstream.setContent(lib.all());
            controller.setManagedObjectContext(&lib.context());
            controller.setContentController(&upstream);
            break;
        case Source::Entity: controller.setEntity(&lib.context(), "Book"); break;
        case Source::ToMany: controller.setContentObject(lib.tag, "books"); break;
        }
        // An empty string means the row has no filter, so the parser is not called at all.
        if (*row.filter) controller.setFilterPredicate(predicate(row.filter));
        controller.setSortDescriptors(byTitle);
        EXPECT_EQ(titlesOf(controller.arrangedObjects()), row.byTitle);

        QVariantList selected;
        for (const QString& t : row.selected) selected << lib.books[t]->selfValue();
        controller.setSelectedObjects(selected);
        auto expectSelection = [&](const QStringList& arranged, const QStringList& titles) {
            EXPECT_EQ(titlesOf(controller.selectedObjects()), titles);
            IndexSet rowsOfTitles;
            // indexOf gives -1 for a title that is not arranged, so callers may pass only titles
            // that are still shown.
            for (const QString& t : titles) rowsOfTitles.add(arranged.indexOf(t));
            EXPECT_EQ(controller.selectionIndexes(), rowsOfTitles);
        };
        QStringList inOrder = row.selected;
        // selectedObjects answers in arranged order, whatever order the selection was set in, so
        // the expected titles are put in that order too.
        std::sort(inOrder.begin(), inOrder.end(),
                  [&](const QString& a, const QString& b) { return row.byTitle.indexOf(a) < row.byTitle.indexOf(b); });
        expectSelection(row.byTitle, inOrder);

        // A re-sort keeps the same records selected.
        controller.setSortDescriptors(byRatingThenTitle);
        EXPECT_EQ(titlesOf(controller.arrangedObjects()), row.reSorted);
        // In the list row beta moves from row 1 to row 4 and Gamma 10 from row 4 to row 2. Gamma
        // 10 therefore comes first among the selected records from here on.
        std::sort(inOrder.begin(), inOrder.end(), [&](const QString& a, const QString& b) {
            return row.reSorted.indexOf(a) < row.reSorted.indexOf(b);
        });
        expectSelection(row.reSorted, inOrder);

        // A deleted record leaves every stage and the selection as soon as the notice comes.
        QSignalSpy arrangedChanged(&controller, &ArrayController::arrangedObjectsChanged);
        lib.context().deleteObject(lib.books["beta"]);
        lib.context().processPendingChanges();
        // In the last row the filter already keeps beta out, so its deletion changes nothing that
        // is arranged and no signal is due.
        EXPECT_EQ(arrangedChanged.count(), row.reSorted.contains("beta") ? 1 : 0);
        EXPECT_EQ(titlesOf(controller.arrangedObjects()), row.afterDelete);
        EXPECT_FALSE(titlesOf(controller.content()).contains("beta"));
        // Only the chain row gives upstream any content; in the other rows it is empty.
        EXPECT_FALSE(titlesOf(upstream.arrangedObjects()).contains("beta"));
        inOrder.removeAll("beta");
        expectSelection(row.afterDelete, inOrder);

        ManagedObject* fresh = lib.context().insertNewObject("Book");
        fresh->setValueForKey("title", "Epsilon");
        // A rating of 3 ties with Omega, and the title then puts Epsilon first. It passes "rating
        // >= 2" but not the filter of the last row, which wants a title starting with g.
        fresh->setValueForKey("rating", 3);
        // Joining the tag is what brings the record into the to-many row; the entity row takes it
        // on insertion alone.
        lib.tag->addObject("books", fresh);
        lib.context().processPendingChanges();
        EXPECT_EQ(titlesOf(controller.arrangedObjects()), row.afterInsert);
        // A record that joins the arranged objects must not join the selection.
        expectSelection(row.afterInsert, inOrder);
    }
}

// An item that counts how often each of its keys is read.
class CountingItem : public KeyValueDictionary {
public:
    using KeyValueDictionary::KeyValueDictionary;
    // Counts first and then delegates, so reading a key the item does not have is counted as well.
    QVariant valueForKey(const QString& key) const override {
        ++reads[key];
        return KeyValueDictionary::valueForKey(key);
    }
    // Mutable because the count rises inside a const read.
    mutable QHash<QString, int> reads;
};

// Items are handed to controllers as shared pointers, so reads made inside a pass show up in the
// counts here. The titles are stored as d, b, e, a, c, f, which tells content order apart from
// sorted order in every expected list.
struct CountingContent {
    std::vector<std::shared_ptr<CountingItem>> items;
    CountingContent() {
        // The sort reads "rank", which orders as the titles do; the test reads only titles.
        const std::tuple<const char*, const char*, int> rows[] = {{"d", "a", 4}, {"b", "b", 2}, {"e", "a", 5},
                                                                  {"a", "b", 1}, {"c", "a", 3}, {"f", "b", 6}};
        for (const auto& [title, genre, rank] : rows)
            items.push_back(
                std::make_shared<CountingItem>(QVariantMap{{"title", title}, {"genre", genre}, {"rank", rank}}));
    }
    QVariantList values() const {
        QVariantList out;
        for (const auto& i : items) out << objectValue(i);
        return out;
    }
    int reads(const QString& key) const {
        int n = 0;
        for (const auto& i : items) n += i->reads.value(key);
        return n;
    }
};

// Checks cost along with results: the number of signals tells how many passes ran, and the reads
// of "rank" tell how many items were sorted.
TEST(ArrayController, OnePassPerTurnAndNoSortForAFilter) {
    CountingContent content;
    ArrayController controller;
    QSignalSpy arranged(&controller, &ArrayController::arrangedObjectsChanged);
    int heard = 0;
    // The address of heard serves as the observer's identity, and the same address takes the
    // observer off again at the end.
    controller.addObserver(&heard, "arrangedObjects", [&](const KeyValueChange&) { ++heard; });

    controller.setContent(content.values());
    controller.setFilterPredicate(predicate("genre == %@", {"a"}));
    controller.setSortDescriptors({SortDescriptor("rank")});
    // Three setters have run and nothing is announced yet; the one pass below covers them all.
    EXPECT_EQ(arranged.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(arranged.count(), 1);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(titlesOf(controller.arrangedObjects()), (QStringList{"c", "d", "e"}));
    // Six and not three: the sort covers the whole content, not just the three items the filter
    // lets through. That is why the next filter can show a, b and f in order without reading a
    // rank.
    EXPECT_EQ(content.reads("rank"), 6);  // one sort, each rank read once

    // Reading the arranged objects runs the pending pass; the turn's end adds none.
    controller.setFilterPredicate(predicate("genre == %@", {"b"}));
    EXPECT_EQ(titlesOf(controller.arrangedObjects()), (QStringList{"a", "b", "f"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(arranged.count(), 2);
    EXPECT_EQ(content.reads("rank"), 6);  // a search that only filters never sorts

    // Equal sort descriptors are announced, and cost no pass.
    QSignalSpy sortAnnounced(&controller, &ArrayController::sortDescriptorsChanged);
    controller.setSortDescriptors({SortDescriptor("rank")});
    QCoreApplication::processEvents();
    EXPECT_EQ(sortAnnounced.count(), 1);
    EXPECT_EQ(arranged.count(), 2);

    // A sorted link after a filtering one: narrowing and widening the filter
    // before it sorts nothing; rearrangeObjects sorts again.
    ArrayController search, sorted;
    search.setContent(content.values());
    sorted.setContentController(&search);
    sorted.setSortDescriptors({SortDescriptor("rank")});
    // Asking for the count runs the pending pass, so the reads of the first sort are in before the
    // baseline below is taken.
    EXPECT_EQ(sorted.count(), 6);
    const int afterFirstSort = content.reads("rank");
    search.setFilterPredicate(predicate("genre == %@", {"a"}));
    EXPECT_EQ(titlesOf(sorted.arrangedObjects()), (QStringList{"c", "d", "e"}));
    // A null predicate removes the filter. The items a, b and f come back to their old places,
    // although this link did not receive them in the pass before.
    search.setFilterPredicate({});
    EXPECT_EQ(titlesOf(sorted.arrangedObjects()), (QStringList{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(content.reads("rank"), afterFirstSort);
    sorted.rearrangeObjects();
    EXPECT_EQ(sorted.count(), 6);
    EXPECT_EQ(content.reads("rank"), afterFirstSort + 6);
    controller.removeObserver(&heard);
}

TEST(ArrayController, ASortThroughARelationshipLoadsItForAllRecordsFirst) {
    // Saved books in series, then a new context that holds nothing of them.
    StoreStack store;
    // Each named row makes its own series, so b2 and b4 belong to two records that are both called
    // "alpha". They tie and the title decides. b5 has no series and sorts before all that have
    // one.
    const char* rows[][2] = {{"b1", "Zeta"}, {"b2", "alpha"}, {"b3", "Mu"}, {"b4", "alpha"}, {"b5", nullptr}};
    for (const auto& [title, seriesName] : rows) {
        ManagedObject* b = store.context->insertNewObject("Book");
        b->setValueForKey("title", title);
        if (seriesName) {
            ManagedObject* s = store.context->insertNewObject("Series");
            s->setValueForKey("name", seriesName);
            b->setValueForKey("series", s->selfValue());
        }
    }
    // The contexts below read through the coordinator, so the records have to be in the store and
    // not just in the context that made them.
    ASSERT_TRUE(store.context->save());
    for (Source source : {Source::List, Source::Entity}) {
        SCOPED_TRACE(int(source));
        ManagedObjectContext context(store.coordinator);
        ArrayController controller;
        if (source == Source::Entity) {
            controller.setEntity(&context, "Book");
        } else {
            // Fetches the books without a sort or their series, so both are left to the
            // controller.
            auto listed = context.executeFetchRequest(FetchRequest("Book"));
            ASSERT_TRUE(listed);
            controller.setContent(ManagedObjectContext::values(*listed));
        }
        controller.setSortDescriptors({SortDescriptor("series.name", true, "compareNumerically:"), SortDescriptor("title")});
        // The series are not in the new context: the pass loads them for
        // every book before comparing, and sorts as loading one by one would.
        const QVariantList arranged = controller.arrangedObjects();
        EXPECT_EQ(titlesOf(arranged), (QStringList{"b5", "b2", "b4", "b3", "b1"}));
        for (const QVariant& v : arranged) {
            auto* book = objectFromValue<ManagedObject>(v);
            // Looks among the records already registered. Reading the series through the book
            // could load it at this moment and hide whether the pass had done so.
            const ManagedObject* series = context.objectRegisteredForID(context.objectIDForToOne(book, "series"));
            if (book->valueForKey("title") == "b5") {
                EXPECT_EQ(series, nullptr);
            } else {
                ASSERT_TRUE(series);
                // A fault is registered but has no values loaded yet, so being registered is not
                // proof enough.
                EXPECT_FALSE(series->isFault());
            }
        }
    }
}

// setNarrowerFilterPredicate rests on a promise from its caller: what the last filter refused, the
// new one refuses too. The controller can then test just the objects that passed. No sort is set
// at first, so results stay in content order, and each read of "rank" stands for one object
// tested.
TEST(ArrayController, ANarrowerFilterTestsOnlyWhatTheLastOneLetThrough) {
    CountingContent content;
    ArrayController controller;
    controller.setContent(content.values());
    controller.setFilterPredicate(predicate("rank >= 2"));
    EXPECT_EQ(titlesOf(controller.arrangedObjects()), (QStringList{"d", "b", "e", "c", "f"}));
    int reads = content.reads("rank");
    // "a" (rank 1) stays out untested; two narrowings in one turn count as one.
    controller.setNarrowerFilterPredicate(predicate("rank >= 3"));
    controller.setNarrowerFilterPredicate(predicate("rank >= 3 AND genre == %@", {"a"}));
    EXPECT_EQ(titlesOf(controller.arrangedObjects()), (QStringList{"d", "e", "c"}));
    // One read for each of the five that passed "rank >= 2". Running the two narrowings one after
    // the other would have cost 5 + 4 = 9, since four objects pass "rank >= 3".
    EXPECT_EQ(content.reads("rank") - reads, 5);
    // Newcomers are tested in full.
    auto newcomer = std::make_shared<CountingItem>(QVariantMap{{"title", "g"}, {"genre", "a"}, {"rank", 7}});
    controller.setContent(content.values() << objectValue(newcomer));
    // The baseline is taken again because the new content and the filter set next share one pass.
    reads = content.reads("rank");
    controller.setNarrowerFilterPredicate(predicate("rank >= 4 AND genre == %@", {"a"}));
    EXPECT_EQ(titlesOf(controller.arrangedObjects()), (QStringList{"d", "e", "g"}));
    // These are d, e and c, which passed the last filter. The newcomer is not among content's own
    // items, so its read is counted apart on the next line.
    EXPECT_EQ(content.reads("rank") - reads, 3);
    EXPECT_EQ(newcomer->reads.value("rank"), 1);
    // A new order in the same turn as a narrower filter: the arranged
    // objects are not the order to filter in.
    controller.setSortDescriptors({SortDescriptor("rank", false)});
    controller.setNarrowerFilterPredicate(predicate("rank >= 5 AND genre == %@", {"a"}));
    EXPECT_EQ(titlesOf(controller.arrangedObjects()), (QStringList{"g", "e"}));
    // With no sort descriptors the arranged objects return to content order, hence b, a, f below.
    controller.setSortDescriptors({});
    // An ordinary filter after a narrower one in the same turn tests everything.
    controller.setNarrowerFilterPredicate(predicate("rank >= 5 AND genre == %@", {"a"}));
    // If the pass still relied on the narrowing, it would test only g and e, both of genre "a",
    // and the result would be empty.
    controller.setFilterPredicate(predicate("genre == %@", {"b"}));
    EXPECT_EQ(titlesOf(controller.arrangedObjects()), (QStringList{"b", "a", "f"}));

    // Records changed since the last pass are tested again, refused or not.
    Library lib;
    ArrayController books;
    books.setEntity(&lib.context(), "Book");
    books.setSortDescriptors(byTitle);
    books.setFilterPredicate(predicate("rating >= 2"));
    EXPECT_EQ(titlesOf(books.arrangedObjects()), (QStringList{"Alpha", "beta", "Gamma 9", "Gamma 10", "Omega"}));
    // delta was refused at 1 and now qualifies, so testing just the earlier survivors would miss
    // it. Alpha passed at 5 and must now drop out at 3.
    lib.books["delta"]->setValueForKey("rating", 5);
    lib.books["Alpha"]->setValueForKey("rating", 3);
    // Announces the changed ratings before the narrower filter is set, so the controller knows
    // which records to test again.
    lib.context().processPendingChanges();
    books.setNarrowerFilterPredicate(predicate("rating >= 4"));
    EXPECT_EQ(titlesOf(books.arrangedObjects()), (QStringList{"delta", "Gamma 9", "Gamma 10"}));
}

TEST(ArrayController, AHeaderClickSortsByItsFirstKeyAloneAndAnswersAsAFullSort) {
    // A key put before the order the controller has, or its first key
    // turned around, compares only that key; the answer is a full sort's.
    const SortDescriptor rating("rating"), ratingDown("rating", false), title("title", true, "compareNumerically:");
    // Nothing here gives the books a note or a size, so a step led by one of those keys leaves the
    // order to the title after it.
    struct Row {
        const char* name;
        std::vector<QVector<SortDescriptor>> steps;  // each set in a turn of its own
        std::function<void(Library&)> between;       // before the last step
    } rows[] = {
        {"a key before the order", {{title}, {rating, title}}, {}},
        {"turned around", {{title}, {rating, title}, {ratingDown, title}}, {}},
        {"two clicks in one turn", {{title}, {rating, title}}, {}},
        {"a value the new key reads changed", {{title}, {rating, title}},
         [](Library& lib) { lib.books["Omega"]->setValueForKey("rating", 4); }},
        {"a newcomer", {{title}, {ratingDown, title}},
         [](Library& lib) {
             ManagedObject* b = lib.context().insertNewObject("Book");
             b->setValueForKey("title", "Gamma 1");
             b->setValueForKey("rating", 4);
         }},
        {"another first key", {{title}, {rating, title}, {SortDescriptor("title", false)}}, {}},
        {"another key before the same order", {{title}, {rating, title}, {SortDescriptor("note"), title}}, {}},
        {"back to a key before the same order after another order",
         {{title}, {rating, title}, {SortDescriptor("title", false)}, {ratingDown, title}}, {}},
        {"the old order's key changed since", {{title}, {rating, title}, {SortDescriptor("size"), title}},
         [](Library& lib) { lib.books["Alpha"]->setValueForKey("title", "Zulu"); }},
        {"back to the old order itself", {{title}, {ratingDown, title}, {SortDescriptor("size"), title}, {title}}, {}},
        {"a record gone since", {{title}, {rating, title}, {ratingDown, title}, {SortDescriptor("size"), title}},
         [](Library& lib) { lib.context().deleteObject(lib.books["beta"]); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Library lib;
        ArrayController controller;
        controller.setEntity(&lib.context(), "Book");
        for (size_t i = 0; i < row.steps.size(); ++i) {
            // The change comes after the earlier steps have been arranged, so the last step starts
            // from orders that may no longer be true.
            if (i + 1 == row.steps.size() && row.between) {
                row.between(lib);
                lib.context().processPendingChanges();
            }
            // Sets an order that is replaced before anything reads it; the result must follow the
            // second one alone. The row is found by its name, so renaming it in the table would
            // drop this step without a failure.
            if (QString(row.name) == "two clicks in one turn" && i + 1 == row.steps.size())
                controller.setSortDescriptors({ratingDown, title});
            controller.setSortDescriptors(row.steps[i]);
            const QVariantList arranged = controller.arrangedObjects();
            // A direct sort of the controller's content is the reference, so the rows carry no
            // expected lists. It also settles how ties must fall.
            EXPECT_EQ(titlesOf(arranged), titlesOf(SortDescriptor::sorted(controller.content(), row.steps[i])));
        }
    }

    // Only the new first key is read.
    CountingContent content;
    ArrayController controller;
    controller.setContent(content.values());
    controller.setSortDescriptors({SortDescriptor("title")});
    EXPECT_EQ(titlesOf(controller.arrangedObjects()), (QStringList{"a", "b", "c", "d", "e", "f"}));
    // Taken after titlesOf, so the title reads made by the check above are part of the baseline.
    const int titleReads = content.reads("title");
    controller.setSortDescriptors({SortDescriptor("genre"), SortDescriptor("title")});
    // Read for its effect: it runs the pass. Without it the two genre orders would fall into one
    // turn and genre would be read 6 times, not 12.
    controller.arrangedObjects();
    controller.setSortDescriptors({SortDescriptor("genre", false), SortDescriptor("title")});
    const QVariantList byGenreDown = controller.arrangedObjects();
    // Titles within a genre keep the order the earlier sort gave them, so no title needs to be
    // read again.
    EXPECT_EQ(content.reads("title"), titleReads);
    // Six reads for each of the two passes. Turning genre around puts the b group first, yet
    // titles still rise inside each group; reversing the whole list would give f, b, a, e, d, c.
    EXPECT_EQ(content.reads("genre"), 12);
    // titlesOf reads titles itself: counted after the reads above.
    EXPECT_EQ(titlesOf(byGenreDown), (QStringList{"a", "b", "f", "c", "d", "e"}));
}

// A change of value by itself starts no pass, so a record stays where it is until the filter, sort
// or content changes. The pass that follows must then use the new values, also where the sort
// reads them from a related record.
TEST(ArrayController, ChangedValuesArePlacedByTheNextPassNotByThemselves) {
    Library lib;
    auto* series = lib.context().insertNewObject("Series");
    series->setValueForKey("name", "M");
    lib.books["Omega"]->setValueForKey("series", series->selfValue());
    lib.context().processPendingChanges();

    ArrayController search, sorted;
    search.setEntity(&lib.context(), "Book");
    // Two links: search filters the entity's records, and sorted orders whatever search lets
    // through.
    sorted.setContentController(&search);
    sorted.setManagedObjectContext(&lib.context());
    sorted.setSortDescriptors(byRatingThenTitle);
    EXPECT_EQ(titlesOf(sorted.arrangedObjects()),
              (QStringList{"Alpha", "Gamma 9", "Gamma 10", "Omega", "beta", "delta"}));

    lib.books["delta"]->setValueForKey("rating", 5);
    lib.context().processPendingChanges();
    QCoreApplication::processEvents();
    // At rating 5 a fresh sort would put delta second, after Alpha.
    EXPECT_EQ(titlesOf(sorted.arrangedObjects()).last(), "delta");  // not moved by the change itself

    // A narrower search places it anew, as a fresh sort would.
    search.setFilterPredicate(predicate("rating >= 4"));
    // Alpha and delta now tie at 5, so the title places delta right behind Alpha.
    EXPECT_EQ(titlesOf(sorted.arrangedObjects()), (QStringList{"Alpha", "delta", "Gamma 9", "Gamma 10"}));
    search.setFilterPredicate({});
    EXPECT_EQ(titlesOf(sorted.arrangedObjects()),
              (QStringList{"Alpha", "delta", "Gamma 9", "Gamma 10", "Omega", "beta"}));

    // A related record read by the sort: the series' new name takes effect at the next pass.
    auto* other = lib.context().insertNewObject("Series");
    other->setValueForKey("name", "A");
    lib.books["Alpha"]->setValueForKey("series", other->selfValue());
    lib.context().processPendingChanges();
    sorted.setSortDescriptors({SortDescriptor("series.name", false), SortDescriptor("title")});
    // Only these two books have a series. In falling order M comes before A, and both come before
    // the books without one.
    EXPECT_EQ(titlesOf(sorted.arrangedObjects()).mid(0, 2), (QStringList{"Omega", "Alpha"}));
    // "0" sorts below "A", so Omega and Alpha must trade places although neither book was changed
    // itself.
    series->setValueForKey("name", "0");
    lib.context().processPendingChanges();
    search.setFilterPredicate(predicate("rating >= 3"));
    // The title descriptor here names no comparison, so Gamma 10 comes before Gamma 9, and delta
    // with its small letter comes last.
    EXPECT_EQ(titlesOf(sorted.arrangedObjects()), (QStringList{"Alpha", "Omega", "Gamma 10", "Gamma 9", "delta"}));

    // A filtering link tests again, on a new content, only what changed.
    ArrayController filtering;
    filtering.setManagedObjectContext(&lib.context());
    filtering.setContentController(&search);
    filtering.setFilterPredicate(predicate("rating >= 4"));
    EXPECT_EQ(filtering.count(), 4);  // Alpha, Gamma 10, Gamma 9, delta
    // One record moves each way across the limit of 4: Omega rises to it and Alpha falls below it.
    lib.books["Omega"]->setValueForKey("rating", 4);
    lib.books["Alpha"]->setValueForKey("rating", 1);
    lib.context().processPendingChanges();
    search.setFilterPredicate(predicate("rating >= 1"));
    // The wider search passes on all six books, so the second filter alone decides: Alpha at 1 and
    // beta at 2 are refused. The order is that of insertion, since neither link sorts.
    EXPECT_EQ(titlesOf(filtering.arrangedObjects()), (QStringList{"Gamma 10", "Gamma 9", "delta", "Omega"}));
}

// What adding and removing do depends on the source: with a to-many key they edit the
// relationship, with a list they edit the controller's content, and with an entity adding is
// refused.
TEST(ArrayController, AddingAndRemovingChangeAListOrTheRelationship) {
    Library lib;
    ArrayController members, list, entity;
    members.setContentObject(lib.tag, "books");
    members.setSortDescriptors(byTitle);
    EXPECT_TRUE(members.removeObject(lib.books["beta"]->selfValue()));
    const std::vector<ManagedObject*> books = lib.tag->objectsForKey("books");
    // Asks the tag itself, to show that the removal reached the relationship and not just the
    // controller's view of it.
    EXPECT_EQ(std::count(books.begin(), books.end(), lib.books["beta"]), 0);
    EXPECT_TRUE(members.addObject(lib.books["Omega"]->selfValue()));
    // Omega takes its sorted place at once, although it was added last.
    EXPECT_EQ(titlesOf(members.arrangedObjects()), (QStringList{"Alpha", "delta", "Gamma 9", "Gamma 10", "Omega"}));
    EXPECT_FALSE(members.addObject(lib.context().insertNewObject("Series")->selfValue()));  // refused by the relationship

    list.setContent({lib.books["Alpha"]->selfValue()});
    EXPECT_TRUE(list.addObject(lib.books["beta"]->selfValue()));
    EXPECT_TRUE(list.removeObject(lib.books["Alpha"]->selfValue()));
    EXPECT_EQ(titlesOf(list.arrangedObjects()), QStringList{"beta"});
    entity.setEntity(&lib.context(), "Book");
    // An entity's content is whatever records the context has, so there is no list to add to, even
    // for a record of the right entity.
    EXPECT_FALSE(entity.addObject(lib.books["beta"]->selfValue()));
}

// Runs the controller on plain strings and sets it through its keys, as a binding would, instead
// of calling the setters.
TEST(ArrayController, PlainValuesAndKeyValueAccess) {
    ArrayController controller;
    controller.setValueForKey("content", QVariantList{"b", "a", "C"});
    // A string has no keys of its own: SELF in the predicate, and the empty key in the sort
    // descriptor, stand for the element itself.
    controller.setValueForKey("filterPredicate", QVariant::fromValue(predicate("SELF != %@", {"b"})));
    controller.setValueForKey("sortDescriptors",
                              QVariantList{QVariant::fromValue(SortDescriptor("", true, "caseInsensitiveCompare:"))});
    EXPECT_EQ(controller.valueForKey("arrangedObjects").toList(), (QVariantList{"a", "C"}));
    // "b" is filtered out and cannot be selected, so C alone remains, at row 1. The call answers
    // true because the selection did change.
    EXPECT_TRUE(controller.setSelectedObjects({"C", "b"}));
    EXPECT_EQ(controller.valueForKey("selectionIndexes").value<IndexSet>(), IndexSet{1});

    int heard = 0;
    controller.addObserver(&heard, "selectedObjects", [&](const KeyValueChange&) { ++heard; });
    controller.setSortDescriptors({SortDescriptor("", false, "caseInsensitiveCompare:")});
    EXPECT_EQ(controller.valueForKey("arrangedObjects").toList(), (QVariantList{"C", "a"}));
    EXPECT_EQ(controller.valueForKey("selectedObjects").toList(), QVariantList{"C"});
    EXPECT_EQ(controller.selectionIndexes(), IndexSet{0});
    // C is still the selected object, but it moved from row 1 to row 0, and observers hear of that
    // once.
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(controller.setSelectionIndexes(IndexSet{0, 7}));  // past the end: dropped, so unchanged
    controller.removeObserver(&heard);
}

}  // namespace
}  // namespace vlm
