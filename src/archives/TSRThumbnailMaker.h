// Thumbnails, image properties and square icon images from encoded image bytes.
//
// Stateless and safe to call from several threads at once. Decoding goes
// through Qt's image readers, restricted to the page formats a comic holds
// (JPEG, PNG, GIF, TIFF, BMP, WebP); every dimension read from a file is
// checked against fixed limits before anything is allocated for it. Bytes
// that are no readable image give an absent result and leave every
// out-parameter untouched.
//
// Image properties use the image library's key names ("PixelWidth",
// "PixelHeight", "Orientation", ...); the image type is a type identifier
// such as "public.jpeg", whose last dot-separated part serves as a file
// extension.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace vlm {

class TSRThumbnailMaker {
public:
    // An image recognised in its bytes: the decoder to use and the stored size
    // (before any orientation is applied).
    struct ImageSource {
        QByteArray data;
        QByteArray format;  // Qt's reader name, e.g. "jpeg"
        QSize size;
    };

    // The image source for the bytes, or absent when they are no readable image
    // of a supported format or exceed the size limits.
    static std::optional<ImageSource> imageSource(const QByteArray& data);

    // A JPEG (quality 1.0) of the first image, upright, its longer side at most
    // `dimension` (never enlarged). `byteSize` is accepted for callers' sake and
    // not used. Properties and type are handed out when asked, before the
    // thumbnail is made.
    static std::optional<QByteArray> thumbnailDataForImageData(const QByteArray& data,
                                                               QVariantMap* imageProperties,
                                                               QString* imageType, quint32 dimension,
                                                               quint32 byteSize);
    static std::optional<QByteArray> thumbnailDataForImageSource(const ImageSource& source,
                                                                 QVariantMap* imageProperties,
                                                                 QString* imageType,
                                                                 quint32 dimension, quint32 byteSize);

    // Properties and type of the first image without decoding its pixels.
    static void getImageProperties(QVariantMap* imageProperties, QString* imageType,
                                   const QByteArray& data);

    // A dimension x dimension PNG with the picture scaled to fit, centred, and
    // transparent margins beside it (the icon format of the desktop), written
    // for speed (archives/FastPngWriter.h).
    static std::optional<QByteArray> squareThumbnailDataForImageData(const QByteArray& data,
                                                                     quint32 dimension);

    // What a new comic takes from its first page, from one decode of it: the
    // thumbnail of thumbnailDataForImageData at `dimension`, and, unless
    // `squareDimension` is 0, the square of squareThumbnailDataForImageData at
    // that side as an image (premultiplied ARGB), left for the caller to
    // store. Absent when the bytes are no image or the thumbnail fails.
    struct CoverImages {
        QByteArray thumbnail;
        QImage square;
    };
    static std::optional<CoverImages> coverImagesForImageData(const QByteArray& data, quint32 dimension,
                                                              quint32 squareDimension);
};

// The display name of an image-property key or image type identifier; the
// key itself when there is none.
QString ImageIOLocalizedString(const QString& key);

}  // namespace vlm
