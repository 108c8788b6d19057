// A comic's reading state and the location of its file.
//
// The location is stored as the archive of a file-alias record's data in
// "fileAliasData" (or, when no alias can be made because nothing is at the
// path, the archive of the path text). "url" is the file's current path:
// it resolves the alias, which may search for a moved file, and stores the
// new path when the file was found elsewhere. "fastUrl" never resolves: it
// answers the path recorded in the alias, or the plain path. "recordedPath"
// answers the same from the stored data alone, never looking at the disk
// (fastUrl makes an alias of a plain path, which looks for the file).
//
// Network volumes: when a location is stored on a volume mounted from
// something other than a device under /dev (NFS, CIFS, SSHFS, FUSE, ...),
// the volume's mount point is kept in "fileAliasMountPoint". "url" then
// resolves only while that mount point is listed as mounted, so a volume
// that is gone is never touched; the mount table is read from
// /proc/self/mountinfo, which answers without reaching any volume. With no
// recorded mount point, a path on a volume mounted under its address (the
// library's pattern) stands for its own volume and is resolved only while
// it can be read.
// Volumes are matched against paths by whole path components.
//
// The boolean mode views ("showSinglePage", ..., "displayPageWidth") read
// and set "pageMode" and "scaleMode". The white and black point colours
// read as the archived white and black when none is stored.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "platform/FileAlias.h"
#include "platform/ManagedObject.h"

namespace vlm {

class ComicDocInfo : public ManagedObject {
public:
    QVariant valueForKey(const QString& key) const override;
    bool setValueForKey(const QString& key, const QVariant& value) override;
    // The colours answer a default in place of none: not read in place.
    const QVariant* storedValueForKey(const QString& key) const override;
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;

    // Location.
    void setFileAlias(const FileAlias& alias);
    void setUrl(const QString& path);
    // The stored location of a path at which nothing can be found (the
    // archived path text); empty when it cannot be archived.
    static QByteArray pathTextData(const QString& path);
    // The current path, resolving when needed; empty when nothing is known.
    QString url();
    // The recorded path, never resolving; empty when nothing is known.
    QString fastUrl() const;
    // The recorded path, read from the stored data alone.
    QString recordedPath() const;
    // The same from stored file alias data.
    static QString recordedPathOfData(const QByteArray& fileAliasData);
    const std::optional<FileAlias>& cachedFileAlias() const;
    const QString& cachedString() const { return cachedString_; }

    // Boolean views of the modes: each setter selects its mode whatever the argument.
    static const QStringList& pageModeViews();   // showSinglePage, showWesternStyle, showMangaStyle
    static const QStringList& scaleModeViews();  // displayActualSize, displayZoomToFit, displayPageWidth

    // The stored colour data, else the archive of white / black.
    QByteArray ciWhitePointColor() const;
    QByteArray ciBlackPointColor() const;
    static const QByteArray& archivedWhite();
    static const QByteArray& archivedBlack();

    // The mount point of the non-device volume holding `path` (matched by
    // whole components; the last such volume in mount order wins), if any.
    static std::optional<QString> networkMountPointForPath(const QString& path);
    // Whether `mountPoint` is listed as mounted now.
    static bool isMounted(const QString& mountPoint);
    // Replaces the address-mounted volume test (by default the library's
    // pattern, ComicBookUtils::isPathIPAddressMountedVolume); none restores it.
    static void setAddressMountedVolumeTest(std::function<bool(const QString&)> test);

    void didTurnIntoFault() override;

private:
    // The in-memory location follows the stored data, whoever changed it
    // (undo, rollback and refreshes included).
    bool isStale() const;
    void createCachedFileAlias() const;
    void storePathText(const QString& path);

    mutable std::optional<FileAlias> cachedFileAlias_;
    mutable QString cachedString_;
    mutable QByteArray builtFrom_;
    mutable bool built_ = false;
    mutable QString recordedPath_;
    mutable QByteArray recordedFrom_;
    mutable bool recordedBuilt_ = false;
};

}  // namespace vlm
