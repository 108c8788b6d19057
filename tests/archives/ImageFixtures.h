// Encoded images made by Qt for the archive tests: JPEG pages, PNGs with
// alpha, and JPEGs that carry an EXIF orientation tag.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>

namespace vlm::test {

// `image` encoded in `format` ("jpeg", "png", "tiff", ...); JPEG at quality 90.
QByteArray encodeImage(const QImage& image, const char* format);
// A width x height JPEG filled with `color`.
QByteArray makeJpeg(int width, int height, QColor color = QColor(200, 40, 40));
// A JPEG whose left half is `left` and right half is `right`.
QByteArray makeSplitJpeg(int width, int height, QColor left, QColor right);
// The JPEG with an APP1 EXIF segment holding only the orientation tag.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation);
// Decodes bytes (any format Qt reads); a null image when they are none.
QImage decode(const QByteArray& bytes);

}  // namespace vlm::test
