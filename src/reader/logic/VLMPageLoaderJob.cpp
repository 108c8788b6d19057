/*
 * Loads one comic page in the background and hands what it learned to the page record. The factory
 * copies the record's ID, name and cache keys; main() then lets resultForWork() gather the data on
 * the worker, from the cache first and the archive second. The outcome travels as a map of record
 * keys and values to updateComicPageFromDictionary() on the main thread, which finds the record
 * again by its ID. An empty map means there is nothing to deliver.
 */
#include "reader/logic/VLMPageLoaderJob.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>

#include "archives/TSRThumbnailMaker.h"
#include "archives/ZEPHPageDataCache.h"
#include "platform/MainThread.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "reader/logic/ComicLibraryServices.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vlm {

namespace {

// The loader's threads yield to the reading window: a page turn must not
// wait behind a comic's worth of thumbnails. Linux gives each thread its own
// nice value; it is lowered once per thread, on the thread's first job.
void runBelowTheReadingWindow() {
    thread_local bool lowered = false;
    if (lowered) return;
    // Set before the system calls, so a refused change is not tried again for every job on this
    // thread.
    lowered = true;
    const auto tid = id_t(::syscall(SYS_gettid));
    const int current = ::getpriority(PRIO_PROCESS, tid);
    // Only ever raises the nice value: a thread at 0 goes to 10, one already at 15 stays there.
    if (current < 10) ::setpriority(PRIO_PROCESS, tid, 10);
}

std::optional<QByteArray> fetchCached(const QString& key) {
    // Keys stay empty when the job was made without a page or services; such a job works without
    // the cache.
    if (key.isEmpty()) return std::nullopt;
    return ZEPHPageDataCache::fetchDataWithUid(key);
}

void insertCached(const QByteArray& data, const QString& key) {
    if (!key.isEmpty()) ZEPHPageDataCache::insertData(data, key);
}

bool isDecodable(const std::optional<QByteArray>& data) {
    return data && !data->isEmpty() && TSRThumbnailMaker::imageSource(*data).has_value();
}

}  // namespace

std::shared_ptr<VLMPageLoaderJob> VLMPageLoaderJob::initWithComicPage(ManagedObject* page, ZEPHArchivePtr archive,
                                                                      bool makeThumbnail,
                                                                      std::shared_ptr<ComicLibraryServices> services,
                                                                      std::weak_ptr<const void> owner) {
    std::shared_ptr<VLMPageLoaderJob> job(new VLMPageLoaderJob);
    // Must be read before the move below empties owner. The flag is needed because an expired weak
    // pointer alone cannot tell a job without an owner from one whose owner has since closed.
    job->hasOwner_ = !owner.expired();
    job->owner_ = std::move(owner);
    job->makeThumbnailFlag_ = makeThumbnail;
    job->archive_ = std::move(archive);
    // Held weakly, so a queued job does not keep the services alive; if they are gone at delivery,
    // the result is dropped.
    job->services_ = services;
    if (page) {
        const ManagedObject* book = page->objectForKey(QStringLiteral("book"));
        if (services) {
            job->uri_ = services->cacheURIForComicPage(page, book);
            job->uriThumbnail_ = services->cacheURIForThumbnailOfComicPage(page, book);
        }
        job->objectID_ = page->objectID();
        job->pageName_ = page->valueForKey(QStringLiteral("name")).toString();
    }
    return job;
}

bool VLMPageLoaderJob::isEqual(const Operation& other) const {
    if (this == &other) return true;
    const auto* job = dynamic_cast<const VLMPageLoaderJob*>(&other);
    return job && job->makeThumbnailFlag_ == makeThumbnailFlag_ && job->objectID_ == objectID_ &&
           job->archive_ == archive_;
}

