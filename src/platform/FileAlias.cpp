/*
 * Captures a file's identity from stat, statfs and the kernel's mount table, carries it through a
 * compact JSON record, and uses it later to find the file again. fromPath() gathers the facts,
 * data() and fromData() must agree on the record's keys, and resolve() works through its fallbacks
 * from the recorded path to other mounts. Directory searches compare inodes and leave the final
 * decision to a predicate supplied by resolve(). Volume questions go through one mount table
 * shared by the whole process and guarded by a mutex.
 */
#include "platform/FileAlias.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <mutex>

#include "platform/Localized.h"

namespace vlm {

namespace {

constexpr char kDomain[] = "FileAliasErrorDomain";
// fromData() refuses any other number, so raising this makes every existing record unreadable. A
// new field can instead be optional, as the size and nanoseconds are.
constexpr int kVersion = 1;
// Alias data is a few hundred bytes; anything far larger was not written here.
constexpr qsizetype kMaxDataSize = 64 * 1024;

// System calls take the bytes of a file name, not UTF-16. The temporary array lives until the end
// of the full expression, long enough for constData() passed directly to a call.
QByteArray enc(const QString& path) { return QFile::encodeName(path); }

// Follows symbolic links, so the identity obtained is the target's. Any failure gives nullopt, a
// denied folder as well as a missing file.
std::optional<struct stat> statOf(const QString& path) {
    struct stat st {};
    if (::stat(enc(path).constData(), &st) != 0) return std::nullopt;
    return st;
}

// mountinfo escapes space, tab, newline and backslash as octal.
QString unescape(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // "My\040Disk" becomes "My Disk": 040 octal is 32, a space. A backslash without three
        // octal digits after it is kept as it stands. Bytes are collected first and decoded
        // together, so a multi-byte character is not split.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int c = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(c));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

// Besides the known types, the form of the source counts: "//server/share" or "server:/export". A
// source starting with one slash is a local path, even if ":/" occurs later in it.
bool networkType(const QString& type, const QString& source) {
    static const QStringList types = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "afs", "9p", "ncpfs",
                                      "fuse.sshfs", "sshfs", "davfs", "fuse.davfs2", "glusterfs", "ceph"};
    return types.contains(type) || source.startsWith(QLatin1String("//")) ||
           (source.contains(QLatin1String(":/")) && !source.startsWith(QLatin1Char('/')));
}

bool removableDevice(const QString& source) {
    if (!source.startsWith(QLatin1String("/dev/"))) return false;
    const QString dev = QFileInfo(QFileInfo(source).canonicalFilePath()).fileName();
    if (dev.isEmpty()) return false;
    // A partition's own entry has no "removable"; its disk, one level up, does.
    for (const QString& p : {QStringLiteral("/sys/class/block/%1/removable").arg(dev),
                             QStringLiteral("/sys/class/block/%1/../removable").arg(dev)}) {
        // The first entry that opens decides. For sda1 the second path reaches the disk because
        // the kernel follows the class link before applying "..", so the path must not be
        // shortened with cleanPath().
        QFile f(p);
        if (f.open(QIODevice::ReadOnly)) return f.readAll().trimmed() == "1";
    }
    return false;
}

QString labelFor(const QString& source, const QString& mountPoint) {
    QDir labels(QStringLiteral("/dev/disk/by-label"));
    if (source.startsWith(QLatin1String("/dev/")) && labels.exists()) {
        const QString device = QFileInfo(source).canonicalFilePath();
        // The links lead to device nodes, which are listed only with QDir::System. Labels are
        // escaped in the link names: "My\x20Disk" is rewritten to "My%20Disk" and then
        // percent-decoded to "My Disk".
        for (const QFileInfo& link : labels.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            if (link.canonicalFilePath() == device)
                return QString::fromUtf8(QByteArray::fromPercentEncoding(link.fileName().toUtf8().replace("\\x", "%")));
    }
    return mountPoint == QLatin1String("/") ? QStringLiteral("/") : QFileInfo(mountPoint).fileName();
}

// Adds the device number that VolumeInfo does not carry; mountFor() matches it against a file's
// st_dev.
struct MountEntry {
    VolumeInfo info;
    quint64 device;
};

std::vector<MountEntry> parseMounts(const QByteArray& table) {
    std::vector<MountEntry> mounts;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // A varying number of optional fields stands before the "-", so type and source are
        // counted from it. In "36 35 8:1 / /home rw shared:1 - ext4 /dev/sda1 rw" the dash is
        // field 7, the type field 8 and the source field 9. Malformed lines and the empty last one
        // are skipped.
        const qsizetype dash = f.indexOf("-");
        if (f.size() < 7 || dash < 6 || dash + 2 >= f.size()) continue;
        const QList<QByteArray> mm = f[2].split(':');
        if (mm.size() != 2) continue;
        MountEntry m;
        m.device = makedev(mm[0].toUInt(), mm[1].toUInt());
        m.info.mountPoint = unescape(f[4]);
        m.info.fsType = unescape(f[dash + 1]);
        m.info.source = unescape(f[dash + 2]);
        m.info.isBootVolume = m.info.mountPoint == QLatin1String("/");
        m.info.isNetwork = networkType(m.info.fsType, m.info.source);
        // Depends on isBootVolume being set above. removableDevice() comes last because it reads
        // from /sys, which the prefix tests can spare.
        m.info.isEjectable = !m.info.isBootVolume &&
                             (m.info.mountPoint.startsWith(QLatin1String("/media/")) ||
                              m.info.mountPoint.startsWith(QLatin1String("/run/media/")) ||
                              removableDevice(m.info.source));
        m.info.name = labelFor(m.info.source, m.info.mountPoint);
        mounts.push_back(m);
    }
    return mounts;
}

// The mount table, read for every alias made, changes rarely: it is parsed
// (with the volumes' labels) once, and again only after the kernel marks the
// open table with a priority event, which it does at every mount and unmount
// (proc(5)). A label given to a mounted volume is seen at the next change.
class MountTable {
public:
    std::vector<MountEntry> entries() {
        std::lock_guard lock(mutex_);
        if (fd_ < 0) fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return {};
        pollfd changed{fd_, POLLPRI, 0};
        // The zero timeout keeps this from waiting. Polling comes before reading, so a mount made
        // during the read is reported at the next call. The kernel reports a change once, which is
        // why it is remembered in valid_ until a read succeeds.
        if (::poll(&changed, 1, 0) > 0 && (changed.revents & (POLLPRI | POLLERR))) valid_ = false;
        if (!valid_) {
            QByteArray table;
            char buffer[16384];
            ssize_t n = 0;
            if (::lseek(fd_, 0, SEEK_SET) == 0) {
                while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) table.append(buffer, n);
            }
            if (n < 0) return parseMounts(table);  // read again next time
            entries_ = parseMounts(table);
            valid_ = true;
        }
        // Returns a copy, so callers can loop over it after the lock is released while another
        // thread refreshes the table.
        return entries_;
    }

private:
    // Guards the three members below.
    std::mutex mutex_;
    int fd_ = -1;  // kept open for the run: its events tell of changes
    bool valid_ = false;
    std::vector<MountEntry> entries_;
};

// The single table is created on first use, which C++ makes thread-safe. Entries keep the kernel's
// order, and mountFor() relies on that.
std::vector<MountEntry> readMounts() {
    static MountTable table;
    return table.entries();
}

bool under(const QString& path, const QString& mountPoint) {
    if (mountPoint == QLatin1String("/")) return path.startsWith(QLatin1Char('/'));
    // The added slash keeps "/media/disk" from claiming "/media/disk2/a.cbz". The root is handled
    // apart because "/" plus a slash would match no ordinary path.
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

// The deepest mount above the path, preferring one of the file's own device
// (bind mounts and subvolumes can put another device's mount point higher).
std::optional<MountEntry> mountFor(const QString& canonical, std::optional<quint64> device) {
    // Every mount that passes under() is a prefix of the same path, so the longer string is the
    // deeper mount: for "/home/u/a.cbz", "/home" beats "/".
    std::optional<MountEntry> best, bestOfDevice;
    for (const MountEntry& m : readMounts()) {
        if (!under(canonical, m.info.mountPoint)) continue;
        // Later lines of the same mount point hide earlier ones, hence >=.
        if (!best || m.info.mountPoint.size() >= best->info.mountPoint.size()) best = m;
        if (device && m.device == *device &&
            (!bestOfDevice || m.info.mountPoint.size() >= bestOfDevice->info.mountPoint.size()))
            bestOfDevice = m;
    }
    // `best` answers when no device is given or no mount line carries it, as on btrfs, where
    // st_dev can differ from the number in mountinfo.
    return bestOfDevice ? bestOfDevice : best;
}

// The entry of `folder` whose inode is `inode` on `device`, if `accept` takes it.
std::optional<QString> findByInode(const QString& folder, quint64 device, quint64 inode,
                                   const std::function<bool(const struct stat&)>& accept) {
    DIR* dir = ::opendir(enc(folder).constData());
    if (!dir) return std::nullopt;
    std::optional<QString> found;
    while (dirent* e = ::readdir(dir)) {
        // A cheap filter that spares an lstat for each entry. It is not proof: inodes are unique
        // only within one file system, and a mount point's d_ino can belong to the directory
        // beneath the mount, so device and inode are confirmed below.
        if (quint64(e->d_ino) != inode) continue;
        const QByteArray name(e->d_name);
        // These can match as well, when the wanted inode is the folder itself or its parent, and
        // would produce a path ending in a dot.
        if (name == "." || name == "..") continue;
        const QString candidate = folder + QLatin1Char('/') + QFile::decodeName(name);
        struct stat st {};
        if (::lstat(enc(candidate).constData(), &st) == 0 && quint64(st.st_dev) == device &&
            quint64(st.st_ino) == inode) {
            if (accept(st)) found = candidate;
            // Stops even when `accept` refused, since another hard link to the inode would show it
            // the same stat data. Leaving by break lets closedir() run.
            break;
        }
    }
    ::closedir(dir);
    return found;
}

QString fsidOf(const QString& path) {
    struct statfs fs {};
    if (::statfs(enc(path).constData(), &fs) != 0) return {};
    int v[2];
    static_assert(sizeof(v) == sizeof(fs.f_fsid));
    // The members of f_fsid are not portably accessible, so its bytes are copied, with the
    // assertion guarding the size. Words 0x1a and 0xff give "0000001a:000000ff". A failed statfs
    // gives an empty string.
    std::memcpy(v, &fs.f_fsid, sizeof(v));
    return QStringLiteral("%1:%2").arg(quint32(v[0]), 8, 16, QLatin1Char('0')).arg(quint32(v[1]), 8, 16, QLatin1Char('0'));
}

// `ok` is only ever cleared, so one flag can collect the result of many fields and be tested once
// at the end. A missing key counts as wrong.
QString text(const QJsonObject& o, const char* key, bool* ok) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) *ok = false;
    return v.toString();
}

