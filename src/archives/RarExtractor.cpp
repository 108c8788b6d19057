// Entry and comment extraction for RAR archives; see RarExtractor.h.
#include "archives/RarExtractor.h"

#include <QFile>
#include <archive.h>
#include <archive_entry.h>
#include <unarr.h>
#include <memory>
#include <zlib.h>

namespace vlm {

namespace {

quint32 crcOf(const char* data, qsizetype size)
{
    return static_cast<quint32>(
        ::crc32(0, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

void appendLe(QByteArray& out, quint64 value, int size)
{
    for (int i = 0; i < size; ++i) out.append(char((value >> (8 * i)) & 0xFF));
}

// A buffer for `size` bytes, or nothing when the size is over the cap or the
// memory cannot be had.
std::optional<QByteArray> bufferFor(quint64 size)
{
    if (size > RarExtractor::kMaxEntryBytes) return std::nullopt;
    QByteArray buffer(qsizetype(size), Qt::Uninitialized);
    if (buffer.size() != qsizetype(size)) return std::nullopt;
    return buffer;
}

std::optional<QByteArray> checked(std::optional<QByteArray> data, const RarEntryHeader& entry)
{
    if (!data || quint64(data->size()) != entry.unpackedSize) return std::nullopt;
    if (entry.hasCrc && crcOf(data->constData(), data->size()) != entry.crc) return std::nullopt;
    return data;
}

std::optional<QByteArray> readStored(const QString& path, qint64 offset, quint64 size)
{
    auto buffer = bufferFor(size);
    if (!buffer) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) return std::nullopt;
    if (file.read(buffer->data(), buffer->size()) != buffer->size()) return std::nullopt;
    return buffer;
}

struct UnarrHandles {
    ar_stream* stream = nullptr;
    ar_archive* archive = nullptr;
    ~UnarrHandles()
    {
        if (archive) ar_close_archive(archive);
        if (stream) ar_close(stream);
    }
};

bool unarrDrain(ar_archive* archive, size_t size)
{
    // On the heap: page loaders run on pool threads with modest stacks.
    QByteArray scratch(64 * 1024, Qt::Uninitialized);
    while (size > 0) {
        const size_t n = qMin(size, size_t(scratch.size()));
        if (!ar_entry_uncompress(archive, scratch.data(), n)) return false;
        size -= n;
    }
    return true;
}

// The entry whose header starts at `offset`, through libunarr. Without a
// solid stream an entry unpacks on its own, so the walk jumps straight to it;
// in a solid archive every earlier entry is unpacked on the way, as the
// format needs.
std::optional<QByteArray> unarrExtract(ar_stream* stream, qint64 offset, quint64 size, bool solid)
{
    if (!stream) return std::nullopt;
    UnarrHandles handles;
    handles.stream = stream;
    handles.archive = ar_open_rar_archive(stream);
    if (!handles.archive) return std::nullopt;
    ar_archive* archive = handles.archive;
    const auto takeCurrent = [&]() -> std::optional<QByteArray> {
        if (ar_entry_get_offset(archive) != offset || ar_entry_get_size(archive) != size)
            return std::nullopt;
        auto buffer = bufferFor(size);
        if (!buffer || (size > 0 && !ar_entry_uncompress(archive, buffer->data(), size)))
            return std::nullopt;
        return buffer;
    };
    if (!solid) return ar_parse_entry_at(archive, offset) ? takeCurrent() : std::nullopt;
    while (ar_parse_entry(archive)) {
        const qint64 at = ar_entry_get_offset(archive);
        if (at >= offset) return takeCurrent();
        if (!unarrDrain(archive, ar_entry_get_size(archive))) return std::nullopt;
    }
    return std::nullopt;
}

struct LibarchiveHandle {
    struct archive* a = archive_read_new();
    ~LibarchiveHandle()
    {
        if (a) archive_read_free(a);
    }
};

// The entry at `ordinal` among the file headers, as libarchive walks them.
// No more than `size` bytes are taken; an entry that gives more or fewer fails.
std::optional<QByteArray> libarchiveExtract(LibarchiveHandle& h, bool opened, int ordinal,
                                            quint64 size)
{
    if (!h.a || !opened) return std::nullopt;
    archive_entry* entry = nullptr;
    for (int i = 0;; ++i) {
        const int r = archive_read_next_header(h.a, &entry);
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return std::nullopt;
        if (i < ordinal) continue;
        if (archive_entry_size_is_set(entry) && quint64(archive_entry_size(entry)) != size)
            return std::nullopt;
        auto buffer = bufferFor(size);
        if (!buffer) return std::nullopt;
        quint64 got = 0;
        for (;;) {
            char probe;
            char* into = got < size ? buffer->data() + got : &probe;
            const size_t want = got < size ? size_t(size - got) : 1;
            const la_ssize_t n = archive_read_data(h.a, into, want);
            if (n < 0) return std::nullopt;
            if (n == 0) break;
            if (got >= size) return std::nullopt;  // more than the header declared
            got += quint64(n);
        }
        if (got != size) return std::nullopt;
        return buffer;
    }
}

std::optional<QByteArray> libarchiveExtractFile(const QString& path, int ordinal, quint64 size)
{
    LibarchiveHandle h;
    if (!h.a) return std::nullopt;
    archive_read_support_format_rar(h.a);
    archive_read_support_format_rar5(h.a);
    const bool opened =
        archive_read_open_filename(h.a, QFile::encodeName(path).constData(), 64 * 1024) == ARCHIVE_OK;
    return libarchiveExtract(h, opened, ordinal, size);
}

std::optional<QByteArray> libarchiveExtractMemory(const QByteArray& bytes, quint64 size)
{
    LibarchiveHandle h;
    if (!h.a) return std::nullopt;
    archive_read_support_format_rar(h.a);
    archive_read_support_format_rar5(h.a);
    const bool opened =
        archive_read_open_memory(h.a, bytes.constData(), size_t(bytes.size())) == ARCHIVE_OK;
    return libarchiveExtract(h, opened, 0, size);
}

// A one-entry archive in memory whose entry is the packed comment block, so
// that a decoding library unpacks it like any file. The comment block has the
// layout of a file header; only its type and CRC change.
std::optional<QByteArray> syntheticCommentArchive(const QString& path, const RarArchiveHeaders& headers)
{
    const RarCommentLocation& c = headers.comment;
    if (c.packedSize > RarHeaderReader::kMaxCommentBytes || c.blockHeader.isEmpty()) return std::nullopt;
    auto packed = readStored(path, c.dataOffset, c.packedSize);
    if (!packed) return std::nullopt;
    QByteArray out;
    QByteArray block = c.blockHeader;
    if (headers.version == 4) {
        out.append("Rar!\x1A\x07\x00", 7);
        QByteArray main("\0\0\x73\0\0\x0D\0\0\0\0\0\0\0", 13);
        const quint32 mainCrc = crcOf(main.constData() + 2, 11) & 0xFFFF;
        main[0] = char(mainCrc & 0xFF);
        main[1] = char(mainCrc >> 8);
        out.append(main);
        block[2] = char(0x74);
        const quint32 crc = crcOf(block.constData() + 2, block.size() - 2) & 0xFFFF;
        block[0] = char(crc & 0xFF);
        block[1] = char(crc >> 8);
        out.append(block).append(*packed);
        QByteArray end("\0\0\x7B\0\x40\x07\0", 7);
        const quint32 endCrc = crcOf(end.constData() + 2, 5) & 0xFFFF;
        end[0] = char(endCrc & 0xFF);
        end[1] = char(endCrc >> 8);
        out.append(end);
        return out;
    }
    auto rar5Header = [](const QByteArray& body) {
        QByteArray sized;
        sized.append(char(body.size())).append(body);  // short bodies: a one-byte size
        QByteArray header;
        appendLe(header, crcOf(sized.constData(), sized.size()), 4);
        return header.append(sized);
    };
    out.append("Rar!\x1A\x07\x01\x00", 8);
    out.append(rar5Header(QByteArray("\x01\x00\x00", 3)));
    // The type follows the CRC and the size vint; a service header is type 3.
    qsizetype at = 4;
    while (at < block.size() && (quint8(block[at]) & 0x80)) ++at;
    ++at;
    if (at >= block.size() || block[at] != char(3)) return std::nullopt;
    block[at] = char(2);
    QByteArray crc;
    appendLe(crc, crcOf(block.constData() + 4, block.size() - 4), 4);
    block.replace(0, 4, crc);
    out.append(block).append(*packed);
    out.append(rar5Header(QByteArray("\x05\x00\x00", 3)));
    return out;
}

}  // namespace

std::optional<QByteArray> RarExtractor::extract(const QString& path, const RarArchiveHeaders& headers,
                                                int index)
{
    if (index < 0 || index >= headers.entries.size()) return std::nullopt;
    const RarEntryHeader& entry = headers.entries[index];
    if (!entry.isExtractable() || entry.unknownUnpackedSize) return std::nullopt;
    if (entry.linkType == 3 || entry.linkType == 4) {
        // A hard link or a file copy carries no data: it is the data of an
        // earlier entry of that name. Only earlier ones count, so this ends.
        for (int i = index - 1; i >= 0; --i) {
            if (headers.entries[i].name != entry.linkTarget) continue;
            // The link's own CRC field is not the data's (it is written as 0).
            auto data = extract(path, headers, i);
            if (!data || quint64(data->size()) != entry.unpackedSize) return std::nullopt;
            return data;
        }
        return std::nullopt;
    }
    if (entry.unpackedSize > kMaxEntryBytes) return std::nullopt;
    if (entry.unpackedSize == 0) return checked(QByteArray(), entry);

    if (entry.isStored && entry.packedSize == entry.unpackedSize)
        return checked(readStored(path, entry.dataOffset, entry.unpackedSize), entry);

    if (headers.version == 4) {
        auto data = checked(unarrExtract(ar_open_file(QFile::encodeName(path).constData()),
                                         entry.headerOffset, entry.unpackedSize, headers.solid),
                            entry);
        if (data) return data;
    }
    return checked(libarchiveExtractFile(path, entry.ordinal, entry.unpackedSize), entry);
}

std::optional<QByteArray> RarExtractor::extractComment(const QString& path,
                                                       const RarArchiveHeaders& headers)
{
    const RarCommentLocation& c = headers.comment;
    if (!c.present || c.isEncrypted || c.unpackedSize > RarHeaderReader::kMaxCommentBytes) return std::nullopt;
    if (c.blockHeader.isEmpty()) {
        if (!c.isStored) return std::nullopt;  // packed by a RAR 2 era method
        return c.inlineBytes;
    }
    RarEntryHeader asEntry;
    asEntry.unpackedSize = c.unpackedSize;
    asEntry.crc = c.crc;
    asEntry.hasCrc = c.hasCrc;
    if (c.isStored && c.packedSize == c.unpackedSize)
        return checked(readStored(path, c.dataOffset, c.unpackedSize), asEntry);

    const auto archive = syntheticCommentArchive(path, headers);
    if (!archive) return std::nullopt;
    if (headers.version == 4) {
        ar_stream* stream = ar_open_memory(archive->constData(), size_t(archive->size()));
        // The header sits right after the 7-byte marker and the 13-byte main header.
        if (auto data = checked(unarrExtract(stream, 20, c.unpackedSize, false), asEntry)) return data;
    }
    return checked(libarchiveExtractMemory(*archive, c.unpackedSize), asEntry);
}

}  // namespace vlm
