// labels: editors
#include <gtest/gtest.h>

#include <functional>

#include "EditorLibrary.h"
#include "librarywindow/logic/ComicInfoChangeTracker.h"
#include "platform/ManagedObject.h"

namespace vlm {
namespace {

// A comic with one credit (Ann, Writer) and one tag (noir), observed.
struct Tracked {
    // The library comes first because the comic, credit and tag below are made from its context as
    // members initialise in declaration order. It is also destroyed last, after the tracker that
    // watches its objects.
    test::EditorLibrary library;
    ManagedObject* comic = library.context().insertNewObject("ComicBook");
    ManagedObject* credit = library.context().insertNewObject("Credit");
    ManagedObject* tag = library.context().insertNewObject("Tag");
    ComicInfoChangeTracker tracker;

    // The comic is observed only after its credit and tag are attached, so building the fixture
    // does not count as a change. The clean check before each edit in the table below depends on
    // this order.
    Tracked() {
        credit->setValueForKey("person", "Ann");
        credit->setValueForKey("role", library.reference("Role", "Writer")->selfValue());
        comic->addObject("credits", credit);
        tag->setValueForKey("name", "noir");
        comic->addObject("tags", tag);
        tracker.observe(comic);
    }
};

TEST(ComicInfoChangeTracker, EveryRecordedFieldMarksTheComicChanged) {
    const struct {
        const char* name;
        std::function<void(Tracked&)> edit;
        bool dirty;
    } cases[] = {
        {"title", [](Tracked& t) { t.comic->setValueForKey("title", "New"); }, true},
        {"rating", [](Tracked& t) { t.comic->setValueForKey("rating", 4); }, true},
        {"series", [](Tracked& t) { t.comic->setValueForKey("series", t.library.reference("Series", "S")->selfValue()); }, true},
        {"date", [](Tracked& t) { t.comic->setValueForKey("datePublished", test::utc(2001, 3, 2)); }, true},
        {"a credit added", [](Tracked& t) { t.comic->addObject("credits", t.library.context().insertNewObject("Credit")); }, true},
        {"a tag removed", [](Tracked& t) { t.comic->removeObject("tags", t.tag); }, true},
        {"primary writer", [](Tracked& t) { t.comic->setValueForKey("primaryWriter", t.credit->selfValue()); }, true},
        // Edits in place of the records the comic's record carries.
        {"a credit's person", [](Tracked& t) { t.credit->setValueForKey("person", "Bea"); }, true},
        {"a credit's role", [](Tracked& t) { t.credit->setValueForKey("role", t.library.reference("Role", "Artist")->selfValue()); }, true},
        {"a tag's name", [](Tracked& t) { t.tag->setValueForKey("name", "pulp"); }, true},
        // What the record does not carry.
        {"reading state", [](Tracked& t) { t.comic->setValueForKey("readingCount", 3); }, false},
        {"the stamp", [](Tracked& t) { t.comic->setValueForKey("lastModifiedMetadata", test::utc(2010, 1, 1)); }, false},
        {"the same title again", [](Tracked&) {}, false},
    };
    // Each case gets its own fixture, so a comic already marked changed by one row cannot make the
    // next row pass. Checking for a clean tracker first ties the final result to the row's edit
    // alone.
    for (const auto& c : cases) {
        Tracked t;
        EXPECT_FALSE(t.tracker.isDirty()) << c.name;
        c.edit(t);
        EXPECT_EQ(t.tracker.isDirty(), c.dirty) << c.name;
    }
}

// The tracker follows one comic at a time, and both stop and a new observe drop what was followed
// before, along with the changed mark.
TEST(ComicInfoChangeTracker, StoppingOrObservingAgainForgetsTheComic) {
    Tracked t;
    t.tracker.stop();
    t.comic->setValueForKey("title", "After");
    EXPECT_FALSE(t.tracker.isDirty());

    // The title edited while stopped is not counted afterwards. The credit's person is the edit
    // here because it shows that observing again also picks up the records hanging from the comic,
    // not just its own fields.
    t.tracker.observe(t.comic);
    t.credit->setValueForKey("person", "Cy");
    EXPECT_TRUE(t.tracker.isDirty());
    t.tracker.observe(t.comic);  // entering again starts clean
    EXPECT_FALSE(t.tracker.isDirty());
    // Moving to another comic must take the registrations off the first one. The title edit shows
    // that its changes no longer reach the tracker, and hasObservers shows that nothing stays
    // attached to it.
    ManagedObject* other = t.library.context().insertNewObject("ComicBook");
    t.tracker.observe(other);
    t.comic->setValueForKey("title", "Elsewhere");
    EXPECT_FALSE(t.tracker.isDirty());
    EXPECT_FALSE(t.comic->hasObservers());
}

}  // namespace
}  // namespace vlm
