// labels: lists
// What a smart list shows when applied: its stored predicate or translated
// rule collection; nothing, with its bytes kept, when they cannot be read;
// the built-in lists over the last 28 days. None of it is an undo step.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "ListsLibrary.h"
#include "library/SmartGroup.h"
#include "library/SmartRuleCollection.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "librarywindow/logic/SmartGroupPredicate.h"
#include "platform/Archiver.h"
#include "platform/FetchRequest.h"
#include "platform/UndoManager.h"

namespace vlm {
namespace {

// Gives each test a filled library and a fixed moment as "now", so that rules about the last 28
// days pick the same comics whenever the tests run. The undo manager is set after the library is
// filled, and the tests use it to see that applying a list leaves nothing to undo.
class SmartGroupPredicateTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture_ = std::make_unique<test::RuleFixture>(library_, now_);
        undo_->setGroupsByEvent(false);
        library_.context().setUndoManager(undo_);
    }
    // Applies a list the way the window does and gives the titles it selects. This is not a pure
    // read: predicateToApply() may store new rules in the list, which several tests check
    // afterwards.
    QStringList shown(SmartGroup* list) { return library_.selected(SmartGroupPredicate::predicateToApply(*list, now_)); }

    QDateTime now_ = QDateTime(QDate(2026, 3, 15), QTime(12, 0));
    test::ListsLibrary library_;
    std::unique_ptr<test::RuleFixture> fixture_;
    std::shared_ptr<UndoManager> undo_ = std::make_shared<UndoManager>();
};

// Both stored forms are applied. In the collection the leading 2 means that one matching rule is
// enough: Robinx comes in by its title and Superman by its volume, though neither meets both
// rules.
TEST_F(SmartGroupPredicateTest, StoredRulesAreApplied) {
    SmartGroup* byPredicate = library_.smartList("Bats", Predicate::parse("title LIKE[c] \"*bat*\""));
    SmartGroup* byCollection = library_.smartList("Old", nullptr);
    byCollection->setPredicate(QVariant::fromValue(SmartRuleCollection(
        2, {SmartRule("title", "is", {{"string1", "robinx"}}), SmartRule("volume", "equals", {{"number1", 3}})})));
    EXPECT_EQ(shown(byPredicate), QStringList{"Batman"});
    EXPECT_EQ(shown(byCollection), (QStringList{"Superman", "Robinx"}));
}

TEST_F(SmartGroupPredicateTest, UnreadableRulesShowNothingAndKeepTheirBytes) {
    // Three ways to be unreadable: bytes that are no archive, a proper archive of the wrong type,
    // and a proper rule collection with no rules in it.
    const QByteArray garbage("bplist00 not an archive");
    const QByteArray foreign = KeyedArchiver::archivedData(QVariant(QString("a string"))).value();
    const QByteArray empty = KeyedArchiver::archivedData(QVariant::fromValue(SmartRuleCollection(1, {}))).value();
    for (const QByteArray& data : {garbage, foreign, empty}) {
        SmartGroup* list = library_.smartList("Broken", nullptr);
        list->setValueForKey("predicateData", data);
        // Saved first, so that hasChanges() below would reveal a write made by applying the list.
        ASSERT_TRUE(library_.context().save());
        EXPECT_TRUE(shown(list).isEmpty());
        EXPECT_EQ(list->valueForKey("predicateData").toByteArray(), data) << "the bytes stay for a later version";
        EXPECT_FALSE(library_.context().hasChanges());
    }
}

