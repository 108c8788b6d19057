// labels: librarywindow tools
#include <gtest/gtest.h>

#include "DefaultLibrary.h"
#include "library/Group.h"
#include "library/ManualGroup.h"
#include "platform/ManagedObjectContext.h"
#include "platform/SortDescriptor.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

// The default library: comics Alpha, Bravo and Charlie, and the library
// list sorted by title, descending.
bool writeLibrary() {
    const auto coordinator = test::newDefaultLibrary();
    if (!coordinator) return false;
    ManagedObjectContext context(coordinator);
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
    struct Row {
        QStringList args;
        int exitCode;
        QString output;
    } rows[] = {
        {{}, 0, "count: 3\nCharlie\nBravo\nAlpha\n"},
        {{"--limit", "1"}, 0, "count: 3\nCharlie\n"},
        {{"--around", "Bravo"}, 0, "previous: Charlie\nnext: Alpha\n"},
        {{"--around", "Alpha"}, 0, "previous: Bravo\nnext: \n"},
        {{"--around", "Delta"}, 1, ""},
        {{"--limit"}, 2, ""},
        {{"--order", "title"}, 2, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        const auto r = test::runTool(QStringList{"reading-order"} + row.args);
        EXPECT_EQ(r.exitCode, row.exitCode) << r.err.toStdString();
        if (row.exitCode == 0) {
            EXPECT_EQ(QString::fromUtf8(r.out).toStdString(), row.output.toStdString());
        }
    }
}

}  // namespace
}  // namespace vlm
