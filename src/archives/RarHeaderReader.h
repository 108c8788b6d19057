// Our own reader of the block headers of RAR archives (the 4.x block format
// and the 5.x header format); it never decompresses anything.
//
// It answers, for every file header in archive order, the name as raw bytes,
// the packed and unpacked 64-bit sizes, the CRC-32 and the flags that decide
// whether an entry can be extracted (folder, encrypted, split across volumes,
// solid), plus where the archive comment is kept. The file is hostile input:
// every length is checked against the bytes actually present before it is
// used, no allocation is sized by a field that was not checked against a
// limit, and every step moves strictly forward, so a damaged file ends the
// walk with a failure instead of an overrun, a huge allocation or a loop.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace vlm {

struct RarEntryHeader {
    // Raw name bytes with "/" between folders. A RAR 4 name stored with its
    // Unicode form is given as the UTF-8 of that form; every other name is
    // given as stored (RAR 5 names are meant to be UTF-8 already).
    QByteArray name;
    quint64 packedSize = 0;
    quint64 unpackedSize = 0;
    quint32 crc = 0;
    bool hasCrc = false;
    bool isDirectory = false;
    bool isEncrypted = false;
    bool continuesFromPrevious = false;   // data begins in an earlier volume
    bool continuesInNext = false;         // data goes on in a later volume
    bool unknownUnpackedSize = false;     // RAR 5 only
    bool isStored = false;                // no compression
    qint64 headerOffset = 0;              // where the entry's header starts
    qint64 dataOffset = 0;                // where its packed data starts
    int ordinal = 0;                      // position among all file headers
    // RAR 5 links: 1 Unix symbolic link, 2 Windows link, 3 hard link, 4 a
    // copy of an earlier entry (0 when the entry is no link); the target name.
    int linkType = 0;
    QByteArray linkTarget;

    // Whether the data can be had from this one file without a password.
    bool isExtractable() const
    {
        return !isDirectory && !isEncrypted && !continuesFromPrevious && !continuesInNext;
    }
};

// Where the archive comment is kept. A stored comment is read as it stands;
// a packed one is handed to a decoder as a one-entry archive (see
// RarExtractor::extractComment), for which the block is kept verbatim.
struct RarCommentLocation {
    bool present = false;
    bool isStored = false;
    bool isEncrypted = false;
    QByteArray inlineBytes;    // a stored comment kept inside the main header
    QByteArray blockHeader;    // the raw header of a comment block
    qint64 dataOffset = 0;
    quint64 packedSize = 0;
    quint64 unpackedSize = 0;
    quint32 crc = 0;
    bool hasCrc = false;
};

struct RarArchiveHeaders {
    int version = 0;               // 4 or 5
    bool solid = false;
    bool multiVolume = false;
    QList<RarEntryHeader> entries; // every file header, folders too
    RarCommentLocation comment;
};

class RarHeaderReader {
public:
    // Most file headers a listing accepts; a file with more is refused.
    static constexpr int kMaxEntries = 200000;
    // Largest comment read at all.
    static constexpr quint64 kMaxCommentBytes = 1 << 20;

    // 4 or 5 for the signature at the start of `head`, else 0.
    static int formatOf(const QByteArray& head);

    // Walks every header of the archive at `path`. Absent when the file cannot
    // be opened, is not a RAR archive, its headers are encrypted, or a header
    // or an entry's data is damaged or cut short; `failure` then says why.
    static std::optional<RarArchiveHeaders> read(const QString& path, QString* failure = nullptr);
};

}  // namespace vlm
