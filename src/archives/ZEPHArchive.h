// The one interface through which the program reads a comic of any kind.
//
// A kind (RAR, ZIP, folder, PDF) derives from ZEPHArchive and is made by
// ZEPHArchiveManager from a path. An archive object is shared by the main
// thread and its document's page-loader jobs, so:
//  - extraction keeps no state between calls: each call opens its own handle
//    on the file and reads only tables fixed by an earlier listing;
//  - the stored entry list is replaced as a whole, never changed in place;
//  - path() may find the file at a new place and announce it from any thread.
// Nothing here throws: failures are an absent result or false, and only the
// listing carries an error object.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

#include "archives/ZEPHArchivedFile.h"
#include "platform/Error.h"
#include "platform/FileAlias.h"

namespace vlm {

// The kind codes; the library stores them, so they are fixed.
enum ZEPHArchiveType : int {
    ZEPHArchiveTypeRAR = 0,
    ZEPHArchiveTypeZIP = 1,
    ZEPHArchiveTypeFolder = 2,
    ZEPHArchiveTypePDF = 3,
};

// The extended attribute that holds a comic's metadata record (UTF-8 JSON, no
// terminating zero).
inline const QString ZEPHArchiveMetadataAttribute =
    QStringLiteral("user.com.zephwork.vellumine.xattr.metadata");

// The most bytes any extraction answers: a larger entry (or one that claims
// to be smaller and grows while read) answers absent rather than exhausting
// memory.
inline constexpr qint64 ZEPHArchiveMaxEntryBytes = qint64(1) << 30;

// The name of the embedded metadata entry of another vendor's comic program.
inline const QString ZEPHArchiveComicInfoName = QStringLiteral("ComicInfo.xml");

class ZEPHArchive : public std::enable_shared_from_this<ZEPHArchive> {
public:
    explicit ZEPHArchive(const QString& path);  // stores the path, makes the alias
    virtual ~ZEPHArchive();
    ZEPHArchive(const ZEPHArchive&) = delete;
    ZEPHArchive& operator=(const ZEPHArchive&) = delete;

    virtual int type() const = 0;

    // The current path of the comic: follows the file when it was moved or
    // renamed, else the last known path. A move is announced once, on the
    // calling thread, by ZEPHArchivePathChangedNotification (platform/
    // NotificationNames.h) with object the archive (a const ZEPHArchive*) and
    // user info {"old": previous path, "new": new path}. Every operation that
    // touches the file goes through it.
    QString path() const;
    // Stores the path and makes a new alias from it.
    void setPath(const QString& path);
    // The alias made from the path (absent when nothing was there).
    std::optional<FileAlias> fileAlias() const;

    // Bytes of the item at path(); absent when it cannot be read.
    virtual std::optional<quint64> size() const;
    // Sum of the entries' uncompressed sizes where the kind keeps one.
    virtual std::optional<quint64> uncompressedSize() const;

    virtual bool canWriteMetadata() const;
    // The metadata record text, or absent.
    virtual std::optional<QString> metadata() const;
    // Stores the record; false when it was not stored.
    virtual bool writeMetadata(const QString& record);
    // The bytes of an embedded ComicInfo.xml, or absent.
    virtual std::optional<QByteArray> comicRackXMLMetadata() const;

    // Lists the container afresh, stores and answers the list; absent (with an
    // error where the kind reports one) on failure.
    virtual std::optional<ZEPHArchivedFiles> archivedFiles(Error* error = nullptr);
    // The list of the last successful listing (empty before the first one).
    ZEPHArchivedFiles storedArchivedFiles() const;

    // One entry's bytes, or absent.
    virtual std::optional<QByteArray> extractArchivedFilename(const QString& name) const;
    // By the entry's name; a kind may try harder for an entry it listed.
    virtual std::optional<QByteArray> extractArchivedFile(const ZEPHArchivedFile& file) const;

protected:
    void setArchivedFiles(const ZEPHArchivedFiles& files) const;

    // The metadata slot in the extended attribute of path(), shared by the
    // kinds: absent, undecodable or empty text reads as absent; a failed write
    // answers false.
    std::optional<QString> readMetadataAttribute() const;
    bool writeMetadataAttribute(const QString& record) const;
    // The writability test of path().
    bool pathIsWritable() const;

private:
    mutable std::mutex mutex_;
    mutable QString path_;
    mutable ZEPHArchivedFiles archivedFiles_;  // the last listing, replaced whole
    // Finds the file again after a move; remade at the new place once found.
    mutable std::shared_ptr<const FileAlias> fileAlias_;
};

using ZEPHArchivePtr = std::shared_ptr<ZEPHArchive>;

}  // namespace vlm
