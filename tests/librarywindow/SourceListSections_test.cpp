// labels: lists
// The source list's rows: order and sections, the list selected after a
// deletion (never a heading), and which lists have a context menu.
#include <gtest/gtest.h>

#include "ListsLibrary.h"
#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/SourceListSections.h"
#include "platform/FetchRequest.h"

namespace vlm {
namespace {

// The rows as text: headings in capitals, lists indented.
std::string text(const QVector<SourceListRow>& rows) {
    // Titles go in as they are, so the capitals of a heading come from the row itself. A heading
    // followed by a list reads "LIBRARY|  Comics".
    QStringList out;
    for (const SourceListRow& row : rows) out << (row.isHeading() ? row.title : "  " + row.title);
    return out.join('|').toStdString();
}

// Every test starts from the library list and two built-in smart lists, adds its own lists, then
// calls rows() to see the result.
class SourceListSectionsTest : public ::testing::Test {
protected:
    // Recently Read goes in before Recently Added with the same priority, so the expected order,
    // Added first, has to come from the arranging and not from the order of creation.
    void SetUp() override {
        auto* library = library_.readingList("Library");
        library->setPriority(1000);
        library->setIsDefault(true);
        library->setIsEditable(false);
        library_.smartList("Recently Read", nullptr, 2000);
        library_.smartList("Recently Added", nullptr, 2000);
        all_ = {library};
    }
    // The request names no sort order, so arranged() must not count on one. A failed fetch gives
    // no groups here, and the test then fails on its missing rows.
    QVector<Group*> groups() {
        QVector<Group*> out;
        for (ManagedObject* o : library_.context().executeFetchRequest(FetchRequest("Group")).value_or(std::vector<ManagedObject*>()))
            out << dynamic_cast<Group*>(o);
        return out;
    }
    // Built afresh from the library on each call and returned by value: rows taken earlier do not
    // show lists added later.
    QVector<SourceListRow> rows() { return SourceListSections::rows(SourceListSections::arranged(groups())); }

    test::ListsLibrary library_;
    QVector<Group*> all_;
};

TEST_F(SourceListSectionsTest, ThreeSectionsInDisplayOrder) {
    // List 10 is created before List 2 but expected after it, so numbers inside names compare as
    // numbers. Smart lists come before the plain ones whatever their names.
    library_.readingList("List 10");
    library_.readingList("List 2");
    library_.smartList("Zed smart", nullptr);
    library_.smartList("Alpha smart", nullptr);
    // A list with this priority belongs to no section: it is in the library but missing from the
    // expected text.
    library_.readingList("Hidden")->setPriority(5000);
    EXPECT_EQ(text(rows()),
              "LIBRARY|  Comics|SMART LISTS|  Recently Added|  Recently Read|READING LISTS|  Alpha smart|  Zed smart|"
              "  List 2|  List 10");
    const auto r = rows();
    EXPECT_EQ(r[1].identifier, "comics");
    EXPECT_EQ(r[1].iconName, "group_library");
    EXPECT_EQ(r[6].iconName, "group_smart_list");
    EXPECT_EQ(r[8].iconName, "group_normal_list");
    // A heading has an identifier but a null group, so code that walks the rows must check before
    // using the group.
    EXPECT_EQ(r[5].identifier, "readingLists");
    EXPECT_EQ(r[5].group, nullptr);
}

TEST_F(SourceListSectionsTest, AfterADeletionTheNearestListIsSelected) {
    // Rows: 0 LIBRARY, 1 Comics, 2 SMART LISTS, 3 Recently Added, 4 Recently Read,
    //       5 READING LISTS, 6 A, 7 B, 8 C
    library_.readingList("A");
    library_.readingList("B");
    library_.readingList("C");
    // Nothing is really deleted: the choice is made from the rows as they stood before the
    // deletion and the index of the row that goes.
    const auto before = rows();
    // The cases use fixed row numbers, so the count is checked before they are relied on.
    ASSERT_EQ(before.size(), 9);
    struct {
        int deleted;
        const char* selected;
    } cases[] = {
        {6, "B"},              // the next list moves into its place
        {7, "C"},
        {8, "B"},              // the last row: the one before
        {3, "Recently Read"},
    };
    for (const auto& c : cases) {
        // Deleting row 6 picks row 7, B. Deleting row 8 finds nothing after it and falls back to
        // row 7, again B.
        Group* chosen = SourceListSections::groupToSelectAfterDeleting(before, c.deleted);
        ASSERT_TRUE(chosen) << c.deleted;
        EXPECT_EQ(chosen->name().toStdString(), c.selected) << c.deleted;
    }
}

TEST_F(SourceListSectionsTest, DeletingTheOnlyReadingListSelectsAListNotTheHeading) {
    library_.readingList("Only");
    const auto before = rows();
    ASSERT_EQ(text(before), "LIBRARY|  Comics|SMART LISTS|  Recently Added|  Recently Read|READING LISTS|  Only");
    // Row 6 is the last one and row 5 before it is a heading, so the search goes on up to row 4,
    // Recently Read.
    Group* chosen = SourceListSections::groupToSelectAfterDeleting(before, 6);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->name(), "Recently Read");
    // With the library heading and its one list there is no other list left to select, and the
    // answer is null, which callers must expect.
    EXPECT_EQ(SourceListSections::groupToSelectAfterDeleting({before[0], before[1]}, 1), nullptr);
}

TEST_F(SourceListSectionsTest, ContextMenusOfUserListsOnly) {
    using Item = SourceListMenuItem;
    ManualGroup* reading = library_.readingList("Mine");
    SmartGroup* smart = library_.smartList("Smart", nullptr);
    // Rows 1 and 3 are the library list and the first built-in list whatever the test adds,
    // because user lists come in the last section.
    const auto r = rows();
    EXPECT_TRUE(SourceListSections::contextMenu(*r[1].group).isEmpty()) << "Comics";
    EXPECT_TRUE(SourceListSections::contextMenu(*r[3].group).isEmpty()) << "Recently Added";
    // Both kinds of user list can be deleted, but only the smart list has something to edit. The
    // separator comes along with that entry, so the plain list's menu does not start with one.
    EXPECT_EQ(SourceListSections::contextMenu(*smart), (QVector<Item>{Item::EditSmartList, Item::Separator, Item::Delete}));
    EXPECT_EQ(SourceListSections::contextMenu(*reading), QVector<Item>{Item::Delete});
}

}  // namespace
}  // namespace vlm
