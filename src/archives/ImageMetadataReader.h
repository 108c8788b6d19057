// The metadata groups of an image file's header, read without decoding pixels:
// resolution, the JFIF and PNG density records and the EXIF/TIFF tags of a
// camera picture, under the image library's key names ("DPIWidth", "{JFIF}",
// "{TIFF}", "{Exif}", "{PNG}").
//
// The input is outside data: every offset and length is checked against the
// bytes at hand, and the walk over segments, chunks and directory entries is
// bounded, so damaged headers give fewer properties, never a crash or a hang.
#pragma once

#include <QByteArray>
#include <QVariantMap>

namespace vlm {

class ImageMetadataReader {
public:
    // Properties to add to those of the first image, for a file of the given
    // reader format ("jpeg", "png", "tiff", ...); empty when there are none.
    static QVariantMap read(const QByteArray& data, const QByteArray& format);
};

}  // namespace vlm
