// labels: reader
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimeZone>

#include "ReaderTestLibrary.h"
#include "archives/ZEPHArchiveErrors.h"
#include "archives/ZEPHArchiveManager.h"
#include "archives/ZEPHPageDataCache.h"
#include "archives/ZipWriter.h"
#include "library/ScriptedPrompter.h"
#include "library/SettingsKeys.h"
#include "platform/UserDefaults.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/OperationQueue.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/logic/VLMPageLoaderJob.h"
#include "support/TestSupport.h"

using namespace vlm;
using vlm::test::ReaderTestLibrary;

namespace {

// Opens, edits and closes generated comics through a document controller and checks what ends up
// in the library's records, in the comic files and in the results of background page jobs. The
// fixture gives a test its own library store in a temporary directory and a controller that works
// on it. Closing a document can leave jobs and queued results behind, so tests drain them before
// they drop the library or look for late results. Draining waits for the closed documents first
// and runs the event loop second, because a job that is just ending may still queue a result for
// the main thread.
void drainMainLoop() {
    ComicDocument::waitForClosedDocuments();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Runs the main loop until `done` holds or five seconds pass.
template <typename F>
bool runUntil(F done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition that came true in the last round counts even if the time has
    // run out.
    return done();
}

class ComicDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        storePath = dir.filePath("library.sqlstore");
        library = std::make_shared<ReaderTestLibrary>(storePath);
        controller = std::make_unique<ComicDocumentController>();
        controller->setLibraryServices(library);
    }
    // Open documents use the library's records, so they are closed and drained first; then the
    // controller goes, and the library last.
    void TearDown() override {
        controller->closeAllDocuments();
        drainMainLoop();
        controller.reset();
        library.reset();
    }

    // A fresh library over the same store file, as the next run would see it.
    void reopenLibrary() {
        // The controller shares ownership of the library, so both references have to go before a
        // second library opens the same store file. Records fetched before this call belong to the
        // old library and must be looked up again afterwards.
        controller->closeAllDocuments();
        drainMainLoop();
        // Saving comes after the close, so that what closing itself changes in a record, such as
        // its status, reaches the store file too.
        ASSERT_TRUE(library->managedObjectContext()->save());
        controller->setLibraryServices(nullptr);
        library.reset();
        library = std::make_shared<ReaderTestLibrary>(storePath);
        controller->setLibraryServices(library);
    }

    // The comment is the ZIP file's own comment, which holds the comic's metadata record as JSON.
    // Left empty, it gives a file without a record.
    QString zipComic(const QString& name, int pages, const QByteArray& comment = {}) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(vlm::test::writeZipComic(path, pages, comment));
        return path;
    }

    // Opens without showing a window. The controller keeps the document, so the pointer is only
    // borrowed; it is null when opening fails.
    ComicDocument* open(const QString& path, Error* error = nullptr) {
        return controller->openDocumentWithContentsOfPath(path, false, error);
    }

    vlm::test::TempHome home;  // the settings and caches of this test alone
    QTemporaryDir dir;
    QString storePath;
    std::shared_ptr<ReaderTestLibrary> library;
    std::unique_ptr<ComicDocumentController> controller;
};

TEST_F(ComicDocumentTest, DocumentTypeFollowsTheArchiveKind) {
    const QString folder = dir.filePath("Folder Comic");
    ASSERT_TRUE(vlm::test::writeFolderComic(folder, 2));
    const QString pdf = dir.filePath("comic.pdf");
    {
        // The painter and then the writer are destroyed at the end of this block, which completes
        // the PDF before its type is looked up.
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.drawText(100, 100, "page");
    }
    const struct {
        QString path;
        QString type;
    } cases[] = {
        {zipComic("comic.cbr", 2), ComicBookZIPType},  // the name does not count
        {folder, ComicBookFolderType},
        {pdf, ComicBookPDFType},
        {vlm::test::sharedFixture("rar/rar5_stored.rar"), ComicBookRARType},
    };
    // A file that gets no type is compared as the text "none", so a failure shows up as a mismatch
    // and not as a read of an empty optional.
    for (const auto& c : cases) {
        Error error;
        EXPECT_EQ(ComicDocumentController::typeForContentsOfPath(c.path, &error).value_or("none"), c.type) << c.path.toStdString();
    }
    // The two kinds with pages the test library knows open as documents.
    for (const QString& path : {cases[0].path, folder}) {
        Error error;
        ComicDocument* document = open(path, &error);
        ASSERT_NE(document, nullptr) << error.describe().toStdString();
        EXPECT_EQ(document->archivedFiles().size(), 2u);
    }
}

