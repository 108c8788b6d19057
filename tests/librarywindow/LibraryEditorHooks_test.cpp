// labels: librarywindow editors
// The info editors' hooks from the library window: Previous and Next over
// the comics the window shows, the re-sort on closing, both emptied when
// the window's commands go.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "CommandsLibrary.h"
#include "EditorLibrary.h"
#include "librarywindow/logic/ComicBookNeighbours.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/LibraryComicRules.h"
#include "librarywindow/window/ComicInfoWindowController.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/window/LibraryEditorHooks.h"
#include "librarywindow/window/LibraryWindowCommands.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "librarywindow/window/MultiComicInfoWindowController.h"
#include "librarywindow/window/VLMAppWindow.h"
#include "platform/ArrayController.h"
#include "platform/ManagedObject.h"
#include "platform/SortDescriptor.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"

namespace vlm {
namespace {

using test::EditorLibrary;

// Both editors are built by the test itself, so the hooks they hold are known from the start. The
// inner block bounds the life of the installed order: inside it the steps and closings must reach
// the three lambdas, and after it the same editors, still alive, must work without them.
TEST(LibraryEditorHooks, TheEditorsStepAndSortThroughTheInstalledOrderWhileItLives) {
    EditorLibrary library;
    QList<ManagedObject*> arranged{library.folderComic("a"), library.folderComic("b"), library.folderComic("c")};
    ManagedObject* hidden = library.folderComic("hidden");
    // The persons hook is not one that LibraryEditorHooks sets. It is there to show that
    // installing and emptying the order changes single hooks in place and does not replace an
    // editor's whole set.
    const auto persons = [] { return QStringList{"Annie Ames"}; };
    ComicInfoWindowController single({{}, {}, {}, persons});
    MultiComicInfoWindowController multi({{}, persons, {}});
    int sorts = 0;
    {
        // The lambdas hold arranged and sorts by reference, so both must outlive this object.
        // Since the list is searched at each step, a change of order takes effect without
        // installing the hooks again.
        const LibraryEditorHooks hooks({[&](ManagedObject* c) { return previousComicBookFor(c, arranged); },
                                        [&](ManagedObject* c) { return nextComicBookFor(c, arranged); },
                                        [&] { ++sorts; }},
                                       single, multi);
        single.setComicBook(arranged[0]);
        single.doSelectPreviousComicBook();
        EXPECT_EQ(single.comicBook(), arranged[0]) << "nothing before the first";
        single.doSelectNextComicBook();
        single.doSelectNextComicBook();
        EXPECT_EQ(single.comicBook(), arranged[2]);
        single.doSelectNextComicBook();
        EXPECT_EQ(single.comicBook(), arranged[2]) << "nothing after the last";
        // The window's order changes while the editor is open.
        std::reverse(arranged.begin(), arranged.end());
        // The list is now c, b, a and the editor still shows c, which has moved from index 2 to
        // index 0, so its next is b at index 1. A position remembered from before the reversal
        // would have found nothing after it.
        single.doSelectNextComicBook();
        EXPECT_EQ(single.comicBook(), arranged[1]);
        single.setComicBook(hidden);
        single.doSelectNextComicBook();
        EXPECT_EQ(single.comicBook(), hidden) << "a comic the window does not show has no neighbours";
        // The count goes to 1 when the single editor closes and to 2 when the other one is
        // cancelled, so the re-sort does not depend on an edit having been confirmed.
        single.editing().close();
        EXPECT_EQ(sorts, 1);
        multi.setComicsBeingEdited(arranged);
        multi.cancel();
        EXPECT_EQ(sorts, 2);
        EXPECT_TRUE(single.hooks().persons && multi.hooks().persons) << "the other hooks stay";
    }
    EXPECT_FALSE(single.hooks().nextComicBookFor || single.hooks().previousComicBookFor || single.hooks().sortComics);
    EXPECT_FALSE(multi.hooks().sortComics);
    EXPECT_TRUE(single.hooks().persons && multi.hooks().persons);
    // After the reversal arranged[0] is c, which has b behind it. A hook left behind would
    // therefore move the editor, and staying on c shows that the step does nothing when the hook
    // is empty.
    single.setComicBook(arranged[0]);
    single.doSelectNextComicBook();
    EXPECT_EQ(single.comicBook(), arranged[0]) << "no order once the window has gone";
    // Closing must also cope with an empty sort hook: the count stays at the 2 reached while the
    // order was installed.
    single.editing().close();
    EXPECT_EQ(sorts, 2);
}

// The library window installs its order on the application's editors.
TEST(LibraryEditorHooks, TheLibraryWindowsEditorStepsThroughItsArrangedComics) {
    test::CommandsLibrary lib;
    // The comics are added out of title order, so the order seen below comes from the sort
    // descriptors and not from the order of insertion.
    lib.addComic("comics/Charlie.cbz", 1, "Charlie");
    lib.addComic("comics/Alpha.cbz", 1, "Alpha");
    lib.addComic("comics/Bravo.cbz", 1, "Bravo");
    QTemporaryDir dir;
    UserDefaults layout(dir.filePath("layout.conf"));
    auto window = std::make_unique<LibraryWindowController>(*lib.delegate, lib.context(), layout,
                                                            UserDefaultsController::shared());
    ArrayController& comics = window->chain().oComicsController();
    // Reads the array controller anew on every call, so the same lambda gives the new order after
    // the descriptors change.
    const auto arranged = [&] {
        QList<ManagedObject*> out;
        for (const QVariant& v : comics.arrangedObjects()) out << objectFromValue<ManagedObject>(v);
        return out;
    };
    comics.setSortDescriptors({SortDescriptor("title", true)});
    ASSERT_EQ(arranged().size(), 3);

    ComicInfoWindowController& editor = ComicInfoWindowController::sharedInstance();
    editor.setComicBook(arranged()[0]);
    editor.doSelectNextComicBook();
    EXPECT_EQ(editor.comicBook()->valueForKey("title").toString(), "Bravo");
    // Descending, the rows are Charlie, Bravo, Alpha. From Bravo the next is now Alpha, where the
    // ascending order would have given Charlie.
    comics.setSortDescriptors({SortDescriptor("title", false)});
    editor.doSelectNextComicBook();
    EXPECT_EQ(editor.comicBook()->valueForKey("title").toString(), "Alpha") << "in the order shown now";
    editor.doSelectNextComicBook();
    EXPECT_EQ(editor.comicBook()->valueForKey("title").toString(), "Alpha") << "the last row";
    // The shared editor outlives this test, while the comics go with the library at its end, so it
    // has to let go of its comic first.
    editor.setComicBook(nullptr);
    editor.refreshWidgets();  // the shared panel shows nothing of this library any more

    window.reset();
    EXPECT_FALSE(editor.hooks().nextComicBookFor) << "emptied with the window";
}

// From the window's info command to Undo: the panel opens on the selected
// comic, steps to the next row, and the comic edited is one step of the
// library's undo manager, whose undo writes the file again.
TEST(LibraryEditorHooks, AnEditFromTheInfoCommandIsUndoneWithItsFile) {
    test::CommandsLibrary lib;
    ManagedObject* alpha = lib.addComic("comics/Alpha.cbz", 1, "Alpha");
    ManagedObject* bravo = lib.addComic("comics/Bravo.cbz", 1, "Bravo");
    QTemporaryDir dir;
    UserDefaults layout(dir.filePath("layout.conf"));
    auto window = std::make_unique<LibraryWindowController>(*lib.delegate, lib.context(), layout,
                                                            UserDefaultsController::shared());
    // Sorting by title fixes the rows the rest relies on: Alpha at row 0, which is selected below,
    // and Bravo as its next.
    window->chain().oComicsController().setSortDescriptors({SortDescriptor("title", true)});
    window->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    QTableView* table = window->oDatabaseTableView();
    table->selectionModel()->select(table->model()->index(0, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The undo manager is attached once the comics are in and the window is shown, so its stack
    // starts empty and what it can undo later comes from the editor.
    auto undo = std::make_shared<UndoManager>();
    lib.context().setUndoManager(undo);

    ComicInfoWindowController& editor = ComicInfoWindowController::sharedInstance();
    QList<ManagedObject*> shown;
    // The info command runs a modal panel and returns only when that closes. The timer is set
    // beforehand so that its steps run inside the panel's event loop; set afterwards, it would
    // never be reached.
    QTimer::singleShot(0, editor.window(), [&] {
        shown << editor.comicBook();
        test::typeInto(editor.window()->findChild<QLineEdit*>("title"), "Edited");
        // Next is pressed before OK, so the title typed for Alpha has to survive the step to
        // Bravo. OK is then pressed with Bravo on show, which has no change of its own.
        editor.window()->findChild<QPushButton*>("next")->click();
        shown << editor.comicBook();
        editor.window()->findChild<QPushButton*>("ok")->click();
    });
    window->windowCommands().perform(LibraryComicCommand::ShowComicInfoPanel);
    EXPECT_EQ(shown, (QList<ManagedObject*>{alpha, bravo}));
    EXPECT_EQ(alpha->valueForKey("title").toString(), "Edited");
    EXPECT_EQ(EditorLibrary::fileTitle(alpha), "Edited");

    ASSERT_TRUE(undo->canUndo());
    // One undo must bring back both the object's title and the title in the file. That nothing is
    // left to undo afterwards shows the whole visit to the panel was a single step.
    undo->undo();
    EXPECT_EQ(alpha->valueForKey("title").toString(), "Alpha");
    EXPECT_EQ(EditorLibrary::fileTitle(alpha), "Alpha");
    EXPECT_FALSE(undo->canUndo()) << "Bravo was only looked at";
    lib.context().setUndoManager(nullptr);
    window.reset();
}

}  // namespace
}  // namespace vlm
