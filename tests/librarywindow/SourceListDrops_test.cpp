// labels: lists
// Which drops the source list takes, for comics and for files, on every kind
// of row and on empty space.
#include <gtest/gtest.h>

#include "ListsLibrary.h"
#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/SourceListDrops.h"
#include "librarywindow/logic/SourceListSections.h"

namespace vlm {
namespace {

// Builds one library holding a list of every kind, arranges it into rows, and runs a table of drop
// targets through both validators. Rows are looked up by their group, so the expected results do
// not depend on positions. Every target is tried once with comics and twice with files, the second
// time as if an import were running.
TEST(SourceListDrops, Matrix) {
    test::ListsLibrary library;
    ManualGroup* all = library.readingList("Library");
    all->setPriority(1000);
    all->setIsDefault(true);
    SmartGroup* builtIn = library.smartList("Recently Added", nullptr, 2000);
    SmartGroup* smart = library.smartList("Smart", nullptr);
    ManualGroup* reading = library.readingList("Reading");
    ManualGroup* shown = library.readingList("Shown");
    const auto rows = SourceListSections::rows(SourceListSections::arranged({all, builtIn, smart, reading, shown}));
    // The pointers go into rows, which is const and outlives the cases, so they stay valid.
    auto row = [&](Group* g) { return &rows[SourceListSections::rowOfGroup(rows, g)]; };
    const SourceListRow* heading = &rows[0];
    const SourceListRow* readingHeading = nullptr;
    for (const SourceListRow& r : rows)
        if (r.identifier == "readingLists") readingHeading = &r;

    const auto Copy = DropOperation::Copy, None = DropOperation::None;
    // A null row means empty space, and onRow false means the gap beside the row. The list on show
    // refuses comics but still takes files.
    struct {
        const char* name;
        const SourceListRow* row;
        bool onRow;
        DropOperation comics;
        DropOperation files;
    } cases[] = {
        {"empty space", nullptr, true, Copy, Copy},
        {"library heading", heading, true, None, None},
        {"reading lists heading", readingHeading, true, None, None},
        {"library list", row(all), true, None, Copy},
        {"built-in smart list", row(builtIn), true, None, None},
        {"smart list", row(smart), true, None, None},
        {"reading list", row(reading), true, Copy, Copy},
        {"between rows", row(reading), false, None, None},
        {"the list shown", row(shown), true, None, Copy},
    };
    // Without this check a missing heading would be a null row, which the validators read as empty
    // space.
    ASSERT_TRUE(readingHeading && readingHeading->isHeading());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SourceListDrops::validateComicDrop(c.row, c.onRow, shown), c.comics);
        EXPECT_EQ(SourceListDrops::validateFileDrop(c.row, c.onRow, false), c.files);
        // A running import outweighs the target: even rows that answered Copy just above now
        // answer None.
        EXPECT_EQ(SourceListDrops::validateFileDrop(c.row, c.onRow, true), None) << "while an import runs";
    }
}

}  // namespace
}  // namespace vlm
