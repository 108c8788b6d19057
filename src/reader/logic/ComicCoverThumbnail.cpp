/*
 * Renders a cover from a page's bytes and stores it in the comic's cover blob. update() passes
 * through the page, its bytes, the thumbnail and the blob in turn and answers false at the first
 * that fails. The notification is posted last, so its listeners find the new data already stored.
 */
#include "reader/logic/ComicCoverThumbnail.h"

#include "archives/TSRThumbnailMaker.h"
#include "library/BinaryBlob.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"

namespace vlm {

namespace {

const QString kCoverThumbnail = QStringLiteral("coverThumbnail");

// The comic's cover record; a comic that has none gets one, so the cover
// just rendered is not lost.
BinaryBlob* coverBlob(ManagedObject* comicBook) {
    if (auto* blob = dynamic_cast<BinaryBlob*>(comicBook->objectForKey(kCoverThumbnail))) return blob;
    // A comic outside any context cannot be given a new blob; the null result makes update()
    // answer false.
    ManagedObjectContext* context = comicBook->managedObjectContext();
    auto* blob = context ? context->insertNewObject<BinaryBlob>(QStringLiteral("BinaryBlob")) : nullptr;
    if (blob) comicBook->setValueForKey(kCoverThumbnail, blob->selfValue());
    return blob;
}

}  // namespace

const ManagedObject* ComicCoverThumbnail::renderedPage() const {
    return dynamic_cast<const ManagedObject*>(objectFromValue(renderedPage_));
}

bool ComicCoverThumbnail::update(ManagedObject* comicBook, ManagedObject* firstPage, const PageData& pageData) {
    if (!comicBook || !firstPage || firstPage == renderedPage()) return false;
    // The page is remembered before its bytes are read, so a page that fails is not tried again
    // until another page comes first or reset() is called.
    renderedPage_ = firstPage->selfValue();
    const std::optional<QByteArray> bytes = pageData ? pageData(firstPage) : std::nullopt;
    if (!bytes || bytes->isEmpty()) return false;
    const std::optional<QByteArray> jpeg =
        TSRThumbnailMaker::thumbnailDataForImageData(*bytes, nullptr, nullptr, kCoverDimension, kCoverByteSize);
    if (!jpeg) return false;
    BinaryBlob* blob = coverBlob(comicBook);
    if (!blob || !blob->setData(*jpeg)) return false;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(ZEPHArtworkCoverThumbnailUpdated), comicBook);
    return true;
}

}  // namespace vlm
