// Folder comics: a folder of image files, read file by file.
//
// Only plain files are listed and read: symbolic links, FIFOs, devices and
// sockets are skipped, and an entry name is read only when it is a plain
// relative path beneath the folder ("a/b.jpg"; never "../x", "/x", "a//b" or
// a path through a link). Reads never block and are capped.
#pragma once

#include "archives/ZEPHArchive.h"

namespace vlm {

class ZEPHArchiveFolder : public ZEPHArchive {
public:
    explicit ZEPHArchiveFolder(const QString& path);

    int type() const override { return ZEPHArchiveTypeFolder; }

    // With deep search on, files in subfolders at any depth are listed under
    // their relative paths; off (the default), only the folder's own files.
    // Process-wide; set before a listing.
    static void setDeepSearch(bool deep);
    static bool deepSearch();

    // Sum of the files' sizes after a fresh listing.
    std::optional<quint64> size() const override;
    std::optional<quint64> uncompressedSize() const override;

    bool canWriteMetadata() const override;
    std::optional<QString> metadata() const override;
    bool writeMetadata(const QString& record) override;
    std::optional<QByteArray> comicRackXMLMetadata() const override;

    // Never fails: an unreadable folder lists as empty.
    std::optional<ZEPHArchivedFiles> archivedFiles(Error* error = nullptr) override;
    std::optional<QByteArray> extractArchivedFilename(const QString& name) const override;

private:
    ZEPHArchivedFiles scan() const;
};

}  // namespace vlm
