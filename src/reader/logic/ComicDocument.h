// The document of one open comic: its archive, its page entries, its library
// record and its own queue of page-loader jobs.
//
// Reading ties the comic to its record (handed over by the library window,
// found by matching, or made anew), exchanges the metadata record with the
// file (the newer wins), counts the reading and marks the record open.
// Closing stamps the reading date, marks the record closed, drops the page
// thumbnails and writes changed metadata into the file. The document's jobs
// are cancelled on closing and waited for on a thread of their own, so the
// main thread never waits for them; the queue lives until its last job has
// ended.
//
// The document works without a window; the controller's window maker, when
// set, gives it its reading window. Everything but the page jobs runs on the
// main thread.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "archives/ZEPHArchive.h"
#include "archives/ZEPHArchivedFile.h"
#include "platform/Error.h"
#include "platform/NotificationCenter.h"

namespace vlm {

class ComicDocumentController;
class ComicLibraryServices;
class KeyValueCoding;
class ManagedObject;
class ManagedObjectContext;
class OperationQueue;

inline const QString ComicDocumentErrorDomain = QStringLiteral("com.zephwork.tsr.ErrorDomain");
enum ComicDocumentErrorCode : int {
    ComicDocumentErrorUndefined = 1000,  // "Undefined problem with comic \"%@\""
    ComicDocumentErrorEmpty = 2000,      // "The comic \"%@\" is empty"
};

// A document's reading window, made by the controller's window maker.
class ComicDocumentWindow {
public:
    virtual ~ComicDocumentWindow() = default;
    // Shows the window and brings it to the front.
    virtual void showWindow() = 0;
    // Runs `work` on the main thread once the window has put its first page
    // on screen, so background work never delays it; a window that cannot
    // tell runs it at once.
    virtual void afterFirstPage(std::function<void()> work) { work(); }
};

class ComicDocument : public std::enable_shared_from_this<ComicDocument> {
public:
    // What the metadata exchange at opening did.
    enum class MetadataSync {
        NotWritable,   // the file cannot hold a record: neither synced nor observed
        Unchanged,     // both records carry the same time stamp
        Imported,      // the file's record was newer and went into the library record
        Exported,      // the library's record was newer (or the file had none) and was written
        ExportFailed,  // ... but the file refused it
    };

    explicit ComicDocument(ComicDocumentController& controller);
    ~ComicDocument();
    ComicDocument(const ComicDocument&) = delete;
    ComicDocument& operator=(const ComicDocument&) = delete;

    // Opens the comic at `path` as a document of `type`; false with an error
    // of the archive layer or of ComicDocumentErrorDomain.
    bool readFromURL(const QString& path, const QString& type, Error* error = nullptr);
    // Documents are read only through readFromURL.
    bool loadDataRepresentation(const QByteArray&, const QString&) { return false; }

    void makeWindowControllers();
    void showWindows();
    ComicDocumentWindow* windowController() const { return window_.get(); }

    void close();
    bool isClosed() const { return closed_; }

    QString fileURL() const { return path_; }
    QString fileType() const { return type_; }
    const ZEPHArchivedFiles& archivedFiles() const { return archivedFiles_; }
    ManagedObject* comicBook() const { return comicBook_; }
    const ZEPHArchivePtr& archive() const { return archive_; }
    bool stopBackgroundImageInfoThreadFlag() const { return stopBackgroundImageInfoThreadFlag_; }
    void stopBackgroundImageInfoThread() { stopBackgroundImageInfoThreadFlag_ = true; }
    int myTag() const { return myTag_; }
    bool dirtyMetadataFlag() const { return dirtyMetadataFlag_; }
    void setDirtyMetadataFlag(bool dirty) { dirtyMetadataFlag_ = dirty; }
    bool isLoadingThumbnails() const { return false; }
    OperationQueue* workerQueue() const { return workerQueue_.get(); }
    MetadataSync metadataSync() const { return metadataSync_; }
    ManagedObjectContext* managedObjectContext() const;
    ComicDocumentController& documentController() const { return controller_; }
    const std::shared_ptr<ComicLibraryServices>& libraryServices() const { return services_; }

    // The page's image from its bytes (page-data cache, else the archive), on
    // the calling thread; a null image when the bytes cannot be had or read.
    QImage getCIImageForComicPage(ManagedObject* page) const;
    // The page's encoded bytes, as getCIImageForComicPage() reads them.
    std::optional<QByteArray> getDataForComicPage(ManagedObject* page) const;
    // Queues a thumbnail job for the page unless an equal one is queued.
    void getThumbnailForPage(ManagedObject* page);

    // Links the document to its record: hand-over, match, or a new record.
    bool addComicToCoreDataStore(Error* error = nullptr);

    // Blocks until every queue of a closed document has drained; for quitting
    // and tests, never while a page job could be waiting for this thread.
    static void waitForClosedDocuments();

private:
    bool read(const QString& path, const QString& type, Error* error);
    void syncMetadata();
    void queuePropertiesJobs();

    ComicDocumentController& controller_;
    std::shared_ptr<ComicLibraryServices> services_;
    QString path_;
    QString type_;
    ZEPHArchivedFiles archivedFiles_;
    ManagedObject* comicBook_ = nullptr;
    std::shared_ptr<KeyValueCoding> comicBookHold_;  // the record outlives a reset of its context
    ZEPHArchivePtr archive_;
    bool stopBackgroundImageInfoThreadFlag_ = false;
    int myTag_ = 0;
    bool dirtyMetadataFlag_ = false;
    bool observingInfo_ = false;
    bool closed_ = false;
    MetadataSync metadataSync_ = MetadataSync::NotWritable;
    std::shared_ptr<OperationQueue> workerQueue_;
    std::shared_ptr<const int> openToken_;  // held while open; jobs' results need it
    std::unique_ptr<ComicDocumentWindow> window_;
    ScopedObservers observers_;
};

}  // namespace vlm
