// File-alias records: finding a comic file again after it was renamed.
//
// An alias records the path together with the file's identity (device and
// inode), its parent folder's inode, the file system's id, the volume it lives
// on (mount point, source, type, name, boot/ejectable/network facts, read
// from /proc/self/mountinfo) and the file's modification time. Resolving tries,
// in order: the recorded path (a file replaced there, as an atomic rewrite
// does, is still the comic); the file's inode in its old folder (renamed in
// place); the old folder found by its inode beside where it was (the folder
// was renamed); the same relative path on the same volume mounted at another
// mount point. Nothing is ever mounted. The data is a small versioned JSON
// record, read back only by this class and checked field by field.
//
// An inode says little once its file is gone: one freed by a deletion or by
// an atomic rewrite (a new file renamed over the old) is soon given to
// another file, often a sibling. So an item found by its inode counts only
// when it is still what was recorded: the same kind (file or folder) and,
// for a file, the same modification time and size (a rename changes
// neither). A file changed in place before it was renamed is not found; a
// folder's own time changes with its entries, so a folder is taken by its
// kind. Records written before the size, the nanoseconds and the kind were
// kept are checked by the time to the second.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/Error.h"

struct stat;

namespace vlm {

struct VolumeInfo {
    QString mountPoint;
    QString source;   // what was mounted: "/dev/sdb1", "server:/export", ...
    QString fsType;   // "ext4", "nfs4", ...
    QString name;     // the file-system label where one is known, else the mount point's last component
    bool isBootVolume = false;  // mounted at "/"
    bool isEjectable = false;   // removable device, or a volume under /media or /run/media
    bool isNetwork = false;
};

class FileAlias {
public:
    // Fails when nothing is at the path.
    static std::optional<FileAlias> fromPath(const QString& path, Error* error = nullptr);
    // Fails on data that this class did not write (or a newer version of it).
    static std::optional<FileAlias> fromData(const QByteArray& data, Error* error = nullptr);

    QByteArray data() const;
    // The path as recorded, without resolving.
    QString recordedPath() const { return path_; }
    // The file's current path; absent when it cannot be found.
    std::optional<QString> resolve() const;

    const VolumeInfo& volume() const { return volume_; }
    quint64 device() const { return device_; }
    quint64 inode() const { return inode_; }
    QString fileSystemId() const { return fsid_; }
    QDateTime timeStamp() const { return timeStamp_; }

    // The mounted volumes, in mount order.
    static std::vector<VolumeInfo> mountedVolumes();
    // Only their mount points: cheap enough to ask often (no labels looked up).
    static QStringList mountPoints();
    // The volume holding the path (the deepest mount point above it).
    static std::optional<VolumeInfo> volumeForPath(const QString& path);

private:
    FileAlias() = default;
    // Whether the item an inode led to is still the recorded one.
    bool isRecordedItem(const struct stat& st) const;

    QString path_;
    quint64 device_ = 0;
    quint64 inode_ = 0;
    quint64 parentInode_ = 0;
    QString fsid_;
    QDateTime timeStamp_;
    // Absent in records of earlier versions.
    std::optional<qint64> mtimeNanoseconds_;
    std::optional<qint64> size_;
    std::optional<bool> isDirectory_;
    VolumeInfo volume_;
};

}  // namespace vlm