// Having no rules differs from having unreadable ones: there are no bytes to protect, so applying
// the list writes an always-false predicate into it. The stored bytes are unarchived here to check
// that they hold a predicate and not a rule collection.
TEST_F(SmartGroupPredicateTest, AListWithoutRulesGetsAlwaysFalseStored) {
    SmartGroup* list = library_.smartList("Empty", nullptr);
    ASSERT_TRUE(library_.context().save());
    undo_->removeAllActions();
    EXPECT_TRUE(shown(list).isEmpty());
    const QVariant stored = SmartGroup::unarchivePredicateData(list->valueForKey("predicateData").toByteArray());
    ASSERT_EQ(stored.metaType(), QMetaType::fromType<PredicatePtr>());
    EXPECT_EQ(stored.value<PredicatePtr>()->kind(), Predicate::Kind::False);
    EXPECT_FALSE(undo_->canUndo()) << "applying a list is no undo step";
}

TEST_F(SmartGroupPredicateTest, BuiltInListsShowTheLast28Days) {
    // Made 14 days back at creation; applied, they cover 28 days from now and store that.
    BuiltInGroups::populateGroups(library_.context());
    SmartGroup* added = nullptr;
    SmartGroup* read = nullptr;
    const auto lists = library_.context().executeFetchRequest(FetchRequest("SmartGroup")).value();
    // Sorts the lists by kind; one that is not RecentlyAdded is taken to be the recently read one.
    // The assertion after the loop makes sure both were found.
    for (ManagedObject* object : lists) {
        auto* list = dynamic_cast<SmartGroup*>(object);
        (BuiltInGroups::kindOf(*list) == BuiltInGroups::SmartListKind::RecentlyAdded ? added : read) = list;
    }
    ASSERT_TRUE(added && read);
    added->setName("Kürzlich hinzugefügt");  // recognised by what it is, not by its name
    undo_->removeAllActions();
    // Applying the list has to come before the stored predicate is read below, because it is this
    // call that moves the start of the period and stores it.
    EXPECT_EQ(shown(added), (QStringList{"Batman", "#3", "50% off"}));
    EXPECT_EQ(shown(read), (QStringList{"Batman", "Robinx"}));
    const PredicatePtr stored = added->filterPredicate();
    ASSERT_TRUE(stored);
    // 28 days × 86400 seconds = 2419200, so with "now" on 15 March 2026 the period starts on 15
    // February.
    EXPECT_EQ(stored->format(), BuiltInGroups::recentlyAddedPredicate(now_.addSecs(-2419200))->format());
    EXPECT_FALSE(undo_->canUndo());

    // A list of the user's named "Recently Added" keeps its own rules.
    SmartGroup* mine = library_.smartList("Recently Added", Predicate::parse("title LIKE[c] \"robin*\""));
    // The question mark belongs to the title "Robin?"; the pattern's star matches it like any
    // other character.
    EXPECT_EQ(shown(mine), (QStringList{"Robin?", "Robinx"}));
}

// A rule collection reaches the editor translated into a predicate. Unreadable bytes give null,
// which the editor then opens as its default rule.
TEST_F(SmartGroupPredicateTest, TheEditorGetsReadableRulesOnly) {
    SmartGroup* collection = library_.smartList("Old", nullptr);
    collection->setPredicate(QVariant::fromValue(SmartRuleCollection(1, {SmartRule("title", "is", {{"string1", "x"}})})));
    const PredicatePtr translated = SmartGroupPredicate::predicateToEdit(*collection);
    ASSERT_TRUE(translated);
    EXPECT_EQ(translated->format(), "title LIKE[c] \"x\"");
    SmartGroup* broken = library_.smartList("Broken", nullptr);
    broken->setValueForKey("predicateData", QByteArray("garbage"));
    EXPECT_FALSE(SmartGroupPredicate::predicateToEdit(*broken));
}

}  // namespace
}  // namespace vlm