quint64 number(const QJsonObject& o, const char* key, bool* ok) {
    // 64-bit identities do not fit a JSON double; they travel as decimal text.
    bool good = false;
    // A bare JSON number is refused too, because toString() yields an empty string for anything
    // but a string.
    const quint64 n = o.value(QLatin1String(key)).toString().toULongLong(&good);
    if (!good) *ok = false;
    return n;
}

}  // namespace

std::optional<FileAlias> FileAlias::fromPath(const QString& path, Error* error) {
    // The path is made absolute but links in it are kept, so path_ names the link while the inode,
    // size and time are its target's.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const auto st = statOf(absolute);
    if (path.isEmpty() || !st) {
        setError(error, kDomain, ENOENT, L("There is no file at “%1”.").arg(path), path);
        return std::nullopt;
    }
    FileAlias alias;
    alias.path_ = absolute;
    alias.device_ = quint64(st->st_dev);
    alias.inode_ = quint64(st->st_ino);
    // If the parent cannot be read the value stays 0, which resolve() takes as unknown.
    if (const auto parent = statOf(QFileInfo(absolute).path())) alias.parentInode_ = quint64(parent->st_ino);
    alias.fsid_ = fsidOf(absolute);
    alias.timeStamp_ = QDateTime::fromSecsSinceEpoch(st->st_mtim.tv_sec, Qt::UTC);
    alias.mtimeNanoseconds_ = qint64(st->st_mtim.tv_nsec);
    alias.size_ = qint64(st->st_size);
    alias.isDirectory_ = S_ISDIR(st->st_mode);
    // A link may lead to another volume, so the mount is sought by the real path. It is empty if
    // the file vanished since the stat; the absolute path then stands in.
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    if (const auto m = mountFor(canonical.isEmpty() ? absolute : canonical, alias.device_)) {
        alias.volume_ = m->info;
    }
    return alias;
}