TEST_F(ComicDocumentTest, FailuresCarryTheirDomainAndCode) {
    QFile text(dir.filePath("notes.cbz"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some text, not a comic");
    text.close();
    // A path that is missing or holds no archive fails in the archive domain. A file that is
    // recognised as an archive but offers no pages the library knows, such as the ZIP with zero
    // pages or the RAR fixture, gets as far as the document and fails there with 2000.
    const struct {
        QString path;
        QString domain;
        int code;
    } cases[] = {
        {dir.filePath("missing.cbz"), ZEPHArchiveErrorDomain, 1000},
        {zipComic("empty.cbz", 0), ComicDocumentErrorDomain, 2000},
        {vlm::test::sharedFixture("rar/rar5_stored.rar"), ComicDocumentErrorDomain, 2000},
        {text.fileName(), ZEPHArchiveErrorDomain, 1002},
    };
    for (const auto& c : cases) {
        Error error;
        EXPECT_EQ(open(c.path, &error), nullptr) << c.path.toStdString();
        EXPECT_EQ(error.domain, c.domain) << c.path.toStdString();
        EXPECT_EQ(error.code, c.code) << c.path.toStdString();
    }
    Error error;
    // The type is passed in by hand, so the refusal is due to the unknown type alone; the file is
    // a good comic of one page.
    EXPECT_EQ(controller->makeDocumentWithContentsOfURL(zipComic("ok.cbz", 1), "ComicBookEPUB", &error), nullptr);
    EXPECT_EQ(error.domain, ComicDocumentErrorDomain);
    EXPECT_EQ(error.code, 1000);
    EXPECT_EQ(error.message, "Undefined problem with comic \"ok.cbz\"");
    // Some of these files are readable archives, yet a failed opening may leave neither a record
    // nor a document behind.
    EXPECT_TRUE(library->allComics().empty());
    EXPECT_TRUE(controller->documents().empty());
}

TEST_F(ComicDocumentTest, PagesInSubfoldersCountOnlyWithDeepSearch) {
    const QString folder = dir.filePath("Nested");
    ASSERT_TRUE(vlm::test::writeFolderComic(folder + "/chapter 1", 2));
    // The refused opening has to come first. After a successful one the document would still be
    // open, and a second opening would just return it without searching the folder again.
    for (const bool deep : {false, true}) {
        UserDefaultsController::shared().setValue(settings::searchSubfolders, deep);
        Error error;
        ComicDocument* document = open(folder, &error);
        EXPECT_EQ(document != nullptr, deep);
        if (!deep) {
            EXPECT_EQ(error.code, 2000);
        }
        if (document) {
            EXPECT_EQ(document->archivedFiles().size(), 2u);
        }
    }
    // The settings controller is shared and outlives this test, so the option is put back.
    UserDefaultsController::shared().revertToInitialValue(settings::searchSubfolders);
}

TEST_F(ComicDocumentTest, AFailedSearchIsReportedAndMakesNoRecord) {
    // The record search itself fails here. Its error must come through unchanged: treating a
    // failed search as "not found" would add a second record for a comic that may already have
    // one.
    library->failFind = true;
    Error error;
    EXPECT_EQ(open(zipComic("a.cbz", 2), &error), nullptr);
    EXPECT_EQ(error.domain, "TestStore");  // not 1000: the file is where it was
    EXPECT_TRUE(library->allComics().empty());
}

TEST_F(ComicDocumentTest, AWrappedErrorIsPresentedAsItsUnderlyingError) {
    ScriptedPrompter prompter;
    // Alerts go to the scripted prompter for as long as this object lives, so nothing waits for a
    // user.
    ScopedPrompter scoped(&prompter);
    Error error;
    // This error wraps another one with code 7, so its own text "outer" must not be shown; the
    // second error wraps nothing and is shown with its own text.
    setError(&error, ComicDocumentErrorDomain, 1000, "outer", {},
             std::make_shared<Error>(Error{"inner", 7, "the real reason", {}, {}, {}}));
    controller->presentError(error);
    // The same variable is filled again, so this also needs setError to drop the earlier
    // underlying error; a leftover would show "the real reason" twice.
    setError(&error, ComicDocumentErrorDomain, 2000, "plain");
    controller->presentError(error);
    ASSERT_EQ(prompter.alerts().size(), 2);
    EXPECT_EQ(prompter.alerts()[0].message, "the real reason");
    EXPECT_EQ(prompter.alerts()[1].message, "plain");
}

TEST_F(ComicDocumentTest, OpeningTwiceKeepsOneRecordAndCountsTwoReadings) {
    const QString path = zipComic("twice.cbz", 3);
    ComicDocument* first = open(path);
    ASSERT_NE(first, nullptr);
    ManagedObject* book = first->comicBook();
    // The status is 1 while the comic is open and returns to 0 when its document closes.
    EXPECT_EQ(book->valueForKey("status").toInt(), 1);
    EXPECT_EQ(book->valueForKey("readingCount").toInt(), 1);
    EXPECT_GT(book->valueForKey("archiveSize").toLongLong(), 0);
    EXPECT_GT(book->valueForKey("archiveUncompressedSize").toLongLong(), 0);
    // A new record takes the viewing options of the settings; a known one keeps its own.
    EXPECT_EQ(book->valueForKeyPath("docInfo.pageMode").toInt(), 2);
    EXPECT_FLOAT_EQ(book->valueForKeyPath("docInfo.scaleFactor").toFloat(), 1.5f);
    // Changed away from the 2 that the settings gave, so the next real opening shows whether the
    // record or the settings win.
    book->setValueForKeyPath("docInfo.pageMode", 0);
    // A second open of an open comic raises the same document.
    EXPECT_EQ(open(path), first);
    // This spelling is a different string for the same file, so open documents cannot be matched
    // by the raw text of the path.
    EXPECT_EQ(open(dir.filePath("./twice.cbz")), first);
    // A relative name opens as the absolute path the library can keep.
    const QString relative = zipComic("relative.cbz", 1);
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_EQ(open("twice.cbz"), first);
    ComicDocument* other = open("relative.cbz");
    // The working directory belongs to the whole process, so it is put back before the assertion
    // below can leave the test.
    QDir::setCurrent(cwd);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->fileURL(), relative);
    EXPECT_EQ(other->comicBook()->valueForKey("path").toString(), relative);
    other->close();
    EXPECT_EQ(controller->documents().size(), 1u);
    // Four openings of this path have led to one document. Raising a document that is already open
    // is not a new reading, so the count is still 1.
    EXPECT_EQ(book->valueForKey("readingCount").toInt(), 1);

    first->close();
    EXPECT_EQ(book->valueForKey("status").toInt(), 0);
    EXPECT_TRUE(controller->documents().empty());
    drainMainLoop();

    ComicDocument* second = open(path);
    ASSERT_NE(second, nullptr);
    // The library was never dropped in between, so the same record object is found again and its
    // count goes from 1 to 2.
    EXPECT_EQ(second->comicBook(), book);
    EXPECT_EQ(book->valueForKey("readingCount").toInt(), 2);
    EXPECT_EQ(book->valueForKeyPath("docInfo.pageMode").toInt(), 0);
    EXPECT_EQ(library->allComics().size(), 2u);  // this comic and relative.cbz
    EXPECT_NE(second->myTag(), 0);
}

TEST_F(ComicDocumentTest, AHandedOverRecordIsUsedOnlyWhileItFits) {
    const QString path = zipComic("handed.cbz", 2);
    ComicDocument* document = open(path);
    ASSERT_NE(document, nullptr);
    ManagedObject* book = document->comicBook();
    // A twin record elsewhere in the library, handed over under the path.
    ManagedObject* twin = library->createComicBookFromArchive(*document->archive(), document->archivedFiles());
    // The twin has the same pages as the file but another path. A search by path would find book,
    // so getting the twin back proves that the handed-over record was used.
    twin->setValueForKey("path", dir.filePath("elsewhere.cbz"));
    document->close();
    drainMainLoop();

    controller->addComicForPath(twin, path);
    document = open(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->comicBook(), twin);
    // A record is handed over for one opening. If it stayed registered, a later opening of this
    // path would pick it up again.
    EXPECT_EQ(controller->comicForPath(path), nullptr);  // the document took it
    document->close();
    drainMainLoop();

    // The file's pages change: the handed-over record no longer fits.
    QFile::remove(path);
    // The file grows from two pages to three under the same path. Both book and twin were made for
    // two pages, so neither fits, and the opening adds a third record.
    zipComic("handed.cbz", 3);
    controller->addComicForPath(book, path);
    document = open(path);
    ASSERT_NE(document, nullptr);
    EXPECT_NE(document->comicBook(), book);
    EXPECT_NE(document->comicBook(), twin);
    EXPECT_EQ(library->allComics().size(), 3u);
}

TEST_F(ComicDocumentTest, AnEditReachesTheFileOnCloseAndSurvivesAReopen) {
    const QString path = zipComic("edit.cbz", 2, R"({"lastModified":100,"title":"Old","x-other":"kept"})");
    ComicDocument* document = open(path);
    ASSERT_NE(document, nullptr);
    // The library meets this comic for the first time, so the file's record is taken in even with
    // a stamp as old as 100.
    EXPECT_EQ(document->metadataSync(), ComicDocument::MetadataSync::Imported);
    ManagedObject* book = document->comicBook();
    EXPECT_EQ(book->valueForKey("title").toString(), "Old");
    // The import itself has just set the title, but that must not count as an edit, or closing
    // would write the file without need.
    EXPECT_FALSE(document->dirtyMetadataFlag());

    book->setValueForKey("title", "New Title");
    EXPECT_TRUE(document->dirtyMetadataFlag());
    document->close();

    // The text is read through an archive object requested anew, not through the closed document,
    // so it shows what the file holds.
    const QString written = ZEPHArchiveManager::defaultManager().archiveFromPath(path)->metadata().value_or("");
    EXPECT_TRUE(written.contains("New Title")) << written.toStdString();
    // x-other has no part in the edit and exists only in the file's record, so the export has to
    // merge into that record and not replace it.
    EXPECT_TRUE(written.contains("x-other")) << written.toStdString();
    const auto fileStamp = library->lastModifiedTimeOfJSONString(written);
    ASSERT_TRUE(fileStamp);
    // File and library must agree to the second. If they differed, one side would look newer, and
    // the opening below would sync again instead of reporting Unchanged.
    EXPECT_EQ(book->valueForKey("lastModifiedMetadata").toDateTime().toSecsSinceEpoch(), fileStamp->toSecsSinceEpoch());

    reopenLibrary();
    document = open(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->metadataSync(), ComicDocument::MetadataSync::Unchanged);
    EXPECT_EQ(document->comicBook()->valueForKey("title").toString(), "New Title");
    // The first reading was saved with the old library, so this opening makes it two. A count of 1
    // would mean that a new record had been made.
    EXPECT_EQ(document->comicBook()->valueForKey("readingCount").toInt(), 2);
}

TEST_F(ComicDocumentTest, AnEditTheFileRefusesOnCloseIsWrittenAtTheNextOpening) {
    const QString path = zipComic("locked.cbz", 2, R"({"lastModified":100,"title":"Old"})");
    ComicDocument* document = open(path);
    ASSERT_NE(document, nullptr);
    ManagedObject* book = document->comicBook();
    book->setValueForKey("title", "Edited");
    {
        // The file refuses writes only inside this block, so the close fails to write while the
        // next opening can. Setting the attribute needs rights and a file system that not every
        // machine offers, hence the skip.
        vlm::test::Immutable lock(path);
        if (!lock.ok()) GTEST_SKIP() << "chattr +i is not available here";
        document->close();
    }
    EXPECT_EQ(ZEPHArchiveManager::defaultManager().archiveFromPath(path)->metadata().value_or(""),
              R"({"lastModified":100,"title":"Old"})");
    // The library's stamp moved on, so the file's old record no longer wins.
    EXPECT_GT(book->valueForKey("lastModifiedMetadata").toDateTime().toSecsSinceEpoch(), 100);
    // The first document has to be completely gone before the same file is opened again.
    drainMainLoop();

    document = open(path);
    ASSERT_NE(document, nullptr);
    // The library's stamp is now above the file's 100, so the library counts as the newer side and
    // the edit is written out on opening.
    EXPECT_EQ(document->metadataSync(), ComicDocument::MetadataSync::Exported);
    EXPECT_EQ(book->valueForKey("title").toString(), "Edited");
    EXPECT_TRUE(document->archive()->metadata().value_or("").contains("Edited"));
}

TEST_F(ComicDocumentTest, MetadataGoesToTheOlderSide) {
    // No record in the file: the library's is written.
    const QString bare = zipComic("bare.cbz", 1);
    ComicDocument* document = open(bare);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->metadataSync(), ComicDocument::MetadataSync::Exported);
    EXPECT_TRUE(document->archive()->metadata().has_value());
    ManagedObject* book = document->comicBook();
    // Closing without an edit writes nothing.
    const QString before = document->archive()->metadata().value_or("");
    document->close();
    // The text must match in full, stamp included: a close that wrote the record again with a new
    // stamp would make the file look newer without any change.
    EXPECT_EQ(ZEPHArchiveManager::defaultManager().archiveFromPath(bare)->metadata().value_or(""), before);
    drainMainLoop();

    // A file record newer than the library's is imported.
    ASSERT_TRUE(replaceZipComment(bare, R"({"lastModified":2000000000,"title":"From File"})"));
    // 1000 seconds after the epoch in the library against 2000000000 in the file makes the file
    // the newer side, whatever the clock of the machine says.
    book->setValueForKey("lastModifiedMetadata", QDateTime::fromSecsSinceEpoch(1000, QTimeZone::utc()));
    document = open(bare);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->metadataSync(), ComicDocument::MetadataSync::Imported);
    EXPECT_EQ(book->valueForKey("title").toString(), "From File");
    document->close();
    drainMainLoop();

    // An older file record is replaced by the library's.
    ASSERT_TRUE(replaceZipComment(bare, R"({"lastModified":5,"title":"Stale","x-keep":1})"));
    // With a stamp of 5 the file is now the older side. The library's title replaces "Stale",
    // while x-keep, which only the file has, must survive the export.
    document = open(bare);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->metadataSync(), ComicDocument::MetadataSync::Exported);
    const QString now = document->archive()->metadata().value_or("");
    EXPECT_TRUE(now.contains("From File")) << now.toStdString();
    EXPECT_TRUE(now.contains("x-keep")) << now.toStdString();
}