namespace vlm {
namespace {

// predicateForFiltering() rewrites a rule so that testing it on many comics need not walk through
// their pages or locations. Each rule is run in both forms and must select the same comics; the
// key paths of the rewritten form show whether the detour was really removed.
TEST_F(SmartGroupPredicateTest, TheFilteringFormSelectsWhatTheRulesSelect) {
    // Bookmarks: "Fight" on Batman, "Calm" on Robinx; Batman and Superman have locations.
    const struct {
        const char* rule;
        // True for the != rule, whose filtering form keeps a path through the pages. The selection
        // must be the same in that case too.
        bool throughPages;  // the filtering form still reads the pages
    } cases[] = {
        {"ANY pages.bookmark.name LIKE[c] \"fight\"", false},
        {"ANY pages.bookmark.name LIKE[c] \"*a*\"", false},
        {"NOT (ANY pages.bookmark.name BEGINSWITH[c] \"f\")", false},
        {"(rating > 2) OR (ANY pages.bookmark.name ==[c] \"calm\")", false},
        {"ANY pages.bookmark.name LIKE[c] \"nothing\"", false},
        {"ANY pages.bookmark.name != \"Fight\"", true},
        {"docInfo.url BEGINSWITH \"/comics/\"", false},
        {"NOT (docInfo.url ENDSWITH[c] \".CBR\")", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const PredicatePtr rule = Predicate::parse(QString::fromUtf8(c.rule));
        ASSERT_TRUE(rule);
        const PredicatePtr filtering = SmartGroupPredicate::predicateForFiltering(rule, library_.context());
        EXPECT_EQ(library_.selected(filtering), library_.selected(rule));
        // The key paths are joined into one string, so a single search covers all parts of a
        // compound predicate.
        const QString read = filtering->keyPaths().join(' ');
        EXPECT_EQ(read.contains("pages."), c.throughPages) << filtering->format().toStdString();
        EXPECT_FALSE(read.contains("docInfo.url"));
    }
    // The loop compares the two forms with each other and would not notice both being wrong, so
    // one result is spelled out: "Fight" contains an i and "Calm" does not, which leaves Batman.
    EXPECT_EQ(library_.selected(SmartGroupPredicate::predicateForFiltering(
                  Predicate::parse("ANY pages.bookmark.name LIKE[c] \"*i*\""), library_.context())),
              (QStringList{"Batman"}));
}

}  // namespace
}  // namespace vlm

namespace vlm {
namespace {

// Rules through a to-many relationship, answered from the stored rows, pick
// exactly the comics that testing the rule on each comic in memory picks,
// without making a record of what the path goes through; unsaved changes
// are seen.
//   comic    pages (bookmark)             credits          tags        docInfo bookmarks
//   Alpha    a1 (Fight), a2 (none)        Alan Moore, Bob  noir, hero  Fight
//   Beta     b1 (a bookmark without name) Anonymous        hero        (no name)
//   Gamma    c1 (Calm), c2 (calm)                                      Calm, calm
//   Delta    (none; no docInfo; in the reading list "Favourites")
//   Epsilon  a page without name (none)                                Loose (on no page)
// Alpha is at "/comics/alpha.cbz", Gamma at "/Comics/gamma.CBR", the others nowhere.
class StoredAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        // `mark` has three states: nullopt makes no bookmark, a null string makes a bookmark
        // without a name, and other text names it. A null page name likewise leaves the name
        // unset. Rules with == nil depend on these differences.
        auto page = [&](ManagedObject* comic, const QString& name, std::optional<QString> mark) {
            ManagedObject* p = library_.context().insertNewObject("ComicPage");
            if (!name.isNull()) p->setValueForKey("name", name);
            comic->addObject("pages", p);
            if (!mark) return;
            ManagedObject* b = library_.context().insertNewObject("Bookmark");
            if (!mark->isNull()) b->setValueForKey("name", *mark);
            p->setValueForKey("bookmark", b->selfValue());
            // The bookmark also belongs to the comic's docInfo, so it can be reached by
            // pages.bookmark and by docInfo.bookmarks.
            b->setValueForKey("owner", comic->valueForKey("docInfo"));
        };
        ManagedObject* alpha = library_.comic("Alpha", {{"rating", 1}});
        library_.location(alpha, "/comics/alpha.cbz");
        page(alpha, "a1", QString("Fight"));
        page(alpha, "a2", std::nullopt);
        library_.credit(alpha, "Alan Moore");
        library_.credit(alpha, "Bob");
        library_.tag(alpha, {"noir", "hero"});
        ManagedObject* beta = library_.comic("Beta", {{"rating", 3}});
        page(beta, "b1", QString());
        // No person is set on this credit, yet rules see it as "Anonymous"; the stored-row answer
        // has to agree with that.
        beta->addObject("credits", library_.context().insertNewObject("Credit"));
        library_.tag(beta, {"hero"});
        ManagedObject* gamma = library_.comic("Gamma", {{"rating", 4}});
        library_.location(gamma, "/Comics/gamma.CBR");
        page(gamma, "c1", QString("Calm"));
        page(gamma, "c2", QString("calm"));
        ManagedObject* delta = library_.comic("Delta");
        // Without docInfo a path such as docInfo.url breaks off at its first step, and rules must
        // treat that as nil.
        library_.context().deleteObject(delta->objectForKey("docInfo"));
        library_.readingList("Favourites", {delta});
        ManagedObject* epsilon = library_.comic("Epsilon");
        page(epsilon, QString(), std::nullopt);
        // This bookmark has an owner but no page, so docInfo.bookmarks finds it and pages.bookmark
        // does not.
        ManagedObject* loose = library_.context().insertNewObject("Bookmark");
        loose->setValueForKey("name", "Loose");
        loose->setValueForKey("owner", epsilon->valueForKey("docInfo"));
        // The tests open new contexts on the same library, and these see just what has been saved.
        ASSERT_TRUE(library_.context().save());
    }

