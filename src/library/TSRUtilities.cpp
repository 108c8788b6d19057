#include "library/TSRUtilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include "archives/FastPngWriter.h"
#include "archives/ZEPHArchive.h"
#include "archives/ZEPHPageDataCache.h"
#include "library/Resources.h"
#include "platform/ManagedObjectContext.h"
#include "platform/Predicate.h"
#include "platform/StandardFolders.h"
#include "platform/StringCompare.h"

namespace vlm {

namespace {

// "dir/name.ext" -> "dir/name N.ext"; "dir/name" -> "dir/name N".
QString counted(const QString& path, int counter) {
    const QFileInfo info(path);
    // Only the last extension is split off, so "a.tar.gz" with 2 becomes "a.tar 2.gz". A name such
    // as ".hidden" has no base name before its dot, so it counts as having no extension and
    // becomes ".hidden 1".
    const QString suffix = info.suffix();
    QString base = path;
    if (!suffix.isEmpty() && !info.completeBaseName().isEmpty()) base.chop(suffix.size() + 1);
    QString result = QStringLiteral("%1 %2").arg(base).arg(counter);
    if (!suffix.isEmpty() && !info.completeBaseName().isEmpty()) result += QLatin1Char('.') + suffix;
    return result;
}

// lstat looks at a link itself, so a link whose target is gone still occupies its name.
bool somethingAt(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QImage badge(unsigned count) {
    const QString text = QString::number(count);
    QFont font;
    font.setBold(true);
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const int height = 20;
    // Never narrower than it is high, so a short number gets a round badge; a text 21 pixels wide
    // gives 33.
    const int width = std::max(height, metrics.horizontalAdvance(text) + 12);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(220, 40, 40));
    // The inset of 0.75 is half the pen's width, which keeps the outline inside the image. The
    // radius of 9.25 is half the drawn height and turns the ends into half circles.
    p.drawRoundedRect(QRectF(0.75, 0.75, width - 1.5, height - 1.5), (height - 1.5) / 2, (height - 1.5) / 2);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, text);
    return image;
}

}  // namespace

