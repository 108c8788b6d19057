/*
 * Opens a comic, ties it to its library record, feeds its page jobs and undoes all this on
 * closing. read() fills archive_ and archivedFiles_ first, because linking the record and
 * exchanging metadata work from them, and makes the worker queue only when the record is in place.
 * Deferred work and the info observer hold the document weakly, so neither keeps it alive. close()
 * and the destructor hand the worker queue to one shared closing queue, which drains it.
 */
#include "reader/logic/ComicDocument.h"

#include <QDateTime>
#include <QFileInfo>
#include <atomic>

#include "archives/ZEPHArchiveFolder.h"
#include "archives/ZEPHArchiveManager.h"
#include "library/ComicBookUtils.h"
#include "library/ProgressWindow.h"
#include "library/SettingsKeys.h"
#include "platform/Localized.h"
#include "platform/MainThread.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/NotificationNames.h"
#include "platform/OperationQueue.h"
#include "platform/UserDefaults.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/logic/ComicLibraryServices.h"
#include "reader/logic/VLMPageLoaderJob.h"

namespace vlm {

namespace {

// Numbers the documents from 1 in order of construction; the number names the worker queue and is
// the value behind openToken_.
std::atomic<int> gTAG{0};

// Closed documents' queues wait here for their last jobs, away from the
// main thread; each queue is destroyed on this queue's thread once drained.
OperationQueue& closingQueue() {
    static OperationQueue queue(QStringLiteral("closing documents"), 2);
    return queue;
}

void retireQueue(std::shared_ptr<OperationQueue> queue) {
    if (!queue) return;
    // Suspending comes before cancelling, so that no waiting job is started between the two calls.
    queue->setSuspended(true);
    queue->cancelAllOperations();
    closingQueue().addOperation(
        [queue = std::move(queue)](Operation&) mutable {
            queue->waitUntilAllOperationsAreFinished();
            // The captured pointer is dropped here rather than with the lambda, whose destruction
            // could happen later and on another thread.
            queue.reset();
        },
        Operation::Priority::High);
}

void setDocumentError(Error* error, int code, const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const QString message = code == ComicDocumentErrorEmpty ? L("The comic \"%@\" is empty")
                                                            : L("Undefined problem with comic \"%@\"");
    // The marker is replaced after translation, so a translated text may place the name where it
    // likes. Only the file name enters the message, while the error also gets the full path.
    setError(error, ComicDocumentErrorDomain, code, QString(message).replace(QLatin1String("%@"), name), path);
}

}  // namespace

// The services are taken once, here; a later setLibraryServices() on the controller does not reach
// a document that already exists.
ComicDocument::ComicDocument(ComicDocumentController& controller)
    : controller_(controller), services_(controller.libraryServices()), myTag_(++gTAG) {}

ComicDocument::~ComicDocument() {
    // A document destroyed without closing (the controller going away) still
    // lets go of its jobs without waiting for them here.
    retireQueue(std::move(workerQueue_));
    // After close() this does nothing, nor does the retirement above: workerQueue_ is empty by
    // then and observingInfo_ is false.
    if (observingInfo_ && services_ && comicBook_ && comicBook_->managedObjectContext())
        services_->removeInfoObserver(comicBook_, this);
}

ManagedObjectContext* ComicDocument::managedObjectContext() const {
    return services_ ? services_->managedObjectContext() : nullptr;
}

// The failure is collected in a local error, so the progress window is closed on both outcomes and
// a failure that gave no reason, such as a type outside documentTypes(), still reaches the caller
// as ComicDocumentErrorUndefined.
bool ComicDocument::readFromURL(const QString& path, const QString& type, Error* error) {
    if (error) *error = Error{};
    std::unique_ptr<ProgressWindow> progress;
    if (controller_.progressWindowMaker()) progress = controller_.progressWindowMaker()();
    if (progress) progress->showWindowForPath(path);

    Error failure;
    const bool ok = read(path, type, &failure);
    if (progress) progress->closeWindow();
    if (ok) return true;
    if (failure.isNull()) setDocumentError(&failure, ComicDocumentErrorUndefined, path);
    if (error) *error = failure;
    return false;
}

bool ComicDocument::read(const QString& path, const QString& type, Error* error) {
    if (!ComicDocumentController::documentTypes().contains(type)) return false;
    if (!services_ || !services_->managedObjectContext()) {
        setDocumentError(error, ComicDocumentErrorUndefined, path);
        return false;
    }
    // The setting belongs to the class, not to one archive, so it has to be in place before the
    // archive is opened and listed. It is read at each opening, so a changed preference takes
    // effect with the next comic.
    ZEPHArchiveFolder::setDeepSearch(UserDefaultsController::shared().value(settings::searchSubfolders).toBool());

    ZEPHArchivePtr archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path, error);
    if (!archive) return false;
    const std::optional<ZEPHArchivedFiles> listing = archive->archivedFiles(error);
    if (!listing) return false;
    ZEPHArchivedFiles files = services_->sortAndFilterFilenames(*listing);
    if (files.empty()) {
        setDocumentError(error, ComicDocumentErrorEmpty, path);
        return false;
    }

