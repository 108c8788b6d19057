// labels: lists
// The status column per list: display order in reading lists, the status
// image elsewhere.
#include <gtest/gtest.h>

#include "ListsLibrary.h"
#include "library/ComicBook.h"
#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/StatusColumnLayout.h"

namespace vlm {
namespace {

// Asks for the column layout of a reading list and then of the library list, a smart list and no
// list at all, which share one plain layout. It then copies the places held by the list's members
// onto the comics themselves.
TEST(StatusColumnLayout, ReadingListsShowTheirOrder) {
    test::ListsLibrary library;
    ManagedObject* a = library.comic("A");
    ManagedObject* b = library.comic("B");
    // B comes first in the list although A was created first, so the places checked at the end, 1
    // for B and 2 for A, can only come from the list.
    ManualGroup* reading = library.readingList("Reading", {b, a});
    ManualGroup* all = library.readingList("Library");
    all->setPriority(1000);
    SmartGroup* smart = library.smartList("Smart", nullptr);

    const StatusColumnLayout ordered = StatusColumnLayout::forGroup(reading);
    EXPECT_TRUE(ordered.showsDisplayOrder);
    EXPECT_EQ(ordered.width, 48);
    EXPECT_EQ(ordered.valueKeyPath, "arrangedObjects.displayOrder");
    // Checked first because the next line dereferences it; the plain layouts leave it empty.
    ASSERT_TRUE(ordered.sortPrototype);
    EXPECT_EQ(ordered.sortPrototype->keyPath(), "displayOrder");
    for (Group* other : std::initializer_list<Group*>{all, smart, nullptr}) {
        const StatusColumnLayout plain = StatusColumnLayout::forGroup(other);
        EXPECT_FALSE(plain.showsDisplayOrder);
        EXPECT_EQ(plain.width, 16);
        EXPECT_EQ(plain.valueKeyPath, "arrangedObjects.statusImage");
        EXPECT_FALSE(plain.sortPrototype);
    }

    StatusColumnLayout::copyDisplayOrdersToComics(*reading);
    EXPECT_EQ(static_cast<ComicBook*>(b)->displayOrder().toInt(), 1);
    EXPECT_EQ(static_cast<ComicBook*>(a)->displayOrder().toInt(), 2);
}

}  // namespace
}  // namespace vlm
