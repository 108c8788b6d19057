// Walks the headers of RAR 4.x and 5.x archives; see RarHeaderReader.h.
//
// Both walks read one header at a time from the file (never the whole file),
// check its CRC, and jump over the entry's packed data to the next header. A
// header or data area that runs past the end of the file is a truncated
// archive and fails the walk; a file that ends exactly on a block boundary
// ends it like an end-of-archive block.
#include "archives/RarHeaderReader.h"

#include <QFile>
#include <QString>
#include <zlib.h>

namespace vlm {

namespace {

// The arrays have no closing zero, so sizeof gives exactly 7 and 8, which the walks use as the
// position of the first header.
constexpr char kRar4Signature[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr char kRar5Signature[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};

// RAR 5 caps a header at 2 MiB; RAR 4 header sizes are 16-bit anyway.
constexpr quint64 kMaxRar5HeaderSize = 2 * 1024 * 1024;

quint32 crcOf(const char* data, qsizetype size)
{
    // RAR 5 stores all 32 bits of this value; RAR 4 headers store only the low 16, so those
    // callers mask it.
    return static_cast<quint32>(
        ::crc32(0, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

// A bounds-checked cursor over one header's bytes.
class Cursor {
public:
    // Positions count from the start of the array, not from `begin`, so pos() of one cursor can
    // serve as the start of another.
    Cursor(const QByteArray& bytes, qsizetype begin, qsizetype end)
        : bytes_(bytes), pos_(begin), end_(end) {}

    bool ok() const { return ok_; }
    qsizetype pos() const { return pos_; }
    qsizetype remaining() const { return ok_ ? end_ - pos_ : 0; }

    quint64 le(int size)
    {
        if (!take(size)) return 0;
        quint64 v = 0;
        // take() has already moved pos_ past the field, so it starts at pos_ - size. Going from
        // the last byte down, 34 12 becomes 0x1234.
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | static_cast<quint8>(bytes_[pos_ - size + i]);
        return v;
    }
    quint8 u8() { return static_cast<quint8>(le(1)); }
    quint16 u16() { return static_cast<quint16>(le(2)); }
    quint32 u32() { return static_cast<quint32>(le(4)); }

    // RAR 5 variable-length integer: 7 bits a byte, low bits first.
    quint64 vint()
    {
        quint64 v = 0;
        // At most ten bytes are read. AC 02 gives 0x2C | 2 << 7 = 44 + 256 = 300.
        for (int shift = 0; shift < 70; shift += 7) {
            if (!take(1)) return 0;
            const quint8 b = static_cast<quint8>(bytes_[pos_ - 1]);
            // The tenth byte has room for one value bit only. If it still asks for another byte,
            // the loop runs out and the cursor fails too.
            if (shift == 63 && (b & 0x7E)) break;  // more than 64 bits
            v |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        ok_ = false;
        return 0;
    }

    QByteArray bytes(quint64 size)
    {
        // Compared as unsigned before the cast, because a huge declared size would turn negative
        // as a qsizetype and slip past take().
        if (size > quint64(remaining()) || !take(qsizetype(size))) {
            ok_ = false;
            return {};
        }
        return bytes_.mid(pos_ - qsizetype(size), qsizetype(size));
    }

    void skip(quint64 size)
    {
        if (size > quint64(remaining())) ok_ = false;
        else pos_ += qsizetype(size);
    }

private:
    bool take(qsizetype size)
    {
        // Subtracting avoids an overflow of pos_ + size. A cursor that starts behind its end gets
        // a negative difference, so its first read fails.
        if (!ok_ || end_ - pos_ < size) {
            ok_ = false;
            return false;
        }
        pos_ += size;
        return true;
    }

    // Held by reference: the header bytes must outlive the cursor.
    const QByteArray& bytes_;
    qsizetype pos_;
    qsizetype end_;
    // Once false it stays false and each later read gives 0 or nothing. Parsers can therefore read
    // a run of fields and test ok() once, before they use the values.
    bool ok_ = true;
};

// Always answers false, so a walk can record the reason and stop in one return statement. The
// caller may pass no string.
bool fail(QString* failure, const char* why)
{
    if (failure) *failure = QString::fromLatin1(why);
    return false;
}

// Reads exactly `size` bytes at `offset`, or nothing.
QByteArray readAt(QFile& file, qint64 offset, qint64 size)
{
    // Callers ask for at least one byte, so an empty result can only mean a failed or short read.
    if (size < 0 || !file.seek(offset)) return {};
    QByteArray bytes = file.read(size);
    return bytes.size() == size ? bytes : QByteArray();
}

// The Unicode form of a RAR 4 name: after the 8-bit name and a zero byte, a
// packed run of UTF-16 units that may borrow bytes of the 8-bit name.
QByteArray decodeRar4UnicodeName(const QByteArray& field)
{
    const qsizetype zero = field.indexOf('\0');
    if (zero < 0) return field;  // the flag with no zero: the name is UTF-8
    const QByteArray plain = field.left(zero);
    const auto* enc = reinterpret_cast<const quint8*>(field.constData()) + zero + 1;
    const qsizetype encSize = field.size() - zero - 1;
    if (encSize <= 0) return plain;

    // A name field is at most 64 KiB, so the output is bounded as well.
    const qsizetype maxOut = 0x10000;
    QList<char16_t> out;
    qsizetype pos = 0;
    // The first packed byte is the high byte shared by the units of codes 1 and 3.
    const quint8 highByte = enc[pos++];
    quint8 flags = 0;
    int flagBits = 0;
    while (pos < encSize && out.size() < maxOut) {
        // One flag byte steers four steps, two bits each from the top: 0x90 stands for the codes
        // 2, 1, 0, 0.
        if (flagBits == 0) {
            flags = enc[pos++];
            flagBits = 8;
        }
        // Code 0 takes one byte as the unit, code 1 adds the shared high byte, code 2 takes a full
        // unit with its low byte first, and code 3 copies a run of the 8-bit name. With high byte
        // 0x04, code 1 and byte 0x1F give U+041F. Input that ends inside a step falls back to the
        // 8-bit name.
        switch (flags >> 6) {
        case 0:
            if (pos >= encSize) return plain;
            out.append(enc[pos++]);
            break;
        case 1:
            if (pos >= encSize) return plain;
            out.append(char16_t(enc[pos++] | (highByte << 8)));
            break;
        case 2:
            if (pos + 1 >= encSize) return plain;
            out.append(char16_t(enc[pos] | (enc[pos + 1] << 8)));
            pos += 2;
            break;
        case 3: {
            if (pos >= encSize) return plain;
            int length = enc[pos++];
            // The top bit selects a corrected run; the other seven bits plus 2 are its length. So
            // 0x03 copies five bytes as they are, and 0x83 copies five with the correction added.
            if (length & 0x80) {
                if (pos >= encSize) return plain;
                const quint8 correction = enc[pos++];
                for (length = (length & 0x7F) + 2; length > 0; --length) {
                    // The output position is also the index into the 8-bit name, so unit n borrows
                    // byte n. A run past the end of that name discards the decoding.
                    if (out.size() >= plain.size()) return plain;
                    const quint8 c = static_cast<quint8>(plain[out.size()]);
                    // The sum wraps within the low byte: 0xF0 + 0x20 gives 0x10, and the carry
                    // does not reach the high byte.
                    out.append(char16_t(((c + correction) & 0xFF) | (highByte << 8)));
                }
            } else {
                for (length += 2; length > 0; --length) {
                    if (out.size() >= plain.size()) return plain;
                    out.append(static_cast<quint8>(plain[out.size()]));
                }
            }
            break;
        }
        }
        flags = quint8(flags << 2);
        flagBits -= 2;
    }
    if (out.isEmpty()) return plain;
    return QString::fromUtf16(out.constData(), out.size()).toUtf8();
}

// A RAR 4 header's CRC covers the whole header, except that an older main
// header with the comment inside it may cover only its own 13 bytes.
bool rar4CrcMatches(const QByteArray& block, quint8 type, quint16 flags, quint16 expected)
{
    // The first two bytes are the CRC field itself and are left out.
    if ((crcOf(block.constData() + 2, block.size() - 2) & 0xFFFF) == expected) return true;
    return type == 0x73 && (flags & 0x0002) && block.size() > 13
           && (crcOf(block.constData() + 2, 11) & 0xFFFF) == expected;
}

// The state of one walk. The walks fill `headers` as they go, so after a false result it may hold
// part of the archive and must be dropped, as RarHeaderReader::read does.
struct Walk {
    QFile& file;
    qint64 fileSize;
    RarArchiveHeaders& headers;
    QString* failure;

    bool addEntry(RarEntryHeader entry)
    {
        if (headers.entries.size() >= RarHeaderReader::kMaxEntries)
            return fail(failure, "too many entries");
        // Counts file headers only, in file order. RarExtractor steps libarchive forward to this
        // number, so counting service blocks here would make it unpack the wrong entry.
        entry.ordinal = int(headers.entries.size());
        headers.entries.append(std::move(entry));
        return true;
    }

    // Packed data must lie wholly inside the file.
    bool dataFits(qint64 dataOffset, quint64 size, qint64* next) const
    {
        // The first test keeps the cast in range and the subtraction from going below zero. In a
        // file of 1000 bytes, 300 bytes at 800 fail, since 800 > 700. `next` is written only on
        // success.
        if (size > quint64(fileSize) || dataOffset > fileSize - qint64(size))
            return fail(failure, "entry data cut short");
        *next = dataOffset + qint64(size);
        return true;
    }

    bool rar4()
    {
        headers.version = 4;
        qint64 pos = sizeof(kRar4Signature);
        while (pos < fileSize) {
            if (fileSize - pos < 7) return fail(failure, "header cut short");
            const QByteArray head = readAt(file, pos, 7);
            if (head.isEmpty()) return fail(failure, "read error");
            Cursor h(head, 0, 7);
            const quint16 headCrc = h.u16();
            const quint8 type = h.u8();
            const quint16 flags = h.u16();
            const quint16 headSize = h.u16();
            // The size includes these seven bytes. Refusing less also means every round moves
            // forward, so the loop ends.
            if (headSize < 7) return fail(failure, "damaged header");
            if (fileSize - pos < headSize) return fail(failure, "header cut short");
            // Read again from the header's start, because the CRC covers part of the seven bytes
            // already seen.
            const QByteArray block = readAt(file, pos, headSize);
            if (block.isEmpty()) return fail(failure, "read error");
            if (!rar4CrcMatches(block, type, flags, headCrc))
                return fail(failure, "header CRC mismatch");

            Cursor c(block, 7, headSize);
            // With this flag a 32-bit data size follows the common fields; block types not handled
            // below are jumped over by it.
            quint64 dataSize = (flags & 0x8000) ? c.u32() : 0;
            if (!c.ok()) return fail(failure, "damaged header");

            switch (type) {
            case 0x73:  // main header
                headers.solid = flags & 0x0008;
                headers.multiVolume = flags & 0x0001;
                if (flags & 0x0080) return fail(failure, "headers are encrypted");
                if (flags & 0x0002) readInlineComment(block);
                break;
            case 0x74:  // file
            case 0x7A: {  // service block ("CMT" holds the comment)
                RarEntryHeader entry;
                if (!parseRar4File(block, flags, &entry)) return fail(failure, "damaged file header");
                entry.headerOffset = pos;
                entry.dataOffset = pos + headSize;
                // Replaces the 32-bit size from above: a file header may carry 32 more high bits,
                // and a jump without them would land inside the packed data.
                dataSize = entry.packedSize;
                if (type == 0x74) {
                    if (!addEntry(entry)) return false;
                } else if (entry.name == "CMT" && !headers.comment.present) {
                    setComment(entry, block);
                }
                break;
            }
            case 0x7B:  // end of archive
                return true;
            default:
                break;
            }
            if (!dataFits(pos + headSize, dataSize, &pos)) return false;
        }
        return true;
    }

    static bool parseRar4File(const QByteArray& block, quint16 flags, RarEntryHeader* entry)
    {
        // Starts again behind the common fields, so the first value is the packed size that rar4()
        // has already read as the data size.
        Cursor c(block, 7, block.size());
        quint64 packed = c.u32();
        quint64 unpacked = c.u32();
        c.u8();  // host system
        entry->crc = c.u32();
        entry->hasCrc = true;
        c.u32();  // time
        c.u8();   // version needed
        const quint8 method = c.u8();
        const quint16 nameSize = c.u16();
        c.u32();  // attributes
        // The high halves lie between the attributes and the name, so they must be read before it.
        // Low 0 with high 1 is 4 GiB.
        if (flags & 0x0100) {
            packed |= quint64(c.u32()) << 32;
            unpacked |= quint64(c.u32()) << 32;
        }
        QByteArray name = c.bytes(nameSize);
        if (!c.ok()) return false;
        // Decoding comes before the separator change, since a 0x5C byte inside the packed form is
        // data and not a backslash.
        if (flags & 0x0200) name = decodeRar4UnicodeName(name);
        name.replace('\\', '/');  // the format's folder separator, whatever the host
        entry->name = name;
        entry->packedSize = packed;
        entry->unpackedSize = unpacked;
        entry->isStored = method == 0x30;
        // Only all three bits together mark a folder; other combinations belong to ordinary files.
        entry->isDirectory = (flags & 0x00E0) == 0x00E0;
        entry->isEncrypted = flags & 0x0004;
        entry->continuesFromPrevious = flags & 0x0001;
        entry->continuesInNext = flags & 0x0002;
        return true;
    }

    // The comment of older archives sits in the main header itself.
    void readInlineComment(const QByteArray& mainBlock)
    {
        // The comment block follows the 13 bytes of the main header and has a 13-byte header of
        // its own.
        Cursor c(mainBlock, 13, mainBlock.size());
        c.u16();  // crc
        const quint8 type = c.u8();
        c.u16();  // flags
        const quint16 size = c.u16();
        const quint16 unpacked = c.u16();
        c.u8();   // version needed
        const quint8 method = c.u8();
        c.u16();  // crc of the comment
        // An unusable comment is left out without failing the walk, so the entries can still be
        // read. The size test also keeps size - 13 below from going negative.
        if (!c.ok() || type != 0x75 || size < 13) return;
        RarCommentLocation& comment = headers.comment;
        comment.present = true;
        comment.unpackedSize = unpacked;
        comment.isStored = method == 0x30;
        // Takes the smaller of the two sizes: a block of 40 bytes with 30 declared gives 27.
        // blockHeader is not filled here, and RarExtractor tells the inline form by that. For a
        // packed comment only its presence and size are kept.
        if (comment.isStored) comment.inlineBytes = c.bytes(qMin<quint64>(size - 13, unpacked));
    }

    void setComment(const RarEntryHeader& entry, const QByteArray& block)
    {
        RarCommentLocation& comment = headers.comment;
        comment.present = true;
        comment.isStored = entry.isStored;
        comment.isEncrypted = entry.isEncrypted;
        // The whole header is kept because RarExtractor builds a one-entry archive around it when
        // the comment is packed.
        comment.blockHeader = block;
        comment.dataOffset = entry.dataOffset;
        comment.packedSize = entry.packedSize;
        comment.unpackedSize = entry.unpackedSize;
        comment.crc = entry.crc;
        comment.hasCrc = entry.hasCrc;
    }

    bool rar5()
    {
        headers.version = 5;
        qint64 pos = sizeof(kRar5Signature);
        while (pos < fileSize) {
            // CRC32, then the header size as a vint of at most 3 bytes (2 MiB).
            const qint64 probe = qMin<qint64>(7, fileSize - pos);
            const QByteArray head = readAt(file, pos, probe);
            if (head.isEmpty()) return fail(failure, "read error");
            Cursor h(head, 0, head.size());
            const quint32 headCrc = h.u32();
            const quint64 headSize = h.vint();
            if (!h.ok()) return fail(failure, "header cut short");
            // A header needs at least its type, so size 0 is refused; the upper limit holds before
            // the full header is read into memory.
            if (headSize == 0 || headSize > kMaxRar5HeaderSize)
                return fail(failure, "damaged header");
            // The size counts only what follows the size field: with a one-byte field, h.pos() is
            // 5 and a size of 33 makes 38 bytes in all.
            const qint64 total = h.pos() + qint64(headSize);
            if (fileSize - pos < total) return fail(failure, "header cut short");
            const QByteArray block = readAt(file, pos, total);
            if (block.isEmpty()) return fail(failure, "read error");
            // Everything after the 4-byte CRC is covered, the size field and the extra area
            // included.
            if (crcOf(block.constData() + 4, total - 4) != headCrc)
                return fail(failure, "header CRC mismatch");

            Cursor c(block, h.pos(), total);
            const quint64 type = c.vint();
            const quint64 flags = c.vint();
            // Both sizes are present only when their flag is set, and the extra size comes first,
            // so the order of these two reads matters.
            const quint64 extraSize = (flags & 0x0001) ? c.vint() : 0;
            const quint64 dataSize = (flags & 0x0002) ? c.vint() : 0;
            // This test also keeps the cast and the subtraction in the next step within the
            // header.
            if (!c.ok() || extraSize > quint64(c.remaining())) return fail(failure, "damaged header");
            // The extra area is the tail of the header: with 60 bytes in all and 12 extra, the
            // body ends at 48. The body cursor stops there, so a damaged name length cannot reach
            // into the records.
            const qsizetype extraBegin = total - qsizetype(extraSize);

            switch (type) {
            case 1: {  // main archive header
                const quint64 archiveFlags = c.vint();
                if (!c.ok()) return fail(failure, "damaged header");
                headers.multiVolume = archiveFlags & 0x0001;
                headers.solid = archiveFlags & 0x0004;
                break;
            }
            case 2:    // file
            case 3: {  // service ("CMT" holds the comment)
                RarEntryHeader entry;
                Cursor body(block, c.pos(), extraBegin);
                Cursor extra(block, extraBegin, total);
                if (!parseRar5File(body, extra, flags, &entry))
                    return fail(failure, "damaged file header");
                entry.headerOffset = pos;
                entry.dataOffset = pos + total;
                // In RAR 5 the packed size is the data size of the common header; the file fields
                // hold only the unpacked one.
                entry.packedSize = dataSize;
                if (type == 2) {
                    if (!addEntry(entry)) return false;
                } else if (entry.name == "CMT" && !headers.comment.present) {
                    setComment(entry, block);
                }
                break;
            }
            case 4:  // archive encryption: every later header is encrypted
                return fail(failure, "headers are encrypted");
            case 5:  // end of archive
                return true;
            default:
                break;
            }
            if (!dataFits(pos + total, dataSize, &pos)) return false;
        }
        return true;
    }

    static bool parseRar5File(Cursor& c, Cursor& extra, quint64 headerFlags, RarEntryHeader* entry)
    {
        const quint64 fileFlags = c.vint();
        entry->unpackedSize = c.vint();
        c.vint();  // attributes
        // Optional fields must be consumed even when their value is not kept, or every later field
        // would be read from the wrong place.
        if (fileFlags & 0x0002) c.u32();  // modification time
        if (fileFlags & 0x0004) {
            entry->crc = c.u32();
            entry->hasCrc = true;
        }
        const quint64 compression = c.vint();
        c.vint();  // host system
        const quint64 nameSize = c.vint();
        entry->name = c.bytes(nameSize);
        if (!c.ok()) return false;
        entry->isDirectory = fileFlags & 0x0001;
        entry->unknownUnpackedSize = fileFlags & 0x0008;
        // Bits 7 to 9 hold the method, and 0 means stored: 0x180 >> 7 is 3, a packed entry.
        entry->isStored = ((compression >> 7) & 0x7) == 0;
        entry->continuesFromPrevious = headerFlags & 0x0008;
        entry->continuesInNext = headerFlags & 0x0010;
        // The extra area is a run of records, each a size, a type and its data. The size counts
        // from the type on, so `start` is taken after the size has been read.
        while (extra.remaining() > 0) {
            const quint64 size = extra.vint();
            if (!extra.ok() || size == 0 || size > quint64(extra.remaining())) return false;
            const qsizetype start = extra.pos();
            const quint64 recordType = extra.vint();
            // The type field may fit the area and still overrun its own record; without this test
            // the unsigned subtraction below would wrap.
            if (!extra.ok() || quint64(extra.pos() - start) > size) return false;
            if (recordType == 0x01) entry->isEncrypted = true;
            if (recordType == 0x05) {  // redirection: a link to another entry
                // Capped so that it fits an int. RarExtractor follows the values 3 and 4 to an
                // earlier entry of the target's name.
                entry->linkType = int(qMin<quint64>(extra.vint(), 0xFF));
                extra.vint();  // flags
                const quint64 targetSize = extra.vint();
                if (!extra.ok() || quint64(extra.pos() - start) > size
                    || targetSize > size - quint64(extra.pos() - start))
                    return false;
                entry->linkTarget = extra.bytes(targetSize);
            }
            // Passes whatever was not read, which is how unknown record types are ignored: a
            // record of 10 bytes with 1 consumed skips 9.
            extra.skip(size - quint64(extra.pos() - start));
            if (!extra.ok()) return false;
        }
        return true;
    }
};

}  // namespace

int RarHeaderReader::formatOf(const QByteArray& head)
{
    // The signatures differ in their seventh byte, so at most one can match. Input that is too
    // short answers 0.
    if (head.startsWith(QByteArray(kRar5Signature, sizeof(kRar5Signature)))) return 5;
    if (head.startsWith(QByteArray(kRar4Signature, sizeof(kRar4Signature)))) return 4;
    return 0;
}

std::optional<RarArchiveHeaders> RarHeaderReader::read(const QString& path, QString* failure)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(failure, "cannot open the file");
        return std::nullopt;
    }
    const qint64 fileSize = file.size();
    RarArchiveHeaders headers;
    Walk walk{file, fileSize, headers, failure};
    bool ok = false;
    // Eight bytes cover the longer signature. The walks seek before each read, so the position
    // left behind here does not matter.
    switch (formatOf(file.read(8))) {
    case 4: ok = walk.rar4(); break;
    case 5: ok = walk.rar5(); break;
    default: fail(failure, "not a RAR archive"); break;
    }
    // A failed walk gives no partial table; the reason is already in `failure` if the caller
    // passed one.
    if (!ok) return std::nullopt;
    return headers;
}

}  // namespace vlm