std::optional<QByteArray> VLMPageLoaderJob::fallbackImageData() {
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(QColor(Qt::darkGray));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (!writer.write(image) || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

QVariantMap VLMPageLoaderJob::resultForWork() {
    std::optional<QByteArray> thumbnail;
    QVariantMap properties;
    QString imageType;
    const bool isPDF = archive_ && archive_->type() == ZEPHArchiveTypePDF;

    if (makeThumbnailFlag_) {
        auto cachedThumbnail = fetchCached(uriThumbnail_);
        // A cached thumbnail ends the work here: the page bytes are not read, properties and type
        // stay empty, and the record keeps the values it has for them.
        if (cachedThumbnail && !cachedThumbnail->isEmpty()) {
            thumbnail = cachedThumbnail;
        } else {
            auto bytes = fetchCached(uri_);
            if (!bytes && archive_) bytes = archive_->extractArchivedFilename(pageName_);
            if (!isDecodable(bytes)) bytes = fallbackImageData();
            if (bytes) {
                // One call yields the thumbnail and also fills the properties and the type, so the
                // image need not be examined a second time.
                thumbnail = TSRThumbnailMaker::thumbnailDataForImageData(*bytes, &properties, &imageType,
                                                                         kThumbnailDimension, kThumbnailByteSize);
                if (!isPDF) insertCached(*bytes, uri_);
                if (thumbnail) insertCached(*thumbnail, uriThumbnail_);
            }
        }
    } else {
        if (auto cached = fetchCached(uri_)) {
            TSRThumbnailMaker::getImageProperties(&properties, &imageType, *cached);
        } else {
            std::optional<QByteArray> bytes;
            if (archive_) bytes = archive_->extractArchivedFilename(pageName_);
            if (!isDecodable(bytes)) bytes = fallbackImageData();
            if (bytes) {
                TSRThumbnailMaker::getImageProperties(&properties, &imageType, *bytes);
                insertCached(*bytes, uri_);
            }
        }
    }

    if (!thumbnail && properties.isEmpty() && imageType.isEmpty()) return {};
    QVariantMap values;
    if (thumbnail) values.insert(QStringLiteral("thumbnailData"), *thumbnail);
    if (!properties.isEmpty()) {
        values.insert(QStringLiteral("imageProperties"), properties);
        const float width = properties.value(QStringLiteral("PixelWidth")).toFloat();
        const float height = properties.value(QStringLiteral("PixelHeight")).toFloat();
        // A missing height reads as 0, so any positive width is oversized.
        values.insert(QStringLiteral("isOversized"), width / height > 1.0f);
    }
    if (!imageType.isEmpty()) values.insert(QStringLiteral("imageType"), imageType);
    // The names inside "values" are the record's own keys, since the main thread writes each entry
    // under its name without translating it.
    return {{QStringLiteral("objectID"), QVariant::fromValue(objectID_)}, {QStringLiteral("values"), values}};
}

void VLMPageLoaderJob::main() {
    if (isCancelled()) return;
    runBelowTheReadingWindow();
    const QVariantMap result = resultForWork();
    // Catches a cancellation that came during the work. Only the delivery is dropped; what was put
    // in the cache stays there.
    if (isCancelled() || result.isEmpty()) return;
    // Queued, never waited for: the main thread may itself be waiting for
    // this queue. The call keeps the job alive; the queue does not have to.
    runOnMainThread([job = shared_from_this(), result] { job->updateComicPageFromDictionary(result); });
}

void VLMPageLoaderJob::updateComicPageFromDictionary(const QVariantMap& result) {
    if (isCancelled() || (hasOwner_ && owner_.expired())) return;
    const auto services = services_.lock();
    ManagedObjectContext* context = services ? services->managedObjectContext() : nullptr;
    if (!context) return;
    // Looked up by ID instead of through a kept pointer, because the record may have gone while
    // the job ran.
    ManagedObject* page = context->objectRegisteredForID(result.value(QStringLiteral("objectID")).value<ManagedObjectID>());
    if (!page || page->isDeleted()) return;
    const QVariantMap values = result.value(QStringLiteral("values")).toMap();
    // Writes just the keys present, so a value the job could not find out never clears one already
    // stored.
    for (auto it = values.begin(); it != values.end(); ++it) page->setValueForKey(it.key(), it.value());
    if (values.contains(QStringLiteral("thumbnailData"))) {
        const ManagedObject* book = page->objectForKey(QStringLiteral("book"));
        // Posted after the values are set, so an observer that reads the page finds the new
        // thumbnail; the display order tells it which page of the book changed.
        NotificationCenter::defaultCenter().post(
            ZEPHBackgroundThumbnailLoaderUpdateNotification, book,
            {{QStringLiteral("displayOrder"), page->valueForKey(QStringLiteral("displayOrder"))}});
    }
}

}  // namespace vlm
