// ZIP comics, read through minizip.
//
// A listing walks the central directory once and fixes an entry table: for
// each kept entry its decoded name, its stored name bytes, its place in the
// directory, its sizes, CRC-32 and whether it is encrypted. The table is
// replaced whole by the next listing and only read by extractions, each of
// which opens its own minizip handle, so any number of threads may extract.
//
// The metadata record lives in the ZIP global comment (at most
// ZipMaxCommentBytes, the longest that leaves the ZIP readable) and is mirrored into the metadata attribute. Rewriting the comment writes a
// complete new file beside the comic and renames it over the old one, so the
// comic is never left half-written.
//
// An entry minizip cannot locate or open, and one that extracts damaged, is
// taken from "/usr/bin/unzip -p" instead, but only for entries of the listing,
// with the output capped at the listed size and the tool's exit status
// checked. Encrypted entries answer absent.
#pragma once

#include <QHash>

#include "archives/ZEPHArchive.h"
#include "archives/ZipWriter.h"

namespace vlm {

class ZEPHArchiveZIP : public ZEPHArchive {
public:
    explicit ZEPHArchiveZIP(const QString& path);

    int type() const override { return ZEPHArchiveTypeZIP; }

    // The sum of the listed entries' uncompressed sizes (0 before a listing).
    std::optional<quint64> uncompressedSize() const override;

    bool canWriteMetadata() const override;
    // The global comment as UTF-8 text; absent when empty or not UTF-8.
    std::optional<QString> metadata() const override;
    // Replaces the global comment and mirrors the text into the attribute;
    // true when the ZIP was rewritten. A record of more than MaxCommentBytes
    // UTF-8 bytes is refused and nothing changes.
    bool writeMetadata(const QString& record) override;
    // The attribute mirror alone.
    bool writeXattrMetadata(const QString& record) const;
    // The entry named exactly "ComicInfo.xml".
    std::optional<QByteArray> comicRackXMLMetadata() const override;

    // 3001 when the file is not a readable ZIP, has no entries or its
    // directory cannot be walked; 3002 for a name that is neither UTF-8 nor
    // Mac Roman. Folder entries and empty stored files are left out.
    std::optional<ZEPHArchivedFiles> archivedFiles(Error* error = nullptr) override;
    std::optional<QByteArray> extractArchivedFilename(const QString& name) const override;
    // By name; a listed entry that extracts damaged is salvaged.
    std::optional<QByteArray> extractArchivedFile(const ZEPHArchivedFile& file) const override;
    // The entry's bytes as "/usr/bin/unzip -p" prints them, for a listed,
    // unencrypted entry only.
    std::optional<QByteArray> salvageArchivedFilename(const QString& name) const;

    static constexpr qsizetype MaxCommentBytes = ZipMaxCommentBytes;

private:
    struct Entry;
    struct Table;
    std::shared_ptr<const Table> table() const;

    std::optional<QByteArray> extract(const QString& name, bool salvageListed) const;

    mutable std::mutex tableMutex_;
    std::shared_ptr<const Table> table_;
};

}  // namespace vlm