    // Members are set only from here on: a failure above leaves the document as it was
    // constructed.
    path_ = path;
    type_ = type;
    archive_ = archive;
    archivedFiles_ = files;
    // A failed search keeps the store's error (never 1000, which would send
    // the user looking for a file that is where it was).
    if (!addComicToCoreDataStore(error)) return false;

    syncMetadata();

    ManagedObject* book = comicBook_;
    // A record without a count reads as 0, so its first opening stores 1.
    book->setValueForKey(QStringLiteral("readingCount"), book->valueForKey(QStringLiteral("readingCount")).toInt() + 1);
    book->setValueForKey(QStringLiteral("lastReadingDate"), QDateTime::currentDateTimeUtc());
    book->setValueForKey(QStringLiteral("status"), 1);
    // A size the archive cannot tell leaves the stored figure alone instead of replacing it with
    // 0.
    if (auto size = archive_->size()) book->setValueForKey(QStringLiteral("archiveSize"), qint64(*size));
    if (archive_->type() == ZEPHArchiveTypeZIP)
        if (auto size = archive_->uncompressedSize())
            book->setValueForKey(QStringLiteral("archiveUncompressedSize"), qint64(*size));

    // A moved file needs nothing of the document: the archive follows it.
    observers_.add(ZEPHArchivePathChangedNotification, archive_.get(), [](const Notification&) {});
    // Queue and token have to exist before queuePropertiesJobs() is called, as the jobs it queues
    // use both.
    workerQueue_ = std::make_shared<OperationQueue>(QStringLiteral("page loader %1").arg(myTag_));
    openToken_ = std::make_shared<const int>(myTag_);
    queuePropertiesJobs();
    return true;
}

bool ComicDocument::addComicToCoreDataStore(Error* error) {
    ManagedObjectContext* context = managedObjectContext();
    if (!context || !archive_) return false;
    const QString path = archive_->path();
    ZEPHArchivedFiles files;
    ManagedObject* comic = nullptr;

    // A handed-over record leaves the controller's table even if it proves unusable, so it is
    // tried once. In that case no search follows: comic stays null and a new record is made below.
    if (ManagedObject* handed = controller_.comicForPath(path)) {
        controller_.removePath(path);
        files = services_->sortAndFilterFilenames(archive_->storedArchivedFiles());
        // A record the file no longer fits (its pages changed) is not reused.
        if (context->isRegistered(handed) && !handed->isDeleted() &&
            services_->comicBookMatchesArchivedFiles(handed, files))
            comic = handed;
    } else if (!services_->findComicBookForArchive(*archive_, &comic, &files, error)) {
        // Only a failed search ends here. One that succeeds but leaves comic null goes on to the
        // creation of a record.
        return false;
    }

    if (!comic) {
        // The list read() filtered at opening stands in when the branches above produced none. It
        // is copied, so moving the cover to the front does not reorder archivedFiles_.
        if (files.empty()) files = archivedFiles_;
        services_->moveCoverToFrontOfArchivedFiles(files);
        comic = services_->createComicBookFromArchive(*archive_, files);
        if (!comic) return false;
        if (ManagedObject* docInfo = comic->objectForKey(QStringLiteral("docInfo"))) {
            // The option values from the settings go only into a new record; a reused one keeps
            // its own.
            const QVariantMap options = services_->docInfoValuesFromSettings();
            for (auto it = options.begin(); it != options.end(); ++it) docInfo->setValueForKey(it.key(), it.value());
        }
        context->processPendingChanges();
        context->save();  // a failed save leaves the record unsaved; it is saved with the library later
    }
    comicBook_ = comic;
    // comicBook_ is a plain pointer, and this second owner keeps it valid. Without it, close()
    // could not even ask the record whether it still has a context.
    comicBookHold_ = comic->weak_from_this().lock();
    return true;
}