TEST_F(ComicDocumentTest, PropertiesJobsFillEveryPage) {
    const QString path = dir.filePath("sizes.cbz");
    {
        ZipWriter writer(path);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.addStoredEntry("1.png", vlm::test::pngImage(200, 100)));
        ASSERT_TRUE(writer.addStoredEntry("2.png", vlm::test::pngImage(100, 100)));
        // This page is named like an image but holds plain text, so its job has to cope with bytes
        // that cannot be decoded.
        ASSERT_TRUE(writer.addStoredEntry("3.png", "not an image"));
        ASSERT_TRUE(writer.close());
    }
    int thumbnailPosts = 0;
    ScopedObservers observers;
    observers.add(ZEPHBackgroundThumbnailLoaderUpdateNotification, nullptr,
                  [&](const Notification&) { ++thumbnailPosts; });
    ComicDocument* document = open(path);
    ASSERT_NE(document, nullptr);
    auto pages = document->comicBook()->objectsForKey("pages");
    ASSERT_EQ(pages.size(), 3u);
    // Pages are looked up by name, so the checks do not depend on the order in which the record
    // returns them.
    auto byName = [&](const QString& name) {
        for (ManagedObject* p : pages)
            if (p->valueForKey("name") == name) return p;
        return static_cast<ManagedObject*>(nullptr);
    };
    // Opening the document is enough to start these jobs. An empty imageType marks a page whose
    // result has not arrived, and results arrive only while runUntil turns the main loop.
    ASSERT_TRUE(runUntil([&] {
        for (ManagedObject* p : pages)
            if (p->valueForKey("imageType").toString().isEmpty()) return false;
        return true;
    }));
    // 200 x 100 is wider than it is tall and counts as oversized; the square 100 x 100 does not.
    EXPECT_TRUE(byName("1.png")->valueForKey("isOversized").toBool());
    EXPECT_FALSE(byName("2.png")->valueForKey("isOversized").toBool());
    EXPECT_EQ(byName("1.png")->valueForKeyPath("imageProperties.PixelWidth").toInt(), 200);
    // Bytes that are no image are replaced by the 1 x 1 stand-in.
    EXPECT_EQ(byName("3.png")->valueForKeyPath("imageProperties.PixelWidth").toInt(), 1);
    EXPECT_EQ(thumbnailPosts, 0);  // properties jobs never post

    // A thumbnail job posts with the comic and the page's display order.
    const void* postedObject = nullptr;
    QVariant postedOrder;
    observers.add(ZEPHBackgroundThumbnailLoaderUpdateNotification, nullptr, [&](const Notification& n) {
        postedObject = n.object;
        postedOrder = n.userInfo.value("displayOrder");
    });
    document->getThumbnailForPage(byName("2.png"));
    ASSERT_TRUE(runUntil([&] { return thumbnailPosts == 1; }));
    EXPECT_EQ(postedObject, document->comicBook());
    // The second page posts 2, so display orders count from 1.
    EXPECT_EQ(postedOrder.toInt(), 2);
    EXPECT_FALSE(byName("2.png")->valueForKey("thumbnailData").toByteArray().isEmpty());

    // Closing drops the thumbnails.
    document->close();
    // The page record outlives its document; only the thumbnail is taken from it.
    EXPECT_FALSE(byName("2.png")->valueForKey("thumbnailData").isValid());
}

