// The cover thumbnail a reading window renders from its first visible page.
//
// Each window keeps the page it last rendered as the cover, so a comic's
// cover is rendered and stored once per opening and again only when another
// page becomes the first visible one (a drop, a name sort). A new cover is
// stored as the comic's cover blob and announced on the main thread with
// "ZEPHArtworkCoverThumbnailUpdated" (object: the comic record); a page
// without bytes, or bytes that make no image, store and announce nothing.
#pragma once

#include <QByteArray>
#include <QVariant>
#include <functional>
#include <optional>

namespace vlm {

class ManagedObject;

class ComicCoverThumbnail {
public:
    static constexpr quint32 kCoverDimension = 512;
    static constexpr quint32 kCoverByteSize = 51200;

    using PageData = std::function<std::optional<QByteArray>(const ManagedObject* page)>;

    // Brings the comic's cover up to date from `firstPage` (none: nothing
    // happens). Answers whether a new cover was stored and announced.
    bool update(ManagedObject* comicBook, ManagedObject* firstPage, const PageData& pageData);

    const ManagedObject* renderedPage() const;
    // Forgets the rendered page, so the next update renders again.
    void reset() { renderedPage_ = QVariant(); }

private:
    QVariant renderedPage_;  // keeps the record alive, so its address is never reused
};

}  // namespace vlm
