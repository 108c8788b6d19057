/*
 * Encodes small images in memory, adds an orientation tag to finished JPEG bytes and decodes
 * results for comparison. The JPEG makers draw an RGB32 image and pass it to encodeImage;
 * withExifOrientation then edits the encoded bytes without touching the pixels.
 */
#include "ImageFixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace vlm::test {

QByteArray encodeImage(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

QByteArray makeJpeg(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return encodeImage(image, "jpeg");
}

QByteArray makeSplitJpeg(int width, int height, QColor left, QColor right) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(right);
    QPainter p(&image);
    // Painted over the right colour; with an odd width the spare column stays right, so width 5
    // gives 2 left and 3 right.
    p.fillRect(0, 0, width / 2, height, left);
    p.end();
    return encodeImage(image, "jpeg");
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation) {
    // Little-endian TIFF header, one IFD with the orientation tag (0x0112, SHORT).
    QByteArray tiff = QByteArray::fromHex("49492a0008000000" "0100" "12010300" "01000000");
    // A SHORT fills only the first two bytes of the four-byte value field, so two zeros pad it.
    tiff.append(char(orientation)).append('\0').append(2, '\0');
    tiff.append(4, '\0');  // no next IFD
    QByteArray app1 = QByteArray("Exif", 4).append(2, '\0') + tiff;
    // The length counts its own two bytes but not the marker: 6 bytes of Exif prefix and 26 of
    // TIFF give 34, written as 00 22.
    const int length = app1.size() + 2;
    QByteArray segment = QByteArray::fromHex("ffe1");
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(app1);
    QByteArray out = jpeg;
    out.insert(2, segment);  // right after SOI
    return out;
}

QImage decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Pixels come back as stored, so an orientation tag does not turn the result.
    reader.setAutoTransform(false);
    return reader.read();
}

}  // namespace vlm::test
