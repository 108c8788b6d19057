// Small services shared across the program: unique paths, drag images with a
// count badge, bitmap images, file-manager icons made from covers, and the
// rounded-rectangle outline, the page-data cache keys and page fetch, the
// find-or-create of reference records by name, and key-path introspection.
// No state is kept between calls (the page-data cache is the archives').
//
// File-manager icons: a comic's cover becomes its icon through the
// freedesktop thumbnail cache ($XDG_CACHE_HOME/thumbnails/large/<md5 of the
// file URI>.png, carrying Thumb::URI and Thumb::MTime, written for speed by
// archives/FastPngWriter.h), which file managers show in place of an icon. The file itself is never touched. There are no
// label colours on Linux: every file reads as unlabelled.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <optional>

namespace vlm {

class ManagedObject;
class ManagedObjectContext;
class ZEPHArchive;

class TSRUtilities {
public:
    TSRUtilities() = delete;

    // A new UUID as 36 upper-case hexadecimal digits and hyphens.
    static QString uuidString();

    // `path` when nothing exists there, else "<path without extension> N.<ext>"
    // with the first free N from 1 ("Comic.cbz", "Comic 1.cbz", ...). A name
    // without extension gets "Comic 1". Gives up (absent) after
    // kMaxUniqueCounter tries.
    static std::optional<QString> pathWithUniqueCounter(const QString& path);
    // Like pathWithUniqueCounter, but creates the file exclusively (no
    // following a link put there, no race with another writer) and answers its
    // path; the file is empty and open nowhere.
    static std::optional<QString> createFileWithUniqueCounter(const QString& path);
    static constexpr int kMaxUniqueCounter = 10000;

    // The image (or the application's "Vellumine48x48" image) at 0.7 opacity
    // with a count badge over its right edge.
    static QImage dragImage(const QImage& image, unsigned count);

    // A premultiplied RGBA bitmap of that size, cleared to transparent; absent
    // for a non-positive size or one whose byte count would overflow.
    static std::optional<QImage> createBitmapContext(int width, int height);

    // The comic file's icon from an image; false when it could not be stored.
    static bool setCustomIcon(const QImage& image, const QString& path);
    static bool setCustomIconData(const QByteArray& data, const QString& path);
    // The freedesktop thumbnail file that stands for the icon of `path`.
    static QString customIconPath(const QString& path);
    // Label colours: always 0; setting succeeds only for 0 (nothing is stored).
    static unsigned finderLabelColorOfPath(const QString& path);
    static bool setFinderLabelColor(unsigned label, const QString& path);

    // The closed rounded rectangle of a y-up rectangle, counter-clockwise from
    // the middle of the top edge; the radius is clamped to half the shorter
    // side; an empty rectangle gives an empty path, a radius <= 0 the plain
    // rectangle.
    static QPainterPath bezierPathWithRoundedRect(const QRectF& rect, float radius);
    static void appendBezierPathWithRoundedRect(QPainterPath& path, const QRectF& rect, float radius);

    // The page-data cache key of a page of a comic: "<docInfo.url>.<page
    // name>.<uncompressed size>"; empty when the comic's path is unknown (a
    // key without it would be shared by every such comic).
    static QString cacheURIForComicPage(const ManagedObject* page, const ManagedObject* book);
    // The same key with the extension "thumbnail"; empty likewise.
    static QString cacheURIForThumbnailOfComicPage(const ManagedObject* page, const ManagedObject* book);
    // The page's bytes from the page-data cache, else extracted from the
    // archive (by the page's name) and then cached; absent without a page or
    // when extraction fails (nothing is cached then).
    static std::optional<QByteArray> getDataForComicPage(const ManagedObject* page, const ZEPHArchive& archive);
    // The same for the entry `name` under the cache key `key` (none: not
    // cached); touches no record, so it serves any thread.
    static std::optional<QByteArray> getDataForPage(const QString& key, const QString& name, const ZEPHArchive& archive);

    // Sets the record's reference `key` (genre, series, ...) by name: the
    // new name, trimmed, is looked up in `entityName` (the name bound as a
    // value, never part of the query text) or inserted; an empty name
    // clears the reference. The old record is deleted when it is not a
    // default record and a successful fetch finds no other record of the
    // same entity as `record` still referring to it. Nothing happens when
    // the names are the same, or when `key` is not a to-one relationship
    // of the record's entity.
    static void updateObject(ManagedObject* record, const QString& key, const QString& entityName,
                             const QString& oldName, const QString& newName, ManagedObjectContext* context);

    // The attribute type code of the key path's last key from the entity
    // (0 when there is none); *isToMany tells whether a link on the way is to-many.
    static unsigned typeOfAttribute(const QString& keyPath, const QString& entityName,
                                    const ManagedObjectContext* context, bool* isToMany = nullptr);

    // The library's numeric-aware string order (platform/StringCompare.h).
    static int compareNumerically(const QString& a, const QString& b);
};

}  // namespace vlm