std::optional<FileAlias> FileAlias::fromData(const QByteArray& data, Error* error) {
    auto bad = [&] {
        setError(error, kDomain, EINVAL, L("The stored file location is damaged."));
        return std::nullopt;
    };
    // Checked before parsing, so oversized data costs no parsing work.
    if (data.size() > kMaxDataSize) return bad();
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) return bad();
    const QJsonObject o = doc.object();
    // A missing or non-numeric version reads as -1 and is refused like a foreign one.
    if (o.value(QLatin1String("version")).toInt(-1) != kVersion) return bad();
    bool ok = true;
    FileAlias alias;
    alias.path_ = text(o, "path", &ok);
    alias.device_ = number(o, "device", &ok);
    alias.inode_ = number(o, "inode", &ok);
    alias.parentInode_ = number(o, "parentInode", &ok);
    alias.fsid_ = text(o, "fsid", &ok);
    alias.timeStamp_ = QDateTime::fromSecsSinceEpoch(qint64(number(o, "mtime", &ok)), Qt::UTC);
    // Absent from records written before they were kept.
    if (o.contains(QLatin1String("mtimeNs"))) alias.mtimeNanoseconds_ = qint64(number(o, "mtimeNs", &ok));
    if (o.contains(QLatin1String("size"))) alias.size_ = qint64(number(o, "size", &ok));
    if (o.contains(QLatin1String("directory"))) {
        const QJsonValue directory = o.value(QLatin1String("directory"));
        if (!directory.isBool()) ok = false;
        alias.isDirectory_ = directory.toBool();
    }
    // A missing volume becomes an empty object, whose text fields then clear `ok`, so the volume
    // is required. The three flags below are lenient and read as false when absent.
    const QJsonObject v = o.value(QLatin1String("volume")).toObject();
    alias.volume_.mountPoint = text(v, "mountPoint", &ok);
    alias.volume_.source = text(v, "source", &ok);
    alias.volume_.fsType = text(v, "type", &ok);
    alias.volume_.name = text(v, "name", &ok);
    alias.volume_.isBootVolume = v.value(QLatin1String("boot")).toBool();
    alias.volume_.isEjectable = v.value(QLatin1String("ejectable")).toBool();
    alias.volume_.isNetwork = v.value(QLatin1String("network")).toBool();
    // A relative path would resolve against whatever the current directory happens to be.
    if (!ok || !QDir::isAbsolutePath(alias.path_)) return bad();
    return alias;
}

