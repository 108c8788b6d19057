// labels: reader
#include <gtest/gtest.h>

#include "ReaderTestLibrary.h"
#include "archives/ZEPHArchiveManager.h"
#include "library/ComicAppDelegate.h"
#include "library/LibraryModel.h"
#include "platform/ManagedObjectContext.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/logic/LibraryComicServices.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

namespace {

using namespace vlm;

// The document over the library's own records and operations.
TEST(LibraryComicServices, AnEditInTheLibraryRecordReachesTheFile) {
    vlm::test::TempHome home;
    LibraryModel::registerModel();
    ComicAppDelegate::initialize();
    ComicAppDelegate::Hooks hooks;
    hooks.terminate = [] {};
    ComicAppDelegate delegate(hooks);
    ASSERT_NE(delegate.managedObjectContext(), nullptr);
    ComicDocumentController controller;
    // The callback keeps a reference to delegate and is asked for the context when needed, so
    // delegate must outlive the services. It is declared before the controller for that reason.
    controller.setLibraryServices(
        std::make_shared<LibraryComicServices>([&delegate] { return delegate.managedObjectContext(); }));

    const QString path = home.file("Real.cbz");
    ASSERT_TRUE(vlm::test::writeZipComic(path, 3));
    Error error;
    ComicDocument* document = controller.openDocumentWithContentsOfPath(path, false, &error);
    ASSERT_NE(document, nullptr) << error.describe().toStdString();
    ManagedObject* book = document->comicBook();
    EXPECT_EQ(book->valueForKey("numPages").toInt(), 3);
    EXPECT_EQ(book->valueForKey("status").toInt(), 1);
    book->setValueForKey("title", "Edited In The Library");
    EXPECT_TRUE(document->dirtyMetadataFlag());
    // The archive may be read back only after all three steps. Closing alone does not promise that
    // the record is in the file, so the test waits for closed documents and then lets queued
    // events run.
    document->close();
    ComicDocument::waitForClosedDocuments();
    QCoreApplication::processEvents();

    // Missing metadata becomes an empty string here, so the check below fails with a message
    // instead of reading an empty optional.
    const QString record = ZEPHArchiveManager::defaultManager().archiveFromPath(path)->metadata().value_or("");
    EXPECT_TRUE(record.contains("Edited In The Library")) << record.toStdString();

    document = controller.openDocumentWithContentsOfPath(path, false, &error);
    ASSERT_NE(document, nullptr) << error.describe().toStdString();
    // This compares pointers: the second open must find the record of the first one, not make
    // another for the same path.
    EXPECT_EQ(document->comicBook(), book);
    EXPECT_EQ(document->metadataSync(), ComicDocument::MetadataSync::Unchanged);
    // Each of the two opens counts as one reading, which gives 2.
    EXPECT_EQ(book->valueForKey("readingCount").toInt(), 2);
    controller.closeAllDocuments();
    ComicDocument::waitForClosedDocuments();
    QCoreApplication::processEvents();
    controller.setLibraryServices(nullptr);
}

}  // namespace
