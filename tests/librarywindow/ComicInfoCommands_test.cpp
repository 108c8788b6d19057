// labels: editors reader
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>

#include "EditorLibrary.h"
#include "librarywindow/window/ComicInfoCommands.h"
#include "librarywindow/window/ComicInfoWindowController.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/LibraryComicServices.h"
#include "reader/window/ComicViewCommands.h"
#include "reader/window/ComicWindowController.h"

namespace vlm {
namespace {

// This follows the command from a real reading window to the editor: the document controller opens
// the file, the wrapped window maker builds the window, and the command hands over the document's
// comic.
TEST(ComicInfoCommands, EveryReadingWindowOpensTheInfoEditorForItsComic) {
    test::EditorLibrary library;
    ManagedObject* comic = library.zipComic("read.cbz");
    ASSERT_TRUE(comic);
    ComicInfoWindowController editor;
    ManagedObject* shown = nullptr;
    ComicDocumentController documents;
    documents.setLibraryServices(std::make_shared<LibraryComicServices>([&] { return &library.context(); }));
    // The maker has to be in place before makeWindowControllers runs, since the window's commands
    // get their link to the editor from it.
    documents.setWindowMaker(windowMakerWithComicInfo(ComicWindowController::windowMaker(),
                                                      [&]() -> ComicInfoWindowController& { return editor; }));

    ComicDocument* document =
        documents.openDocumentWithContentsOfPath(test::EditorLibrary::pathOf(comic), false);
    ASSERT_TRUE(document);
    document->makeWindowControllers();
    auto* window = dynamic_cast<ComicWindowController*>(document->windowController());
    ASSERT_TRUE(window);
    ComicViewCommands* commands = ComicViewCommands::of(*window);
    EXPECT_TRUE(commands->isAvailable(ComicViewCommand::ShowComicInfoPanel));

    // The callback is queued before the command because shown is checked as soon as perform
    // returns, so it has to run in an event loop inside perform. It reads the comic before okay
    // ends the editing.
    QTimer::singleShot(0, editor.window(), [&] {
        shown = editor.comicBook();
        editor.okay();
    });
    EXPECT_TRUE(commands->perform(ComicViewCommand::ShowComicInfoPanel));
    EXPECT_EQ(shown, document->comicBook());
    EXPECT_EQ(shown, comic);

    // Documents are closed and waited for, and leftover events handled, before the services go,
    // while the library and editor they refer to still exist.
    documents.closeAllDocuments();
    ComicDocument::waitForClosedDocuments();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    documents.setLibraryServices(nullptr);
}

}  // namespace
}  // namespace vlm