TEST_F(ComicDocumentTest, JobsCompareByKindPageAndArchive) {
    ComicDocument* document = open(zipComic("equal.cbz", 2));
    ASSERT_NE(document, nullptr);
    auto pages = document->comicBook()->objectsForKey("pages");
    const auto archive = document->archive();
    // The comparisons below are all made against this job. The first changes nothing, and each of
    // the others changes one thing: the kind, the page or the archive.
    auto thumb = VLMPageLoaderJob::initWithComicPage(pages[0], archive, true, library);
    EXPECT_TRUE(thumb->isEqual(*VLMPageLoaderJob::initWithComicPage(pages[0], archive, true, library)));
    EXPECT_FALSE(thumb->isEqual(*VLMPageLoaderJob::initWithComicPage(pages[0], archive, false, library)));
    EXPECT_FALSE(thumb->isEqual(*VLMPageLoaderJob::initWithComicPage(pages[1], archive, true, library)));
    // This is another archive object for the same path. The jobs must still differ, so the archive
    // object counts and not the file it reads.
    auto other = ZEPHArchiveManager::defaultManager().archiveFromPath(archive->path());
    EXPECT_FALSE(thumb->isEqual(*VLMPageLoaderJob::initWithComicPage(pages[0], other, true, library)));
}

TEST_F(ComicDocumentTest, CancelledJobsChangeNothing) {
    ComicDocument* document = open(zipComic("cancel.cbz", 2));
    ASSERT_NE(document, nullptr);
    ManagedObject* page = document->comicBook()->objectsForKey("pages")[0];
    int posts = 0;
    ScopedObservers observers;
    observers.add(ZEPHBackgroundThumbnailLoaderUpdateNotification, nullptr, [&](const Notification&) { ++posts; });

    // The result is ready and waiting for the main thread when the job is cancelled.
    auto job = VLMPageLoaderJob::initWithComicPage(page, document->archive(), true, library);
    OperationQueue queue;
    queue.addOperation(job);
    // This wait blocks without running the event loop, which keeps the finished result undelivered
    // until after the cancel.
    queue.waitUntilAllOperationsAreFinished();
    job->cancel();
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->valueForKey("thumbnailData").isValid());
    EXPECT_EQ(posts, 0);

    // A result for a page that has left the context is dropped.
    auto late = VLMPageLoaderJob::initWithComicPage(page, document->archive(), true, library);
    // The work is done directly on this thread, without a queue, so the test can hold the result
    // back until the page is gone.
    const QVariantMap result = late->resultForWork();
    ASSERT_FALSE(result.isEmpty());
    document->close();
    drainMainLoop();
    // From here on the page pointer above refers to nothing usable, and the test must not read it
    // again before it is assigned anew.
    library->managedObjectContext()->reset();
    late->updateComicPageFromDictionary(result);  // nothing to touch, nothing to crash on
    EXPECT_EQ(posts, 0);

    // A job that finished just before its document closed: the close cannot
    // cancel it any more, yet its result must not arrive.
    document = open(dir.filePath("cancel.cbz"));
    ASSERT_NE(document, nullptr);
    // The record was loaded again after the reset, so its page has to be fetched again as well.
    page = document->comicBook()->objectsForKey("pages")[0];
    document->getThumbnailForPage(page);
    // The work is complete after this line but not delivered, as the event loop has not run. The
    // close therefore falls exactly between the end of the job and its delivery.
    document->workerQueue()->waitUntilAllOperationsAreFinished();
    document->close();
    drainMainLoop();
    EXPECT_FALSE(page->valueForKey("thumbnailData").isValid());
    EXPECT_EQ(posts, 0);
}

