// The file: signature, IHDR, the text chunks, one IDAT holding the whole
// zlib stream, IEND. Each chunk is its length, type, data and the CRC-32 of
// type and data, all numbers big-endian.
#include "archives/FastPngWriter.h"

#include <zlib.h>

#include <limits>

namespace vlm {

namespace {

void appendUint32(QByteArray& out, quint32 v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

void appendChunk(QByteArray& out, const char type[4], const QByteArray& data) {
    appendUint32(out, quint32(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out.constData() + start),
                            uInt(out.size() - start));
    appendUint32(out, quint32(crc));
}

bool validKeyword(const QByteArray& keyword) {
    return !keyword.isEmpty() && keyword.size() <= 79 && !keyword.contains('\0');
}

// Every row as its filter byte (1, Sub) and each byte less the byte of the
// pixel to its left.
QByteArray subFilteredRows(const QImage& image, int bytesPerPixel) {
    const qsizetype rowBytes = qsizetype(image.width()) * bytesPerPixel;
    QByteArray out(qsizetype(image.height()) * (rowBytes + 1), Qt::Uninitialized);
    auto* o = reinterpret_cast<uchar*>(out.data());
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        *o++ = 1;
        for (qsizetype x = 0; x < bytesPerPixel; ++x) *o++ = row[x];
        for (qsizetype x = bytesPerPixel; x < rowBytes; ++x) *o++ = uchar(row[x] - row[x - bytesPerPixel]);
    }
    return out;
}

std::optional<QByteArray> deflated(const QByteArray& raw) {
    if (raw.size() > qsizetype(std::numeric_limits<int>::max())) return std::nullopt;
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return std::nullopt;
    const uLong bound = deflateBound(&stream, uLong(raw.size()));
    if (bound > uLong(std::numeric_limits<int>::max())) {
        deflateEnd(&stream);
        return std::nullopt;
    }
    QByteArray out(qsizetype(bound), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
    stream.avail_in = uInt(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    out.truncate(qsizetype(written));
    return out;
}

}  // namespace

std::optional<QByteArray> fastPngData(const QImage& image, const PngTextChunks& texts) {
    if (image.isNull()) return std::nullopt;
    for (const auto& [keyword, text] : texts)
        if (!validKeyword(keyword)) return std::nullopt;
    // Rows of at most 2 GB in all, which zlib takes in one call.
    if (qint64(image.width()) * image.height() * 4 >= qint64(std::numeric_limits<int>::max())) return std::nullopt;
    const bool alpha = image.hasAlphaChannel();
    const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (pixels.isNull()) return std::nullopt;
    const std::optional<QByteArray> compressed = deflated(subFilteredRows(pixels, alpha ? 4 : 3));
    if (!compressed) return std::nullopt;

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendUint32(header, quint32(pixels.width()));
    appendUint32(header, quint32(pixels.height()));
    // 8 bits per sample; colour type 6 (RGBA) or 2 (RGB); deflate; adaptive
    // filtering (the only method); no interlace.
    header.append(char(8)).append(char(alpha ? 6 : 2)).append(char(0)).append(char(0)).append(char(0));
    appendChunk(png, "IHDR", header);
    for (const auto& [keyword, text] : texts) appendChunk(png, "tEXt", keyword + '\0' + text);
    appendChunk(png, "IDAT", *compressed);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

}  // namespace vlm