    // The titles of the comics of `context` that `p` selects, sorted.
    static QStringList selectedIn(ManagedObjectContext& context, const PredicatePtr& p) {
        QStringList titles;
        const std::vector<ManagedObject*> comics = context.executeFetchRequest(FetchRequest("ComicBook")).value();
        for (ManagedObject* comic : comics)
            if (p->evaluate(comic->selfValue())) titles << comic->valueForKey("title").toString();
        titles.sort();
        return titles;
    }
    // Counts the records a context has made for the given entities. In a fresh context this tells
    // whether a call created records on its way to an answer.
    static int recordsOf(ManagedObjectContext& context, const QStringList& entities) {
        int n = 0;
        for (ManagedObject* o : context.registeredObjects()) n += entities.contains(o->entity()->name());
        return n;
    }

    test::ListsLibrary library_;
};

// Each rule with its expected titles, sorted and separated by spaces. ANY over nothing is false,
// even for == nil: Delta has no pages and is missing there, but NOT turns that into a match, so it
// appears beside Gamma under NOT (ANY ... !=[c] "calm"). Case matters without [c]: Gamma matches
// != "Calm" through its "calm", and < "D" through its "Calm". A page without a bookmark counts as
// a nil name, which brings in Alpha through a2 and Epsilon.
const char* const kThroughToMany[][2] = {
    {"ANY pages.bookmark.name LIKE[c] \"fight\"", "Alpha"},
    {"ANY pages.bookmark.name == nil", "Alpha Beta Epsilon"},
    {"ANY pages.bookmark.name != \"Calm\"", "Alpha Beta Epsilon Gamma"},
    {"NOT (ANY pages.bookmark.name !=[c] \"calm\")", "Delta Gamma"},
    {"ANY pages.bookmark.name < \"D\"", "Gamma"},
    {"ANY pages.name BEGINSWITH \"a\"", "Alpha"},
    {"ANY pages.name == nil", "Epsilon"},
    {"ANY credits.person LIKE[c] \"*moore*\"", "Alpha"},
    {"ANY credits.person ==[c] \"anonymous\"", "Beta"},
    {"ANY credits.role.name == nil", "Alpha Beta"},  // no credit has a role
    {"ANY tags.name IN {\"noir\", \"x\"}", "Alpha"},
    {"(rating > 3) OR (ANY tags.name == \"hero\")", "Alpha Beta Gamma"},
    {"ANY docInfo.bookmarks.name LIKE[c] \"*l*\"", "Epsilon Gamma"},
    {"ANY docInfo.bookmarks.name == nil", "Beta"},
    {"ANY manualGroupMembers.group.name ==[c] \"favourites\"", "Delta"},
    {"docInfo.url BEGINSWITH[c] \"/comics/\"", "Alpha Gamma"},
    {"NOT (docInfo.url ENDSWITH \".cbz\")", "Beta Delta Epsilon Gamma"},
    {"docInfo.url == nil", "Beta Delta Epsilon"},
};

TEST_F(StoredAnswers, RulesThroughToManyRelationshipsPickWhatTestingEachComicPicks) {
    // The entities that the paths in the table lead through. ComicBook is left out because
    // fetching comics is allowed.
    const QStringList through{"ComicPage", "Bookmark", "Credit", "Tag", "ComicDocInfo", "ManualGroupMember", "ManualGroup"};
    for (const auto& [text, titles] : kThroughToMany) {
        SCOPED_TRACE(text);
        const PredicatePtr rule = Predicate::parse(QString::fromUtf8(text));
        ASSERT_TRUE(rule);
        // A new context for each rule, so the count below starts from zero and records made for an
        // earlier rule cannot hide new ones.
        auto context = library_.newContext();
        const PredicatePtr filtering = SmartGroupPredicate::predicateForFiltering(rule, *context);
        EXPECT_EQ(recordsOf(*context, through), 0) << "answered without making the records on the way";
        // A key path without a dot reads the comic itself, so testing the filtering form later
        // does not follow a relationship either.
        EXPECT_FALSE(filtering->keyPaths().join(' ').contains('.')) << "nor reading them later";
        EXPECT_EQ(selectedIn(*context, filtering), QString::fromUtf8(titles).split(' '));
        // The rule tested comic by comic (the location as it was recorded).
        auto byRecord = library_.newContext();
        const PredicatePtr recorded = Predicate::parse(QString::fromUtf8(text).replace("docInfo.url", "docInfo.recordedPath"));
        EXPECT_EQ(selectedIn(*byRecord, recorded), QString::fromUtf8(titles).split(' '));
    }
}

// Stored rows alone would give old answers here: each change stays in its context and is never
// saved. The filtering form must take it into account and agree with the plain rule tested in
// memory. As nothing is saved, the cases do not affect one another.
TEST_F(StoredAnswers, UnsavedChangesAreSeen) {
    const struct {
        const char* name;
        std::function<void(ManagedObjectContext&, test::ListsLibrary&)> change;
        const char* rule;
        const char* titles;
    } cases[] = {
        {"a comic inserted with a tag",
         [](ManagedObjectContext& c, test::ListsLibrary&) {
             ManagedObject* zeta = c.insertNewObject("ComicBook");
             zeta->setValueForKey("title", "Zeta");
             zeta->addObject("tags", c.executeFetchRequest(FetchRequest("Tag", Predicate::parse("name == 'noir'")))->front());
         },
         "ANY tags.name == \"noir\"", "Alpha Zeta"},
        {"a tag taken from a comic and given to another",
         [](ManagedObjectContext& c, test::ListsLibrary&) {
             ManagedObject* noir = c.executeFetchRequest(FetchRequest("Tag", Predicate::parse("name == 'noir'")))->front();
             auto comic = [&](const char* title) {
                 return c.executeFetchRequest(FetchRequest("ComicBook", Predicate::parse("title == %@", {title})))->front();
             };
             // Alpha keeps its "hero" tag. Both ends of the move have to be noticed: Alpha must
             // drop out and Delta come in.
             comic("Alpha")->removeObject("tags", noir);
             comic("Delta")->addObject("tags", noir);
         },
         "ANY tags.name == \"noir\"", "Delta"},
        {"a bookmark renamed",
         [](ManagedObjectContext& c, test::ListsLibrary&) {
             // == respects case, so this renames the bookmark on c1 and leaves the "calm" on c2.
             // Gamma then matches through one page.
             c.executeFetchRequest(FetchRequest("Bookmark", Predicate::parse("name == 'Calm'")))->front()->setValueForKey(
                 "name", "Fight");
         },
         "ANY pages.bookmark.name == \"Fight\"", "Alpha Gamma"},
        {"a comic deleted",
         [](ManagedObjectContext& c, test::ListsLibrary&) {
             // Alpha's stored credits would still match != "x", so the deleted comic has to be
             // left out of the answer. Beta remains through its anonymous credit.
             c.deleteObject(c.executeFetchRequest(FetchRequest("ComicBook", Predicate::parse("title == 'Alpha'")))->front());
         },
         "ANY credits.person != \"x\"", "Beta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = library_.newContext();
        c.change(*context, library_);
        const PredicatePtr rule = Predicate::parse(QString::fromUtf8(c.rule));
        const PredicatePtr filtering = SmartGroupPredicate::predicateForFiltering(rule, *context);
        // Skipping empty parts lets an empty string stand for no titles; a plain split would give
        // one empty title.
        const QStringList expected = QString::fromUtf8(c.titles).split(' ', Qt::SkipEmptyParts);
        EXPECT_EQ(selectedIn(*context, filtering), expected);
        EXPECT_EQ(selectedIn(*context, rule), expected);
    }
}

// The same kept answers are handed in at each step, so an answer from an earlier step must not
// outlive a change to the data. The steps build on one another in one context and cannot be
// reordered.
TEST_F(StoredAnswers, KeptAnswersFollowSavesAndChanges) {
    auto context = library_.newContext();
    // The qualified name is needed: unqualified, StoredAnswers would be the test class above.
    SmartGroupPredicate::StoredAnswers kept;
    const PredicatePtr rule = Predicate::parse("ANY pages.bookmark.name LIKE[c] \"fight\"");
    // Fetches anew on each call, so a step works with the context as the earlier steps left it.
    // There must be a match, because front() is taken without a check.
    auto comic = [&](const char* title) {
        return context->executeFetchRequest(FetchRequest("ComicBook", Predicate::parse("title == %@", {title})))->front();
    };
    auto bookmark = [&](const char* name) {
        return context->executeFetchRequest(FetchRequest("Bookmark", Predicate::parse("name == %@", {name})))->front();
    };
    const struct {
        const char* name;
        std::function<void()> change;
        const char* titles;
    } steps[] = {
        {"first", [] {}, "Alpha"},
        {"again", [] {}, "Alpha"},
        {"a bookmark renamed, not saved", [&] { bookmark("Calm")->setValueForKey("name", "Fight"); }, "Alpha Gamma"},
        {"saved", [&] { ASSERT_TRUE(context->save()); }, "Alpha Gamma"},
        {"a bookmarked page added and saved",
         [&] {
             ManagedObject* page = context->insertNewObject("ComicPage");
             comic("Delta")->addObject("pages", page);
             ManagedObject* mark = context->insertNewObject("Bookmark");
             // Written in capitals to show that the kept answer still follows the [c] in the rule
             // when new rows are added.
             mark->setValueForKey("name", "FIGHT");
             page->setValueForKey("bookmark", mark->selfValue());
             ASSERT_TRUE(context->save());
         },
         "Alpha Delta Gamma"},
        {"a comic deleted and saved",
         [&] {
             context->deleteObject(comic("Alpha"));
             ASSERT_TRUE(context->save());
         },
         "Delta Gamma"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Asked again after every step, as a filtering predicate made earlier is not expected to
        // follow later changes.
        const PredicatePtr filtering = SmartGroupPredicate::predicateForFiltering(rule, *context, &kept);
        EXPECT_EQ(selectedIn(*context, filtering), QString::fromUtf8(step.titles).split(' '));
    }
}

}  // namespace
}  // namespace vlm
