// RAR comics (RAR 4.x and 5.x), read through our own header reader and
// decompressed in memory by libunarr and libarchive (RarExtractor).
//
// Entry names are the stored name bytes decoded as UTF-8, or as Mac Roman
// when they are not valid UTF-8; the library matches pages by these names, so
// the rule is fixed. A listing builds a new table (which positions decoded as
// Mac Roman, and the size total) and swaps it in whole; extractions, which may
// run on page-loader threads meanwhile, only read the table they took. Every
// operation reads the file afresh with its own handles and keeps none.
//
// The metadata record lives in the extended attribute; when that is empty the
// RAR archive comment stands in for it. RAR archives are never written.
#pragma once

#include <QStringList>
#include <memory>
#include <mutex>

#include "archives/ZEPHArchive.h"

namespace vlm {

struct RarArchiveHeaders;

class ZEPHArchiveRAR : public ZEPHArchive {
public:
    explicit ZEPHArchiveRAR(const QString& path);

    int type() const override { return ZEPHArchiveTypeRAR; }

    // 2001 when the archive cannot be opened or its headers cannot be read to
    // the end (damaged, cut short, encrypted headers, a format neither reader
    // knows); 2002 when a name decodes neither as UTF-8 nor as Mac Roman.
    // Folders and empty files are left out.
    std::optional<ZEPHArchivedFiles> archivedFiles(Error* error = nullptr) override;
    // Absent when the entry is not found, is encrypted, continues in another
    // volume, is too large for memory, or fails to unpack or its CRC.
    std::optional<QByteArray> extractArchivedFilename(const QString& name) const override;
    std::optional<QByteArray> extractArchivedFile(const ZEPHArchivedFile& file) const override;

    // The attribute's record when not empty, else the archive comment.
    std::optional<QString> metadata() const override;
    // The archive comment as UTF-8 text, or absent.
    std::optional<QString> getArchiveComment() const;
    // The attribute only; the RAR comment is never changed.
    bool writeMetadata(const QString& record) override;
    bool canWriteMetadata() const override;
    std::optional<QByteArray> comicRackXMLMetadata() const override;
    // The sum of the listed entries' uncompressed sizes (0 before a listing).
    std::optional<quint64> uncompressedSize() const override;

private:
    struct Listing {
        QStringList badNames;  // per kept entry: "" for UTF-8, else the Mac Roman name
        quint64 uncompressedSize = 0;
    };
    std::shared_ptr<const Listing> listing() const;
    std::optional<QByteArray> extractByName(const QString& name, const RarArchiveHeaders& headers,
                                            const QString& path) const;

    mutable std::mutex listingMutex_;
    std::shared_ptr<const Listing> listing_ = std::make_shared<Listing>();
};

}  // namespace vlm