TEST_F(ComicDocumentTest, TheMainThreadMayWaitForRunningJobs) {
    ComicDocument* document = open(zipComic("wait.cbz", 12));
    ASSERT_NE(document, nullptr);
    for (ManagedObject* page : document->comicBook()->objectsForKey("pages")) document->getThumbnailForPage(page);
    // Jobs deliver without waiting for this thread, so this wait ends.
    document->workerQueue()->waitUntilAllOperationsAreFinished();
    // One pass is enough: the jobs have ended, so their results are already queued for this
    // thread.
    QCoreApplication::processEvents();
    int withThumbnail = 0;
    for (ManagedObject* page : document->comicBook()->objectsForKey("pages"))
        withThumbnail += page->valueForKey("thumbnailData").isValid();
    EXPECT_EQ(withThumbnail, 12);
}

TEST_F(ComicDocumentTest, ManyOpenCloseCyclesWithJobsRunning) {
    const QString path = zipComic("cycles.cbz", 8);
    ManagedObject* book = nullptr;
    // The two remainders vary the timing over six rounds. Round 0 turns the loop both before and
    // after the close, round 1 does neither, round 2 only after and round 3 only before. Results
    // thus meet a document that is open, just closed or already followed by the next one.
    for (int i = 0; i < 200; ++i) {
        ComicDocument* document = open(path);
        ASSERT_NE(document, nullptr) << i;
        book = document->comicBook();
        for (ManagedObject* page : book->objectsForKey("pages")) document->getThumbnailForPage(page);
        if (i % 3 == 0) QCoreApplication::processEvents();  // let some properties jobs start
        document->close();
        if (i % 2 == 0) QCoreApplication::processEvents();  // some results arrive after the close
    }
    drainMainLoop();
    EXPECT_EQ(library->allComics().size(), 1u);
    // Each opening follows a close, so each counts as a reading, and all 200 must land on the one
    // record.
    EXPECT_EQ(book->valueForKey("readingCount").toInt(), 200);
    EXPECT_EQ(book->valueForKey("status").toInt(), 0);
    // Nothing cancelled reached the pages after their documents closed.
    for (ManagedObject* page : book->objectsForKey("pages"))
        EXPECT_FALSE(page->valueForKey("thumbnailData").isValid());
}

