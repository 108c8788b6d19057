// labels: lists
// The built-in lists: made for a new library, added once to a library that
// lacks them, recognised by priority and content rather than by name.
#include <gtest/gtest.h>

#include <QDir>

#include "ListsLibrary.h"
#include "library/ComicAppDelegate.h"
#include "library/LibraryModel.h"
#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/BuiltInGroups.h"
#include "platform/FetchRequest.h"
#include "platform/StandardFolders.h"
#include "platform/UndoManager.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

// The properties by which a list is compared. The name is left out on purpose, since built-in
// lists may be called anything; the defaulted operator compares all six members.
struct ListShape {
    QString entity;
    int priority;
    bool isDefault;
    bool isEditable;
    QString firstSortKey;
    bool firstSortAscending;
    bool operator==(const ListShape&) const = default;
};

// Reads every group of the context into a sorted vector that can be compared with kBuiltIns. A
// failed fetch counts as no groups, so it shows up as a mismatch in the calling test.
std::vector<ListShape> shapes(ManagedObjectContext& context) {
    std::vector<ListShape> out;
    for (ManagedObject* object : context.executeFetchRequest(FetchRequest("Group")).value_or(std::vector<ManagedObject*>())) {
        auto* group = dynamic_cast<Group*>(object);
        const auto sort = group->sortDescriptors().value_or(QVector<SortDescriptor>());
        // A list without sort descriptors is recorded with an empty key and as ascending, which
        // keeps front() from being called on an empty vector.
        out.push_back({group->entity()->name(), group->priority(), group->isDefault(), group->isEditable(),
                       sort.isEmpty() ? QString() : sort.front().keyPath(), sort.isEmpty() || sort.front().ascending()});
    }
    // The fetch asks for no order, so one is made here. Priority alone is not enough: both smart
    // lists have 2000, and the sort key decides, with "dateAdded" before "lastReadingDate".
    std::sort(out.begin(), out.end(), [](const ListShape& a, const ListShape& b) {
        return std::tie(a.priority, a.firstSortKey) < std::tie(b.priority, b.firstSortKey);
    });
    return out;
}

// Has to stay in the order that shapes() sorts by, priority first and then sort key, because the
// vectors are compared element by element.
const std::vector<ListShape> kBuiltIns = {
    {"ManualGroup", 1000, true, false, "title", true},
    {"SmartGroup", 2000, true, false, "dateAdded", false},
    {"SmartGroup", 2000, true, false, "lastReadingDate", false},
};

TEST(BuiltInGroups, ANewLibraryGetsTheThreeListsSaved) {
    test::ListsLibrary library;
    BuiltInGroups::populateGroups(library.context());
    EXPECT_FALSE(library.context().hasChanges()) << "saved";
    // A second context is used so that the lists are read back from what was saved, not from
    // objects still held by the first context.
    auto other = library.newContext();
    EXPECT_EQ(shapes(*other), kBuiltIns);
    EXPECT_EQ(library.listNames(), (QStringList{"Library", "Recently Added", "Recently Read"}));
    // The return value is the number of lists added, so 0 means that all three were recognised.
    EXPECT_EQ(BuiltInGroups::addMissingGroups(*other), 0);
}

