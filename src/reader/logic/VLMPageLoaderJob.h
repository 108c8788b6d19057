// The background job that fills in one page's image properties, image type,
// oversized flag and (on request) thumbnail.
//
// Everything the job needs of the page record is copied on the main thread
// when it is made; while it runs it touches no record, only the page-data
// cache, the archive and the thumbnail maker. Its result goes to the main
// thread as a queued call: the worker never waits for the main thread, so
// a main thread that waits for the document's queue (closing, quitting)
// cannot deadlock with it. There the result is applied only when the job was
// not cancelled, its owner (the document) is still open, and the page is
// still registered in the library context: a job that finished just before
// its document closed is past the reach of the close's cancellation, and
// its result, still on the way, must not reach the record either.
// Cancellation is honoured before the work, before delivery and on the main
// thread before the record is touched.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "archives/ZEPHArchive.h"
#include "platform/ManagedObjectID.h"
#include "platform/OperationQueue.h"

namespace vlm {

class ComicLibraryServices;
class ManagedObject;

class VLMPageLoaderJob : public Operation, public std::enable_shared_from_this<VLMPageLoaderJob> {
public:
    static constexpr quint32 kThumbnailDimension = 384;
    static constexpr quint32 kThumbnailByteSize = 10240;

    // On the main thread, with a page record of the services' context. When
    // `owner` is given, results are dropped once it has expired.
    static std::shared_ptr<VLMPageLoaderJob> initWithComicPage(ManagedObject* page, ZEPHArchivePtr archive,
                                                               bool makeThumbnail,
                                                               std::shared_ptr<ComicLibraryServices> services,
                                                               std::weak_ptr<const void> owner = {});

    void main() override;
    // Same job object, or a page-loader job with the same flag, page and archive.
    bool isEqual(const Operation& other) const override;

    // Applies a result ({"objectID", "values"}) on the main thread.
    void updateComicPageFromDictionary(const QVariantMap& result);

    bool makeThumbnailFlag() const { return makeThumbnailFlag_; }
    const QString& pageName() const { return pageName_; }
    const ZEPHArchivePtr& archive() const { return archive_; }
    const ManagedObjectID& objectID() const { return objectID_; }
    const QString& uriThumbnail() const { return uriThumbnail_; }
    const QString& uri() const { return uri_; }

    // The TIFF of a 1 x 1 dark grey image that stands in for bytes that
    // cannot be had or decoded; absent when it cannot be made.
    static std::optional<QByteArray> fallbackImageData();
    // The result of the work for bytes already in hand; exposed for tests.
    QVariantMap resultForWork();

private:
    VLMPageLoaderJob() = default;

    bool makeThumbnailFlag_ = false;
    QString pageName_;
    ZEPHArchivePtr archive_;
    ManagedObjectID objectID_;
    QString uriThumbnail_;
    QString uri_;
    std::weak_ptr<ComicLibraryServices> services_;
    std::weak_ptr<const void> owner_;
    bool hasOwner_ = false;
};

}  // namespace vlm