QString TSRUtilities::uuidString() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Reports a name that was free when looked at and reserves nothing; createFileWithUniqueCounter
// claims the name it returns.
std::optional<QString> TSRUtilities::pathWithUniqueCounter(const QString& path) {
    if (!somethingAt(path)) return path;
    for (int counter = 1; counter <= kMaxUniqueCounter; ++counter) {
        const QString candidate = counted(path, counter);
        if (!somethingAt(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<QString> TSRUtilities::createFileWithUniqueCounter(const QString& path) {
    // Counter 0 stands for the path itself. O_EXCL makes the test and the creation one step, so
    // there is no separate look beforehand.
    for (int counter = 0; counter <= kMaxUniqueCounter; ++counter) {
        const QString candidate = counter == 0 ? path : counted(path, counter);
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Only a taken name is worth another number; an error such as a missing folder would meet
        // the next candidates too.
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

QImage TSRUtilities::dragImage(const QImage& image, unsigned count) {
    QImage picture = image;
    // A null image cannot be drawn, so the bundled picture and then a plain grey square stand in
    // for it.
    if (picture.isNull()) picture.load(resourcePath(QStringLiteral("images/Vellumine48x48.png")));
    if (picture.isNull()) {
        picture = QImage(48, 48, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(240, 240, 240));
    }
    const QImage mark = badge(count);
    // Wide enough for both side by side although they overlap by five: a 48 pixel picture and a 20
    // pixel badge give 68, with the badge covering 43 to 62.
    QImage result(picture.width() + mark.width(), std::max(picture.height(), mark.height()),
                  QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter p(&result);
    p.setOpacity(0.7);
    p.drawImage(0, 0, picture);
    // The opacity applies to whatever is drawn next, so it is reset to keep the badge solid.
    p.setOpacity(1.0);
    // Over the image's right edge by five pixels, at the top.
    p.drawImage(picture.width() - 5, 0, mark);
    return result;
}

std::optional<QImage> TSRUtilities::createBitmapContext(int width, int height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    // Computed in 64 bits so that the limit can be tested at all: 30000 by 30000 needs 3600000000
    // bytes, which is over the int maximum, and gives an absent result.
    const qint64 rowBytes = qint64(width) * 4;
    if (rowBytes > std::numeric_limits<int>::max() || rowBytes * height > std::numeric_limits<int>::max())
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return std::nullopt;
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::transparent);
    return image;
}

// The hash is taken over the percent-encoded URI of the absolute path, so a relative and an
// absolute spelling of one file share an icon. setCustomIcon writes the same URI into the image,
// and the two have to stay identical for file managers to match them.
QString TSRUtilities::customIconPath(const QString& path) {
    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
    const QByteArray md5 = QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex();
    return userCacheFolder() + QStringLiteral("/thumbnails/large/") + QString::fromLatin1(md5) + QStringLiteral(".png");
}

bool TSRUtilities::setCustomIcon(const QImage& image, const QString& path) {
    if (image.isNull() || path.isEmpty()) return false;
    const QFileInfo comic(path);
    if (!comic.exists()) return false;

    const QString target = customIconPath(path);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder)) return false;
    ::chmod(QFile::encodeName(QFileInfo(folder).absolutePath()).constData(), 0700);
    ::chmod(QFile::encodeName(folder).constData(), 0700);

    QImage icon = image;
    if (icon.width() > 256 || icon.height() > 256)
        icon = icon.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    // The thumbnail standard's keys travel as PNG text chunks.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    const std::optional<QByteArray> png =
        fastPngData(icon, {{"Thumb::URI", uri},
                           {"Thumb::MTime", QByteArray::number(comic.lastModified().toSecsSinceEpoch())},
                           {"Software", "Vellumine"}});
    if (!png) return false;
    // Written beside its place and renamed into it, as the thumbnail
    // standard asks; a cache file needs no flush to the disk.
    QByteArray temp = QFile::encodeName(target) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool written = ::fchmod(fd, 0600) == 0;
    for (qsizetype done = 0; written && done < png->size();) {
        const ssize_t n = ::write(fd, png->constData() + done, size_t(png->size() - done));
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += n;
    }
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

bool TSRUtilities::setCustomIconData(const QByteArray& data, const QString& path) {
    if (data.isEmpty() || path.isEmpty()) return false;
    QImage image;
    // Bytes that do not decode as an image end here, before anything is created on disk.
    if (!image.loadFromData(data)) return false;
    return setCustomIcon(image, path);
}

unsigned TSRUtilities::finderLabelColorOfPath(const QString&) { return 0; }

bool TSRUtilities::setFinderLabelColor(unsigned label, const QString& path) {
    return label == finderLabelColorOfPath(path);
}

QPainterPath TSRUtilities::bezierPathWithRoundedRect(const QRectF& rect, float radius) {
    QPainterPath path;
    appendBezierPathWithRoundedRect(path, rect, radius);
    return path;
}

void TSRUtilities::appendBezierPathWithRoundedRect(QPainterPath& path, const QRectF& rect, float radius) {
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // Leaves the given path as it was; shapes already in it are kept in the other cases too.
    if (w <= 0 || h <= 0) return;
    if (radius <= 0) {
        path.addRect(rect);
        return;
    }
    // A 100 by 40 rectangle with radius 30 gets 20, so opposite corners meet but never overlap.
    const double r = double(std::min(radius, float(std::min(w, h) / 2)));
    // Counter-clockwise in a y-up space, from the middle of the top edge:
    // top-left, bottom-left, bottom-right, top-right corners. QPainterPath
    // measures arc angles with y pointing down, so in y-up terms each quarter
    // arc is a sweep of -90 degrees.
    const auto corner = [&](double cx, double cy, double startAngle) {
        // arcTo first draws a line from the current point to the start of the arc, which is how
        // the straight edges arise.
        path.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), startAngle, -90);
    };
    // For a 100 by 40 rectangle at the origin with radius 10, the outline starts at (50, 40), runs
    // to (10, 40), curves to (0, 30), goes down to (0, 10) and so on round; closeSubpath draws the
    // last half of the top edge.
    path.moveTo(x + w / 2, y + h);
    corner(x + r, y + h - r, 270);
    corner(x + r, y + r, 180);
    corner(x + w - r, y + r, 90);
    corner(x + w - r, y + h - r, 0);
    path.closeSubpath();
}

QString TSRUtilities::cacheURIForComicPage(const ManagedObject* page, const ManagedObject* book) {
    if (!page || !book) return {};
    const QString path = book->valueForKeyPath(QStringLiteral("docInfo.url")).toString();
    if (path.isEmpty()) return {};
    // With the size in the key, a page replaced under the same name by one of another size does
    // not pick up the old bytes.
    return ZEPHPageDataCache::pageKey(path, page->valueForKey(QStringLiteral("name")).toString(),
                                      quint64(page->valueForKey(QStringLiteral("uncompressedSize")).toLongLong()));
}

QString TSRUtilities::cacheURIForThumbnailOfComicPage(const ManagedObject* page, const ManagedObject* book) {
    const QString key = cacheURIForComicPage(page, book);
    // An empty key is passed on as it is, so that callers can still recognise it.
    return key.isEmpty() ? key : ZEPHPageDataCache::thumbnailKey(key);
}

std::optional<QByteArray> TSRUtilities::getDataForComicPage(const ManagedObject* page, const ZEPHArchive& archive) {
    if (!page) return std::nullopt;
    return getDataForPage(cacheURIForComicPage(page, page->objectForKey(QStringLiteral("book"))),
                          page->valueForKey(QStringLiteral("name")).toString(), archive);
}

std::optional<QByteArray> TSRUtilities::getDataForPage(const QString& key, const QString& name,
                                                       const ZEPHArchive& archive) {
    if (!key.isEmpty())
        if (auto cached = ZEPHPageDataCache::fetchDataWithUid(key)) return cached;
    auto bytes = archive.extractArchivedFilename(name);
    if (!bytes) return std::nullopt;
    if (!key.isEmpty()) ZEPHPageDataCache::insertData(*bytes, key);
    return bytes;
}

namespace {

ManagedObject* firstNamed(ManagedObjectContext* context, const QString& entity, const QString& name, bool* ok) {
    FetchRequest request(entity, Predicate::parse(QStringLiteral("name == %@"), {name}));
    request.fetchLimit = 1;
    const auto found = context->executeFetchRequest(request);
    // Tells a query that ran and found nothing from one that did not parse or failed; the returned
    // pointer is null in both cases.
    if (ok) *ok = found.has_value() && request.predicate;
    if (!found || !request.predicate || found->empty()) return nullptr;
    return found->front();
}

}  // namespace

void TSRUtilities::updateObject(ManagedObject* record, const QString& key, const QString& entityName,
                                const QString& oldName, const QString& newName, ManagedObjectContext* context) {
    if (!record || !context || !record->entity()) return;
    const RelationshipDescription* relationship = record->entity()->relationship(key);
    // Also what makes it sound to put key into the query text further down.
    if (!relationship || relationship->isToMany) return;

    const QString trimmed = newName.trimmed();
    const bool hasNew = !trimmed.isEmpty();
    const bool hasOld = !oldName.isEmpty();
    // Compares with the trimmed name, so changing "Saga" to " Saga " does nothing.
    if ((!hasOld && !hasNew) || (hasOld && oldName == trimmed)) return;

    ManagedObject* oldRecord = hasOld ? firstNamed(context, entityName, oldName, nullptr) : nullptr;
    ManagedObject* newRecord = nullptr;
    if (hasNew) {
        newRecord = firstNamed(context, entityName, trimmed, nullptr);
        if (!newRecord) {
            newRecord = context->insertNewObject(entityName);
            // Returns before the reference is touched, so the record keeps its old one.
            if (!newRecord) return;
            newRecord->setValueForKey(QStringLiteral("name"), trimmed);
        }
    }
    // Has to come before the search for remaining users, or this record would itself count as one
    // and keep the old record alive.
    record->setValueForKey(key, newRecord ? newRecord->selfValue() : QVariant());

    // The comparison with newRecord keeps the record just assigned from being deleted when both
    // names lead to the same one.
    if (oldRecord && oldRecord != newRecord && !oldRecord->valueForKey(QStringLiteral("isDefault")).toBool()) {
        // The key was checked above to be one of the entity's relationships,
        // and the name travels as a value.
        FetchRequest users(record->entity()->name(),
                           Predicate::parse(key + QStringLiteral(".name == %@"), {oldName}));
        // One remaining user is enough to keep the old record, so there is no need to fetch more.
        users.fetchLimit = 1;
        const auto found = users.predicate ? context->executeFetchRequest(users) : std::nullopt;
        // Deletes only on a successful, empty result; a query that fails or does not parse leaves
        // the old record in place.
        if (found && found->empty()) context->deleteObject(oldRecord);
    }
    context->processPendingChanges();
}

unsigned TSRUtilities::typeOfAttribute(const QString& keyPath, const QString& entityName,
                                       const ManagedObjectContext* context, bool* isToMany) {
    // Set before the context is tested, so the caller gets a defined value even without a context.
    if (isToMany) *isToMany = false;
    if (!context) return 0;
    return unsigned(context->model().typeOfAttribute(keyPath, entityName, isToMany));
}

// The qualifier is needed: inside the class the bare name means this very method, which would call
// itself without end.
int TSRUtilities::compareNumerically(const QString& a, const QString& b) { return vlm::compareNumerically(a, b); }

}  // namespace vlm
