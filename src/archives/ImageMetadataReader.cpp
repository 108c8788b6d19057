/*
 * Collects header properties of JPEG, PNG and TIFF bytes in one QVariantMap. The format name picks
 * a walker: the JPEG one steps from marker to marker, the PNG one from chunk to chunk, and both
 * stop where pixel data begins. The payload of an EXIF segment and a whole TIFF file go through
 * the same directory reader. Reads outside the buffer answer 0 or an empty array, so the walkers
 * test ranges to decide when to stop. DPIWidth and DPIHeight may have several sources in one JPEG,
 * and the order of the inserts decides which one stays.
 */
#include "archives/ImageMetadataReader.h"

#include <cmath>

namespace vlm {

namespace {

// Also caps the chunks of a PNG; in a JPEG each fill byte uses up one step as well.
constexpr int kMaxSegments = 512;
constexpr int kMaxDirectoryEntries = 512;
// Limits the element count of every value type, not only text, so a list of rationals may span up
// to 8192 bytes.
constexpr quint32 kMaxTextLength = 1024;

// Bounds-checked big- or little-endian reads over one buffer.
class Bytes {
public:
    Bytes(const QByteArray& data, bool bigEndian = true) : d_(data), big_(bigEndian) {}
    qsizetype size() const { return d_.size(); }
    // The sum cannot overflow, because positions and lengths here come from fields of 32 bits or
    // fewer, widened to 64.
    bool has(qint64 pos, qint64 n) const { return pos >= 0 && n >= 0 && pos + n <= d_.size(); }
    quint8 u8(qint64 pos) const { return has(pos, 1) ? quint8(d_[pos]) : 0; }
    quint16 u16(qint64 pos) const {
        if (!has(pos, 2)) return 0;
        return big_ ? quint16(u8(pos) << 8 | u8(pos + 1)) : quint16(u8(pos + 1) << 8 | u8(pos));
    }
    quint32 u32(qint64 pos) const {
        if (!has(pos, 4)) return 0;
        // The cast comes before the shift because a quint16 would promote to a signed int. The
        // bytes 2A 00 00 00 read little-endian give 0 << 16 | 0x2A, which is 42.
        return big_ ? quint32(u16(pos)) << 16 | u16(pos + 2) : quint32(u16(pos + 2)) << 16 | u16(pos);
    }
    QByteArray mid(qint64 pos, qint64 n) const { return has(pos, n) ? d_.mid(pos, n) : QByteArray(); }

private:
    // A reference, not a copy: the array must outlive this object.
    const QByteArray& d_;
    bool big_;
};

// --- TIFF directories (inside EXIF segments) ---------------------------------

struct Tag {
    quint16 id;
    const char* key;
};

constexpr Tag kTiffTags[] = {
    {0x010F, "Make"},        {0x0110, "Model"},          {0x0112, "Orientation"},
    {0x011A, "XResolution"}, {0x011B, "YResolution"},    {0x0128, "ResolutionUnit"},
    {0x0131, "Software"},    {0x0132, "DateTime"},
};
constexpr Tag kExifTags[] = {
    {0x829A, "ExposureTime"},     {0x829D, "FNumber"},         {0x8827, "ISOSpeedRatings"},
    {0x9003, "DateTimeOriginal"}, {0x920A, "FocalLength"},     {0xA002, "PixelXDimension"},
    {0xA003, "PixelYDimension"},
};
constexpr quint16 kExifPointerTag = 0x8769;

const char* keyOf(quint16 id, const Tag* begin, const Tag* end) {
    for (const Tag* t = begin; t != end; ++t)
        if (t->id == id) return t->key;
    return nullptr;
}

// One directory entry's value: text, an unsigned number or a rational.
QVariant entryValue(const Bytes& tiff, qint64 entry) {
    const quint16 type = tiff.u16(entry + 2);
    const quint32 count = tiff.u32(entry + 4);
    // Bytes per element of the type; 0 marks a type that is not read, and its entry is dropped.
    const int unit = type == 2 ? 1 : type == 3 ? 2 : type == 4 ? 4 : type == 5 ? 8 : 0;
    if (unit == 0 || count == 0 || count > kMaxTextLength) return {};
    const qint64 length = qint64(unit) * count;
    // A value of up to 4 bytes sits in the entry itself; for a longer one the field holds its
    // offset. Three letters and a zero byte fit in place, while a single 8-byte rational is stored
    // elsewhere.
    const qint64 at = length <= 4 ? entry + 8 : qint64(tiff.u32(entry + 8));
    if (!tiff.has(at, length)) return {};
    switch (type) {
    case 2: {
        QByteArray text = tiff.mid(at, length);
        const qsizetype nul = text.indexOf('\0');
        if (nul >= 0) text.truncate(nul);
        return QString::fromUtf8(text.trimmed());
    }
    // Numbers with a count above 1 give their first element only.
    case 3: return int(tiff.u16(at));
    case 4: return qlonglong(tiff.u32(at));
    default: {
        const quint32 den = tiff.u32(at + 4);
        // An invalid QVariant makes readDirectory leave the key out, so a zero denominator never
        // reaches the division. 28/10 gives 2.8.
        if (den == 0) return {};
        return double(tiff.u32(at)) / double(den);
    }
    }
}

// Reads the directory at `offset`; answers the offset of the EXIF directory
// when it names one (0 otherwise).
quint32 readDirectory(const Bytes& tiff, quint32 offset, const Tag* begin, const Tag* end, QVariantMap& out) {
    if (!tiff.has(offset, 2)) return 0;
    const int count = std::min<int>(tiff.u16(offset), kMaxDirectoryEntries);
    quint32 exif = 0;
    for (int i = 0; i < count; ++i) {
        // Two bytes of count, then 12 per entry: in a directory at offset 8, the entry with i = 3
        // starts at 8 + 2 + 36 = 46.
        const qint64 entry = qint64(offset) + 2 + qint64(i) * 12;
        if (!tiff.has(entry, 12)) break;
        const quint16 id = tiff.u16(entry);
        if (id == kExifPointerTag) {
            exif = tiff.u32(entry + 8);
            continue;
        }
        if (const char* key = keyOf(id, begin, end)) {
            const QVariant v = entryValue(tiff, entry);
            if (v.isValid()) out.insert(QString::fromLatin1(key), v);
        }
    }
    return exif;
}

void readExif(const QByteArray& tiffBytes, QVariantMap& props) {
    if (tiffBytes.size() < 8) return;
    const bool big = tiffBytes.startsWith("MM");
    if (!big && !tiffBytes.startsWith("II")) return;
    const Bytes tiff(tiffBytes, big);
    // The number 42 is read in the byte order just chosen, so it confirms the mark as well.
    if (tiff.u16(2) != 42) return;
    QVariantMap tiffGroup, exifGroup;
    const quint32 exifOffset = readDirectory(tiff, tiff.u32(4), std::begin(kTiffTags), std::end(kTiffTags), tiffGroup);
    // A pointer back to the first directory is ignored. The result of the second call is unused,
    // so no chain of directories is followed.
    if (exifOffset != 0 && exifOffset != tiff.u32(4))
        readDirectory(tiff, exifOffset, std::begin(kExifTags), std::end(kExifTags), exifGroup);
    if (!tiffGroup.isEmpty()) props.insert(QStringLiteral("{TIFF}"), tiffGroup);
    if (!exifGroup.isEmpty()) props.insert(QStringLiteral("{Exif}"), exifGroup);

    // Resolution unit 2 is the inch, 3 the centimetre.
    const int unit = tiffGroup.value(QStringLiteral("ResolutionUnit"), 2).toInt();
    const double x = tiffGroup.value(QStringLiteral("XResolution")).toDouble();
    const double y = tiffGroup.value(QStringLiteral("YResolution")).toDouble();
    if ((unit == 2 || unit == 3) && x > 0 && y > 0) {
        // Dots per centimetre become dots per inch: 118 * 2.54 = 299.72, rounded to 300.
        const double f = unit == 3 ? 2.54 : 1.0;
        props.insert(QStringLiteral("DPIWidth"), std::round(x * f));
        props.insert(QStringLiteral("DPIHeight"), std::round(y * f));
    }
}

// --- JPEG and PNG headers -----------------------------------------------------

void readJpeg(const QByteArray& data, QVariantMap& props) {
    const Bytes b(data);
    qint64 pos = 2;  // after SOI
    for (int segments = 0; segments < kMaxSegments && b.has(pos, 4); ++segments) {
        if (b.u8(pos) != 0xFF) return;
        const quint8 marker = b.u8(pos + 1);
        // Moving by one byte lets the next 0xFF be tried as the start of the marker.
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return;  // pixel data begins, or the end
        // These markers stand alone, with no length field, so only their two bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const quint16 length = b.u16(pos + 2);
        // The length counts its own two bytes: 16 means 14 bytes of payload at pos + 4 and the
        // next marker at pos + 18.
        if (length < 2 || !b.has(pos + 2, length)) return;
        const QByteArray segment = b.mid(pos + 4, length - 2);
        if (marker == 0xE0 && segment.startsWith(QByteArray("JFIF\0", 5)) && segment.size() >= 12) {
            const Bytes j(segment);
            const int units = j.u8(7);
            const int xd = j.u16(8), yd = j.u16(10);
            props.insert(QStringLiteral("{JFIF}"),
                         QVariantMap{{QStringLiteral("JFIFVersion"),
                                      QStringLiteral("%1.%2").arg(j.u8(5)).arg(j.u8(6), 2, 10, QLatin1Char('0'))},
                                     {QStringLiteral("DensityUnit"), units},
                                     {QStringLiteral("XDensity"), xd},
                                     {QStringLiteral("YDensity"), yd}});
            // Unit 0 gives only an aspect ratio, so no DPI follows from it. Values already set by
            // an earlier EXIF segment are kept.
            if ((units == 1 || units == 2) && xd > 0 && yd > 0 && !props.contains(QStringLiteral("DPIWidth"))) {
                const double f = units == 2 ? 2.54 : 1.0;
                props.insert(QStringLiteral("DPIWidth"), std::round(xd * f));
                props.insert(QStringLiteral("DPIHeight"), std::round(yd * f));
            }
        } else if (marker == 0xE1 && segment.startsWith(QByteArray("Exif\0\0", 6))) {
            QVariantMap exif;
            // Offsets inside the TIFF data count from its own first byte, so the six-byte prefix
            // has to be cut off.
            readExif(segment.mid(6), exif);
            // The camera's resolution wins over the JFIF density.
            for (auto it = exif.cbegin(); it != exif.cend(); ++it) props.insert(it.key(), it.value());
        }
        pos += 2 + length;
    }
}

void readPng(const QByteArray& data, QVariantMap& props) {
    const Bytes b(data);
    qint64 pos = 8;  // after the signature
    for (int chunks = 0; chunks < kMaxSegments && b.has(pos, 8); ++chunks) {
        const quint32 length = b.u32(pos);
        const QByteArray type = b.mid(pos + 4, 4);
        // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. The format puts
        // pHYs before IDAT, so nothing wanted here comes later.
        if (type == "IDAT" || type == "IEND" || !b.has(pos + 8, qint64(length) + 4)) return;
        if (type == "pHYs" && length == 9) {
            const quint32 x = b.u32(pos + 8), y = b.u32(pos + 12);
            const int unit = b.u8(pos + 16);
            props.insert(QStringLiteral("{PNG}"), QVariantMap{{QStringLiteral("XPixelsPerMeter"), qlonglong(x)},
                                                              {QStringLiteral("YPixelsPerMeter"), qlonglong(y)}});
            if (unit == 1 && x > 0 && y > 0) {
                // Pixels per metre to pixels per inch: 11811 * 0.0254 = 299.9994, rounded to 300.
                props.insert(QStringLiteral("DPIWidth"), std::round(x * 0.0254));
                props.insert(QStringLiteral("DPIHeight"), std::round(y * 0.0254));
            }
        }
        // The 12 covers length, type and CRC, so a 9-byte pHYs chunk moves the walk by 21.
        pos += 12 + qint64(length);
    }
}

}  // namespace

// An unlisted format name gives an empty map. The JPEG start marker is tested here because
// readJpeg begins behind it, while readExif tests its own byte-order mark.
QVariantMap ImageMetadataReader::read(const QByteArray& data, const QByteArray& format) {
    QVariantMap props;
    if (format == "jpeg" && data.startsWith("\xff\xd8"))
        readJpeg(data, props);
    else if (format == "png")
        readPng(data, props);
    else if (format == "tiff")
        readExif(data, props);  // a TIFF file is one directory structure
    return props;
}

}  // namespace vlm
