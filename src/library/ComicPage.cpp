/*
 * Gives a comic page its thumbnail, its image properties and the label that shows the thumbnail
 * over the page number. Key-value access handles the keys computed or held here and passes the
 * others to ManagedObject, which stores the display order, the bookmark and the archived
 * properties. The label is built on demand and cached; it is dropped when the thumbnail or the
 * order is set or the object turns into a fault. ComicPageLabel::render paints it into an image.
 */
#include "library/ComicPage.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/Archiver.h"

namespace vlm {

namespace {

// The ribbon's coordinates are written for a square of 12, so a new size needs a new path as well.
constexpr int kBookmarkSide = 12;

QImage bookmarkMark() {
    QImage image(kBookmarkSide, kBookmarkSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath ribbon;
    ribbon.moveTo(2, 0);
    ribbon.lineTo(10, 0);
    ribbon.lineTo(10, 12);
    // The notch: the lower edge rises from y 12 at both sides to y 8 in the middle.
    ribbon.lineTo(6, 8);
    ribbon.lineTo(2, 12);
    ribbon.closeSubpath();
    p.fillPath(ribbon, QColor(200, 30, 30));
    return image;
}

// Brings the longer side to 128, enlarging small images too, and rounds the other side up: 1024 x
// 300 has a scale of 0.125 and gives 128 x 38. An empty image gives a null one.
QImage scaledThumbnail(const QImage& thumbnail) {
    const int longer = std::max(thumbnail.width(), thumbnail.height());
    if (longer <= 0) return {};
    const float scale = 128.0f / float(longer);
    const QSize size(std::max(1, int(std::ceil(float(thumbnail.width()) * scale))),
                     std::max(1, int(std::ceil(float(thumbnail.height()) * scale))));
    return thumbnail.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QImage ComicPageLabel::render() const {
    QFont font;
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    // Drops the line break that imageWithDisplayOrder puts before the number: "\n7" becomes "7".
    const QString number = text.mid(1);
    const int markWidth = hasBookmark ? kBookmarkSide + 2 : 0;
    const int lineWidth = markWidth + metrics.horizontalAdvance(number);
    // The wider of thumbnail and text line decides. With a thumbnail 86 wide and a number 12 wide
    // plus the bookmark's 14, the line is 26, starts at x 30 and has its number at 44. The 1 keeps
    // the image from having no width, which could not be painted on.
    const int width = std::max({thumbnail.width(), lineWidth, 1});
    const int lineHeight = std::max(metrics.height(), hasBookmark ? kBookmarkSide : 0);
    const int height = thumbnail.height() + lineHeight;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    if (!thumbnail.isNull()) p.drawImage((width - thumbnail.width()) / 2, 0, thumbnail);
    int x = (width - lineWidth) / 2;
    const int y = thumbnail.height();
    if (hasBookmark) {
        p.drawImage(x, y + (lineHeight - kBookmarkSide) / 2, bookmarkMark());
        x += markWidth;
    }
    p.setFont(font);
    p.drawText(QRect(x, y, width - x, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, number);
    return image;
}

QVariant ComicPage::valueForKey(const QString& key) const {
    // Missing thumbnails and bytes are given out as an invalid QVariant, not as one wrapping a
    // null image or array.
    if (key == QLatin1String("thumbnail")) return thumbnail_.isNull() ? QVariant() : QVariant(thumbnail_);
    if (key == QLatin1String("thumbnailData")) return thumbnailData_.isNull() ? QVariant() : QVariant(thumbnailData_);
    if (key == QLatin1String("imageProperties")) {
        const auto properties = imageProperties();
        return properties ? QVariant(*properties) : QVariant();
    }
    if (key == QLatin1String("imageWithDisplayOrder")) return QVariant::fromValue(imageWithDisplayOrder());
    return ManagedObject::valueForKey(key);
}

// The two thumbnail keys report success whatever the value; one that cannot convert to an image
// clears the thumbnail. Image properties take a map, or null to clear them, and refuse other types
// without a change.
bool ComicPage::setValueForKey(const QString& key, const QVariant& value) {
    if (key == QLatin1String("thumbnail")) {
        setThumbnail(value.value<QImage>());
        return true;
    }
    if (key == QLatin1String("thumbnailData")) {
        setThumbnailData(value.toByteArray());
        return true;
    }
    if (key == QLatin1String("imageProperties")) {
        if (isNullValue(value)) return setImageProperties(std::nullopt);
        if (value.typeId() != QMetaType::QVariantMap) return false;
        return setImageProperties(value.toMap());
    }
    return ManagedObject::setValueForKey(key, value);
}

// Names the keys whose changes also change a computed key, so that observers of the label hear of
// a new order, thumbnail or bookmark.
QStringList ComicPage::keyPathsForValuesAffectingValueForKey(const QString& key) const {
    if (key == QLatin1String("imageWithDisplayOrder"))
        return {QStringLiteral("displayOrder"), QStringLiteral("thumbnail"), QStringLiteral("bookmark")};
    if (key == QLatin1String("imageProperties")) return {QStringLiteral("imagePropertiesData")};
    if (key == QLatin1String("thumbnail")) return {QStringLiteral("thumbnailData")};
    return ManagedObject::keyPathsForValuesAffectingValueForKey(key);
}

void ComicPage::setThumbnail(const QImage& image) {
    willChangeValueForKey(QStringLiteral("thumbnail"));
    thumbnail_ = image;
    // Dropped before the change is announced, so an observer that reads the label in response gets
    // one with the new image.
    label_.reset();
    didChangeValueForKey(QStringLiteral("thumbnail"));
}

void ComicPage::setThumbnailData(const QByteArray& data) {
    willChangeValueForKey(QStringLiteral("thumbnailData"));
    thumbnailData_ = data;
    didChangeValueForKey(QStringLiteral("thumbnailData"));
    // Decodes the bytes after they are stored. Bytes that are no readable image are kept, but the
    // thumbnail becomes null.
    setThumbnail(data.isEmpty() ? QImage() : QImage::fromData(data));
}

int ComicPage::displayOrder() const {
    return int(ManagedObject::valueForKey(QStringLiteral("displayOrder")).toLongLong());
}

void ComicPage::setDisplayOrder(int order) {
    ManagedObject::setValueForKey(QStringLiteral("displayOrder"), qint64(order));
    label_.reset();
}

bool ComicPage::isOversized() const { return ManagedObject::valueForKey(QStringLiteral("isOversized")).toBool(); }

// Absent when nothing is stored, when the bytes cannot be unarchived and when they hold something
// other than a map.
std::optional<QVariantMap> ComicPage::imageProperties() const {
    const QByteArray data = ManagedObject::valueForKey(QStringLiteral("imagePropertiesData")).toByteArray();
    if (data.isEmpty()) return std::nullopt;
    const auto value = Archiver::unarchiveObject(data);
    if (!value || value->typeId() != QMetaType::QVariantMap) return std::nullopt;
    return value->toMap();
}

bool ComicPage::setImageProperties(const std::optional<QVariantMap>& properties) {
    if (!properties) return ManagedObject::setValueForKey(QStringLiteral("imagePropertiesData"), QVariant());
    const auto data = Archiver::archivedData(*properties);
    // A failed archiving returns before the store is touched, so the earlier properties remain.
    if (!data) return false;
    return ManagedObject::setValueForKey(QStringLiteral("imagePropertiesData"), *data);
}

// Rebuilds the cached label when the order or bookmark differs from what it was built with; a new
// thumbnail is not compared here, since setThumbnail drops the label itself. The reference points
// into the cache, so copy the label to keep it past the next change of the page.
const ComicPageLabel& ComicPage::imageWithDisplayOrder() const {
    const int order = displayOrder();
    const bool bookmarked = objectForKey(QStringLiteral("bookmark")) != nullptr;
    // Keyed by what it shows, so an undo or a renumbering elsewhere is seen too.
    if (!label_ || labelOrder_ != order || labelBookmark_ != bookmarked) {
        ComicPageLabel label;
        label.text = QStringLiteral("\n%1").arg(order);
        label.hasBookmark = bookmarked;
        label.thumbnail = scaledThumbnail(thumbnail_);
        label_ = std::move(label);
        labelOrder_ = order;
        labelBookmark_ = bookmarked;
    }
    return *label_;
}

// Only the label is dropped; the thumbnail and its bytes stay in memory, and the next request
// builds the label again.
void ComicPage::didTurnIntoFault() { label_.reset(); }

}  // namespace vlm
