// labels: librarywindow tools
#include <gtest/gtest.h>

#include "DefaultLibrary.h"
#include "library/Group.h"
#include "library/ManualGroup.h"
#include "platform/ManagedObjectContext.h"
#include "platform/SortDescriptor.h"
#include "support/TestSupport.h"
#include "tools/ToolRows.h"

namespace vlm {
namespace {

// The default library: comics Alpha, Bravo and Charlie, and the library
// list sorted by title, descending.
bool writeLibrary() {
    const auto coordinator = test::newDefaultLibrary();
    // Without a coordinator the setup reports false, and the test's ASSERT_TRUE stops before a
    // command runs.
    if (!coordinator) return false;
    ManagedObjectContext context(coordinator);
    // Inserted in neither ascending nor descending order, so the expected Charlie, Bravo, Alpha
    // can only come from the stored sort.
    for (const char* title : {"Bravo", "Alpha", "Charlie"})
        context.insertNewObject("ComicBook")->setValueForKey("title", title);
    auto* library = context.insertNewObject<ManualGroup>("ManualGroup");
    library->setName("Library");
    library->setPriority(Group::kLibraryPriority);
    library->setIsDefault(true);
    library->setIsEditable(false);
    library->setSortDescriptors(QVector<SortDescriptor>{SortDescriptor("title", false)});
    return context.save();
}

TEST(ReadingOrderCommands, ReadingOrderPrintsTheLibraryListInItsStoredSort) {
    test::TempHome home;
    ASSERT_TRUE(writeLibrary());
    // The count covers the whole list, so --limit 1 still prints 3. Alpha is the last comic, and
    // its "next: " line is printed with no title after it. An unknown title exits with 1, an
    // incomplete or unknown option with 2.
    test::expectToolRows("reading-order", {
        {{}, 0, "count: 3\nCharlie\nBravo\nAlpha\n"},
        {{"--limit", "1"}, 0, "count: 3\nCharlie\n"},
        {{"--around", "Bravo"}, 0, "previous: Charlie\nnext: Alpha\n"},
        {{"--around", "Alpha"}, 0, "previous: Bravo\nnext: \n"},
        {{"--around", "Delta"}, 1, ""},
        {{"--limit"}, 2, ""},
        {{"--order", "title"}, 2, ""},
    });
}

}  // namespace
}  // namespace vlm
