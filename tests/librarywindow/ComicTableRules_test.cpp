// labels: librarywindow
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TableFixtures.h"
#include "librarywindow/logic/ComicTableRules.h"
#include "platform/ManagedObject.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

// Checks which removal a comic table offers and whether a selected comic can be edited. The
// removal follows from two yes or no answers, given directly to removalRule or fetched through
// callbacks by removalCommand, and maps to an action name. Editability is found by opening the
// first comic's file, and a failure is noted in that comic's status.
TEST(ComicTableRules, RemovalTruthTable) {
    const struct {
        const char* situation;
        bool canClear;
        bool canRemove;
        ComicRemoval removal;
        const char* action;
    } cases[] = {
        {"library list", true, false, ComicRemoval::ClearComics, "doClearComics:"},
        {"reading list with Option", true, true, ComicRemoval::ClearComicsFromManualList, "doClearComicsFromManualList:"},
        {"reading list", false, true, ComicRemoval::RemoveComicsFromManualList, "doRemoveComicsFromManualList:"},
        {"smart list", false, false, ComicRemoval::None, ""},
        {"smart list with Option", true, false, ComicRemoval::ClearComics, "doClearComics:"},
    };
    for (const auto& c : cases) {
        // Two answers give four outcomes. The smart list with Option repeats the library list's
        // pair, so it must yield the same removal.
        EXPECT_EQ(removalRule(c.canClear, c.canRemove), c.removal) << c.situation;
        EXPECT_EQ(removalActionName(c.removal), c.action) << c.situation;
    }
}

TEST(ComicTableRules, EachQuestionIsAskedOnceInOrder) {
    QStringList asked;
    // Each callback logs its letter, then the comma operator yields the answer: false and true
    // lead to removal from the list.
    const ComicRemoval removal = removalCommand([&] { return asked << "c", false; },
                                                [&] { return asked << "r", true; });
    EXPECT_EQ(removal, ComicRemoval::RemoveComicsFromManualList);
    EXPECT_EQ(asked, (QStringList{"c", "r"}));
    // A callback that is not set counts as a no.
    EXPECT_EQ(removalCommand(nullptr, nullptr), ComicRemoval::None);
}

TEST(ComicTableRules, CanEditComicOpensTheFirstSelectedFile) {
    test::ListsLibrary library;
    QTemporaryDir files;
    const QString zip = files.filePath("Good.cbz");
    ASSERT_TRUE(test::writeZipComic(zip));
    const QString junk = files.filePath("Junk.cbz");
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Plain text under a comic's extension, so the name alone must not pass.
        file.write("this is no comic");
    }
    ManagedObject* good = test::comicWithFile(library, "Good", zip);
    ManagedObject* missing = test::comicWithFile(library, "Gone", files.filePath("Gone.cbz"));
    ManagedObject* broken = test::comicWithFile(library, "Junk", junk);
    ManagedObject* nowhere = library.comic("Nowhere");

    EXPECT_TRUE(canEditComic({good, missing}));
    EXPECT_EQ(good->valueForKey("status").toInt(), 0);
    EXPECT_FALSE(canEditComic({}));
    // The good comic in second place does not help; the first one decides.
    for (ManagedObject* comic : {missing, broken, nowhere}) {
        EXPECT_FALSE(canEditComic({comic, good})) << comic->valueForKey("title").toString().toStdString();
        EXPECT_EQ(comic->valueForKey("status").toInt(), 2);
    }
}

}  // namespace
}  // namespace vlm
