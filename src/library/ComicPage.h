// The record of one page image of a comic.
//
// The thumbnail (an image and its JPEG bytes) lives in memory only. The
// label the reader's page drawer shows ("imageWithDisplayOrder": the
// thumbnail, a line break, the bookmark mark when the page has a bookmark,
// and the page number, centred) is made on first use and kept until the
// display order, the thumbnail or the bookmark changes. "imageProperties"
// is the dictionary archived in "imagePropertiesData".
#pragma once

#include <QByteArray>
#include <QImage>
#include <QVariantMap>
#include <optional>

#include "platform/ManagedObject.h"

namespace vlm {

// The page-drawer label: `text` is "\n" followed by the display order; the
// thumbnail (scaled so its longer side is 128) stands before it and the
// bookmark mark after the line break.
struct ComicPageLabel {
    QImage thumbnail;      // null without a thumbnail
    bool hasBookmark = false;
    QString text;
    Qt::Alignment alignment = Qt::AlignHCenter;

    // The label drawn as one image (transparent background).
    QImage render() const;
};

class ComicPage : public ManagedObject {
public:
    QVariant valueForKey(const QString& key) const override;
    bool setValueForKey(const QString& key, const QVariant& value) override;
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;

    const QImage& thumbnail() const { return thumbnail_; }
    void setThumbnail(const QImage& image);
    const QByteArray& thumbnailData() const { return thumbnailData_; }
    // Also sets the thumbnail to the image the bytes make (none for none).
    void setThumbnailData(const QByteArray& data);

    int displayOrder() const;
    void setDisplayOrder(int order);
    bool isOversized() const;

    // Absent when no data is stored or it cannot be read.
    std::optional<QVariantMap> imageProperties() const;
    // False when the dictionary cannot be archived (nothing is stored then).
    bool setImageProperties(const std::optional<QVariantMap>& properties);

    const ComicPageLabel& imageWithDisplayOrder() const;

    void didTurnIntoFault() override;

private:
    QImage thumbnail_;
    QByteArray thumbnailData_;
    mutable std::optional<ComicPageLabel> label_;
    mutable int labelOrder_ = 0;
    mutable bool labelBookmark_ = false;
};

}  // namespace vlm

Q_DECLARE_METATYPE(vlm::ComicPageLabel)
