// Small services shared across the program: unique paths, drag images with a
// count badge, bitmap images, file-manager icons made from covers, and the
// rounded-rectangle outline. No state is kept between calls.
//
// File-manager icons: a comic's cover becomes its icon through the
// freedesktop thumbnail cache ($XDG_CACHE_HOME/thumbnails/large/<md5 of the
// file URI>.png, carrying Thumb::URI and Thumb::MTime), which file managers
// show in place of an icon. The file itself is never touched. There are no
// label colours on Linux: every file reads as unlabelled.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <optional>

namespace vlm {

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
};

}  // namespace vlm