TEST_F(ComicDocumentTest, WindowsAndTheCurrentDocument) {
    // The count lives in the test, because the maker gives the window away and the test keeps no
    // pointer to it.
    struct Window : ComicDocumentWindow {
        int* shown;
        explicit Window(int* s) : shown(s) {}
        void showWindow() override { ++*shown; }
    };
    int shown = 0;
    controller->setWindowMaker([&](ComicDocument&) { return std::make_unique<Window>(&shown); });
    const QString path = zipComic("window.cbz", 1);
    ComicDocument* document = controller->openDocumentWithContentsOfPath(path, true);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(controller->openDocumentWithContentsOfPath(path, true), document);
    EXPECT_EQ(shown, 2);  // raised, not read again

    ComicDocument* seen = nullptr;
    controller->setCurrentDocumentObserver([&](ComicDocument* d) { seen = d; });
    controller->windowOfDocumentDidBecomeMain(document);
    EXPECT_EQ(controller->currentDocument(), document);
    EXPECT_EQ(seen, document);
    // Closing the current document must clear it and tell the observer with null; otherwise both
    // would keep a pointer to a closed document.
    document->close();
    EXPECT_EQ(controller->currentDocument(), nullptr);
    EXPECT_EQ(seen, nullptr);

    Error error;
    // A leftover from an earlier failure. Reopening is refused without an error, so the call has
    // to clear this, or a caller would report an old problem.
    error.domain = "x";
    EXPECT_FALSE(controller->reopenDocumentForURL(path, &error));
    EXPECT_TRUE(error.isNull());
}

}  // namespace