// Each case prepares a library, and "added" is how many of the three built-in lists must still be
// missing from it. Together the cases show that priority and predicate count, while names do not.
TEST(BuiltInGroups, OnlyMissingListsAreAddedWhateverTheirNames) {
    struct Case {
        const char* name;
        std::function<void(test::ListsLibrary&)> existing;
        int added;
    } cases[] = {
        {"none", [](test::ListsLibrary&) {}, 3},
        {"library only, named in German",
         [](test::ListsLibrary& l) {
             auto* list = l.readingList("Bibliothek");
             list->setPriority(1000);
             list->setIsDefault(true);
         },
         2},
        {"all three under other names",
         [](test::ListsLibrary& l) {
             // Only the priority is set here, unlike in the case above, and the list must still be
             // taken for the library list.
             l.readingList("Bibliothek")->setPriority(1000);
             l.smartList("Kürzlich hinzugefügt", BuiltInGroups::recentlyAddedPredicate(QDateTime::currentDateTime()), 2000);
             l.smartList("Kürzlich gelesen", BuiltInGroups::recentlyReadPredicate(QDateTime::currentDateTime()), 2000);
         },
         0},
        {"recently read missing",
         [](test::ListsLibrary& l) {
             l.readingList("Library")->setPriority(1000);
             l.smartList("Neu", BuiltInGroups::recentlyAddedPredicate(QDateTime::currentDateTime()), 2000);
         },
         1},
        {"a built-in smart list whose rules cannot be read still counts",
         [](test::ListsLibrary& l) {
             l.readingList("Library")->setPriority(1000);
             l.smartList("Neu", BuiltInGroups::recentlyAddedPredicate(QDateTime::currentDateTime()), 2000);
             // The stored predicate is overwritten with bytes that cannot be decoded. With
             // priority 2000 the list must still pass for the one that is not otherwise found,
             // here Recently Read; adding another would give the user a duplicate.
             l.smartList("?", nullptr, 2000)->setValueForKey("predicateData", QByteArray("garbage"));
         },
         0},
        {"user lists named like the built-ins do not count",
         [](test::ListsLibrary& l) {
             // Neither list is given a built-in priority, so both are user lists despite their
             // names and all three built-ins are added beside them.
             l.readingList("Library");
             l.smartList("Recently Added", BuiltInGroups::recentlyAddedPredicate(QDateTime::currentDateTime()));
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ListsLibrary library;
        c.existing(library);
        // Saving first means that the hasChanges() check further down speaks only about what
        // addMissingGroups leaves behind.
        ASSERT_TRUE(library.context().save());
        const qint64 before = library.context().countForFetchRequest(FetchRequest("Group")).value_or(-1);
        EXPECT_EQ(BuiltInGroups::addMissingGroups(library.context()), c.added);
        EXPECT_FALSE(library.context().hasChanges());
        EXPECT_EQ(library.context().countForFetchRequest(FetchRequest("Group")).value_or(-1), before + c.added);
        // Running it again on its own result must find everything, or each start of the
        // application would add more lists.
        EXPECT_EQ(BuiltInGroups::addMissingGroups(library.context()), 0) << "not again";
    }
}

TEST(BuiltInGroups, AddingThemIsNoUndoStep) {
    test::ListsLibrary library;
    auto undo = std::make_shared<UndoManager>();
    undo->setGroupsByEvent(false);
    // The undo manager is attached before the lists are made, so any undo step registered for them
    // would show up in canUndo().
    library.context().setUndoManager(undo);
    BuiltInGroups::populateGroups(library.context());
    EXPECT_FALSE(undo->canUndo());
}

TEST(BuiltInGroups, EveryOpenedLibraryGetsThem) {
    // A library saved without lists (as an upgrade of an older store leaves
    // it) gets them at the next start, and only then.
    test::TempHome home;
    // Comes before the first delegate is created, so that the delegates made in the loop already
    // find the functions that supply the lists.
    BuiltInGroups::install();
    ComicAppDelegate::initialize();
    // Start 0 opens a new library, start 1 opens the one emptied below and must fill it again, and
    // start 2 must find the three lists without adding any. The delegate is destroyed at the end
    // of each round, so every start reads the store anew.
    for (int start = 0; start < 3; ++start) {
        ComicAppDelegate::Hooks hooks;
        hooks.terminate = [] {};
        ComicAppDelegate delegate(hooks);
        ManagedObjectContext* context = delegate.managedObjectContext();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(shapes(*context), kBuiltIns) << "start " << start;
        if (start == 0) {
            const auto groups = context->executeFetchRequest(FetchRequest("Group")).value();
            for (ManagedObject* group : groups) context->deleteObject(group);
            ASSERT_TRUE(context->save());
        }
    }
    // Both functions are static state of ComicAppDelegate and outlive this test. They are reset so
    // that later tests in the same process do not get lists they never asked for.
    ComicAppDelegate::setDefaultGroupsPopulator({});
    ComicAppDelegate::setDefaultGroupsCompleter({});
}

}  // namespace
}  // namespace vlm