// Decides by time stamp which side's record wins, with 0 standing for a missing stamp. File
// 1700000500 against library 1700000000 is imported, the reverse is exported, and a file record
// without a stamp against a library without one counts as unchanged. A file with no record at all
// is written whatever the library's stamp.
void ComicDocument::syncMetadata() {
    if (!archive_->canWriteMetadata()) {
        metadataSync_ = MetadataSync::NotWritable;
        return;
    }
    ManagedObject* book = comicBook_;
    const std::optional<QString> fileRecord = archive_->metadata();
    const QDateTime libraryStamp = book->valueForKey(QStringLiteral("lastModifiedMetadata")).toDateTime();
    // Whole seconds are compared, so stamps that differ only by a fraction within the same second
    // are equal and cause neither import nor export.
    const qint64 library = libraryStamp.isValid() ? libraryStamp.toSecsSinceEpoch() : 0;

    bool write = true;
    if (fileRecord) {
        const std::optional<QDateTime> fileStamp = services_->lastModifiedTimeOfJSONString(*fileRecord);
        const qint64 file = fileStamp && fileStamp->isValid() ? fileStamp->toSecsSinceEpoch() : 0;
        if (file == library) {
            metadataSync_ = MetadataSync::Unchanged;
            write = false;
        } else if (file > library) {
            services_->updateInfoFromJSONString(book, *fileRecord);
            metadataSync_ = MetadataSync::Imported;
            write = false;
        }
    }
    if (write) {
        // The library's own stamp is passed on, not the current time, as no edit has taken place.
        const auto record = services_->getJSONStringFromInfoWithModtime(book, libraryStamp, fileRecord);
        metadataSync_ = record && archive_->writeMetadata(*record) ? MetadataSync::Exported
                                                                   : MetadataSync::ExportFailed;
    }
    // Observation begins after the import above, so values taken from the file do not mark the
    // comic as edited and have it written back on closing.
    std::weak_ptr<ComicDocument> weak = weak_from_this();
    services_->addInfoObserver(book, this, [weak] {
        if (auto document = weak.lock()) document->dirtyMetadataFlag_ = true;
    });
    observingInfo_ = true;
}

// Queues jobs for the pages whose properties are incomplete, in two stages: a main-thread call
// decides whether there is a window to wait for, and queueJobs then does the work, at once or
// after the first page.
void ComicDocument::queuePropertiesJobs() {
    std::weak_ptr<ComicDocument> weak = weak_from_this();
    const auto queueJobs = [weak] {
        auto document = weak.lock();
        // The window may run this long after opening. close() sets the stop flag and empties
        // workerQueue_, so this test also protects the use of the queue below.
        if (!document || document->stopBackgroundImageInfoThreadFlag_ || !document->comicBook_) return;
        for (ManagedObject* page : document->comicBook_->objectsForKey(QStringLiteral("pages"))) {
            if (document->stopBackgroundImageInfoThreadFlag_) return;
            if (!page) continue;
            // Both values are needed to skip a page: one with properties but an empty type is
            // queued again.
            if (!page->valueForKey(QStringLiteral("imageProperties")).isValid() ||
                page->valueForKey(QStringLiteral("imageType")).toString().isEmpty())
                document->workerQueue_->addOperation(VLMPageLoaderJob::initWithComicPage(
                    page, document->archive_, false, document->services_, document->openToken_));
        }
    };
    // The reading window is made after the document has been read; its first
    // page goes before the properties of all the others.
    runOnMainThread([weak, queueJobs] {
        auto document = weak.lock();
        if (!document) return;
        if (document->window_)
            document->window_->afterFirstPage(queueJobs);
        else
            queueJobs();
    });
}