QByteArray FileAlias::data() const {
    const QJsonObject volume{{"mountPoint", volume_.mountPoint}, {"source", volume_.source},
                             {"type", volume_.fsType},         {"name", volume_.name},
                             {"boot", volume_.isBootVolume},   {"ejectable", volume_.isEjectable},
                             {"network", volume_.isNetwork}};
    QJsonObject o{{"version", kVersion},
                        {"path", path_},
                        {"device", QString::number(device_)},
                        {"inode", QString::number(inode_)},
                        {"parentInode", QString::number(parentInode_)},
                        {"fsid", fsid_},
                        {"mtime", QString::number(timeStamp_.toSecsSinceEpoch())},
                        {"volume", volume}};
    // Optional fields are written only when known, so an older record read and saved again does
    // not gain invented values.
    if (mtimeNanoseconds_) o.insert(QLatin1String("mtimeNs"), QString::number(*mtimeNanoseconds_));
    if (size_) o.insert(QLatin1String("size"), QString::number(*size_));
    if (isDirectory_) o.insert(QLatin1String("directory"), *isDirectory_);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool FileAlias::isRecordedItem(const struct stat& st) const {
    const bool directory = S_ISDIR(st.st_mode);
    if (isDirectory_ && *isDirectory_ != directory) return false;
    if (directory) return true;
    // Say 1700000000 s, 250 ns and 4096 bytes were recorded. A file of the same second but 300 ns
    // is refused; had no nanoseconds been recorded, it would pass if its size were 4096.
    if (qint64(st.st_mtim.tv_sec) != timeStamp_.toSecsSinceEpoch()) return false;
    if (mtimeNanoseconds_ && qint64(st.st_mtim.tv_nsec) != *mtimeNanoseconds_) return false;
    return !size_ || qint64(st.st_size) == *size_;
}

std::optional<QString> FileAlias::resolve() const {
    if (statOf(path_)) return path_;
    const QFileInfo info(path_);
    const QString folder = info.path();
    const auto recorded = [this](const struct stat& st) { return isRecordedItem(st); };
    if (auto renamed = findByInode(folder, device_, inode_, recorded)) return renamed;
    // The folder itself may have been renamed beside where it was.
    if (parentInode_ != 0) {
        // Only the kind is asked for, since nothing but the inode was recorded about the parent
        // folder.
        const auto aFolder = [](const struct stat& st) { return S_ISDIR(st.st_mode); };
        // If "/a/old/x.cbz" was recorded and the folder is now "/a/new", "/a" is searched for the
        // parent's inode and "/a/new/x.cbz" is tried. Should the file have been renamed too, its
        // own inode is sought in "/a/new".
        if (auto movedFolder = findByInode(QFileInfo(folder).path(), device_, parentInode_, aFolder)) {
            const QString candidate = *movedFolder + QLatin1Char('/') + info.fileName();
            if (statOf(candidate)) return candidate;
            if (auto renamed = findByInode(*movedFolder, device_, inode_, recorded)) return renamed;
        }
    }
    // The same volume mounted elsewhere: same source and type, checked by file-system id.
    if (!volume_.mountPoint.isEmpty() && under(path_, volume_.mountPoint)) {
        // The extra 1 skips the slash after the mount point, which "/" already includes. With
        // "/media/disk" (11 characters), "/media/disk/comics/a.cbz" gives "comics/a.cbz", tried
        // under another mount as "/mnt/d/comics/a.cbz".
        const QString relative = volume_.mountPoint == QLatin1String("/")
                                     ? path_.mid(1)
                                     : path_.mid(volume_.mountPoint.size() + 1);
        for (const MountEntry& m : readMounts()) {
            if (m.info.mountPoint == volume_.mountPoint || m.info.source != volume_.source ||
                m.info.fsType != volume_.fsType)
                continue;
            // A device name such as /dev/sdb1 can be given to a different disk later, so the id
            // must match as well. Records without an id skip this test.
            if (!fsid_.isEmpty() && fsidOf(m.info.mountPoint) != fsid_) continue;
            const QString candidate = QDir::cleanPath(m.info.mountPoint + QLatin1Char('/') + relative);
            if (statOf(candidate)) return candidate;
        }
    }
    return std::nullopt;
}

std::vector<VolumeInfo> FileAlias::mountedVolumes() {
    std::vector<VolumeInfo> out;
    for (const MountEntry& m : readMounts()) out.push_back(m.info);
    return out;
}

// Stacked mounts on the same point each have a table line, so a mount point can appear more than
// once.
QStringList FileAlias::mountPoints() {
    QStringList out;
    for (const MountEntry& m : readMounts()) out << m.info.mountPoint;
    return out;
}

std::optional<VolumeInfo> FileAlias::volumeForPath(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    std::optional<quint64> device;
    // A path that does not exist still gets an answer: without a device, the deepest mount above
    // its text is chosen.
    if (const auto st = statOf(absolute)) device = quint64(st->st_dev);
    const auto m = mountFor(canonical.isEmpty() ? absolute : canonical, device);
    if (!m) return std::nullopt;
    return m->info;
}

}  // namespace vlm