void ComicDocument::makeWindowControllers() {
    // A maker that returned null leaves window_ empty, so a later call asks again; an existing
    // window is never replaced.
    if (window_ || !controller_.windowMaker()) return;
    window_ = controller_.windowMaker()(*this);
}

void ComicDocument::showWindows() {
    if (window_) window_->showWindow();
}

QImage ComicDocument::getCIImageForComicPage(ManagedObject* page) const {
    const auto bytes = getDataForComicPage(page);
    return bytes ? QImage::fromData(*bytes) : QImage();
}

std::optional<QByteArray> ComicDocument::getDataForComicPage(ManagedObject* page) const {
    if (!page || !archive_ || !services_) return std::nullopt;
    return services_->getDataForComicPage(page, *archive_);
}

void ComicDocument::getThumbnailForPage(ManagedObject* page) {
    if (closed_ || !workerQueue_ || !page) return;
    // The job is built before the test because the queue compares whole jobs; a duplicate is
    // simply dropped.
    auto job = VLMPageLoaderJob::initWithComicPage(page, archive_, true, services_, openToken_);
    if (!workerQueue_->containsEqual(*job)) workerQueue_->addOperation(job);
}

void ComicDocument::close() {
    if (closed_) return;
    // Set before anything else, so a close() called again from one of the steps below returns at
    // once.
    closed_ = true;
    stopBackgroundImageInfoThreadFlag_ = true;
    // The token goes before the thumbnails are cleared, so that the result of a job still running
    // cannot fill them again.
    openToken_.reset();
    retireQueue(std::move(workerQueue_));

    ManagedObject* book = comicBook_;
    // A deleted record, or one whose context is gone, is left untouched; the rest of the closing
    // still takes place.
    if (book && book->managedObjectContext() && !book->isDeleted()) {
        book->setValueForKey(QStringLiteral("lastReadingDate"), QDateTime::currentDateTimeUtc());
        book->setValueForKey(QStringLiteral("status"), 0);
        for (ManagedObject* page : book->objectsForKey(QStringLiteral("pages")))
            if (page) page->setValueForKey(QStringLiteral("thumbnailData"), QVariant());

        // Only an edited comic whose file could hold a record at opening
        // is dirty; its stamp moves on even when the file refuses the record
        // now, so the next opening writes it.
        if (dirtyMetadataFlag_ && archive_) {
            // The callback owns its own reference to the services and so does not reach through
            // the document.
            std::shared_ptr<ComicLibraryServices> services = services_;
            ComicBookUtils::updateMetadata(book, archive_.get(),
                                           [services](ManagedObject* comic, const QDateTime& stamp,
                                                      const std::optional<QString>& previous) {
                                               return services->getJSONStringFromInfoWithModtime(comic, stamp,
                                                                                                 previous);
                                           });
        }
    }
    if (observingInfo_ && services_ && book && book->managedObjectContext()) services_->removeInfoObserver(book, this);
    // Cleared even when the observer could not be removed, so the destructor does not try again.
    observingInfo_ = false;
    observers_.clear();
    // This has to stay last: the controller gives up its reference here, and nothing after it
    // could count on the document being alive.
    controller_.documentDidClose(this);
}

void ComicDocument::waitForClosedDocuments() {
    closingQueue().waitUntilAllOperationsAreFinished();
}

}  // namespace vlm
