/*
 * Looks entries up by the hash of their key, first in memory and then on disk, and copies a disk
 * hit up into memory. Each tier pairs a recency list with an index of iterators into it and a
 * running byte total, and the three must change together. Methods ending in Locked expect the
 * caller to hold mutex_, which is not recursive, so they must not call methods that lock it. fetch
 * and insert release the lock for file work, then compare generation_ with the value they noted to
 * see whether a removal came in between.
 */
#include "platform/URLCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/StandardFolders.h"

namespace vlm {

namespace {

// A disk file: magic, format version, key length (little-endian 32-bit), the
// key in UTF-8, then the data.
constexpr char kMagic[4] = {'V', 'L', 'M', 'P'};
constexpr quint8 kVersion = 1;
constexpr int kHeaderSize = 4 + 1 + 4;

// Gives 64 lower-case hex digits, the form isEntryName accepts; the two must stay in step, or
// files from earlier runs would not be indexed.
QByteArray hashOf(const QString& key) {
    return QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
}

bool isEntryName(const QString& name) {
    if (name.size() != 64) return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

QByteArray encodeFile(const QByteArray& key, const QByteArray& data) {
    QByteArray out;
    out.reserve(kHeaderSize + key.size() + data.size());
    out.append(kMagic, 4);
    out.append(char(kVersion));
    const quint32 n = quint32(key.size());
    // Lowest byte first, whatever the machine's byte order: a key of 300 bytes (0x012C) is stored
    // as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out.append(char((n >> (8 * i)) & 0xff));
    out.append(key);
    out.append(data);
    return out;
}

// The data of a file written for `key`; absent for another key or a damaged file.
std::optional<QByteArray> decodeFile(const QByteArray& file, const QByteArray& key) {
    if (file.size() < kHeaderSize || !file.startsWith(QByteArray(kMagic, 4)) || quint8(file[4]) != kVersion)
        return std::nullopt;
    quint32 n = 0;
    for (int i = 0; i < 4; ++i) n |= quint32(quint8(file[5 + i])) << (8 * i);
    // The sum is made in 64 bits, so a huge length in a damaged file cannot wrap round and pass
    // the check.
    if (n != quint32(key.size()) || qint64(kHeaderSize) + n > file.size()) return std::nullopt;
    if (file.mid(kHeaderSize, n) != key) return std::nullopt;
    // With a 5-byte key the data starts at byte 14. A file that ends right after its key yields
    // empty data, which is still a hit and not a miss.
    return file.mid(kHeaderSize + n);
}

}  // namespace

URLCache& URLCache::shared() {
    static URLCache cache;
    return cache;
}

// Touches no file: the folder is scanned at the first disk use. Negative capacities become 0, and
// a disk capacity of 0 makes fetch and insert skip the disk.
URLCache::URLCache(const QString& diskFolder, qint64 memoryCapacity, qint64 diskCapacity)
    : folder_(diskFolder), memoryCapacity_(std::max<qint64>(0, memoryCapacity)),
      diskCapacity_(std::max<qint64>(0, diskCapacity)) {}

URLCache::~URLCache() = default;

qint64 URLCache::memoryCapacity() const {
    std::lock_guard lock(mutex_);
    return memoryCapacity_;
}

qint64 URLCache::diskCapacity() const {
    std::lock_guard lock(mutex_);
    return diskCapacity_;
}

void URLCache::setMemoryCapacity(qint64 bytes) {
    std::lock_guard lock(mutex_);
    memoryCapacity_ = std::max<qint64>(0, bytes);
    trimMemoryLocked();
}

void URLCache::setDiskCapacity(qint64 bytes) {
    std::lock_guard lock(mutex_);
    diskCapacity_ = std::max<qint64>(0, bytes);
    // Before the first disk use there is nothing indexed to trim; openDiskLocked applies the new
    // capacity when it runs.
    if (diskOpened_) trimDiskLocked();
}

qint64 URLCache::currentMemoryUsage() const {
    std::lock_guard lock(mutex_);
    return memoryUsage_;
}

qint64 URLCache::currentDiskUsage() const {
    std::lock_guard lock(mutex_);
    return diskUsage_;
}

// Until the disk is opened, a default folder is worked out anew at each call and follows the
// environment; openDiskLocked then fixes it for the life of the object.
QString URLCache::diskFolder() const {
    std::lock_guard lock(mutex_);
    return folder_.isEmpty() ? cacheFolder() + QStringLiteral("/PageData") : folder_;
}

QString URLCache::filePath(const QByteArray& hash) const {
    return folder_ + QLatin1Char('/') + QString::fromLatin1(hash);
}

void URLCache::openDiskLocked() {
    if (diskOpened_) return;
    // Set before the folder is made, so the scan is tried once only, even if mkpath fails.
    diskOpened_ = true;
    if (folder_.isEmpty()) folder_ = cacheFolder() + QStringLiteral("/PageData");
    QDir dir(folder_);
    if (!dir.mkpath(QStringLiteral("."))) return;
    // Older files first, so that the newest end up at the front of the order.
    QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : files) {
        if (!isEntryName(info.fileName())) {
            // Left over by an insert that never finished.
            if (info.fileName().contains(QLatin1String(".tmp"))) QFile::remove(info.filePath());
            continue;
        }
        const QByteArray hash = info.fileName().toLatin1();
        // Recency from earlier runs is judged by the files' modification times. Reading does not
        // change these, so after a restart the order is that of writing, not of last use.
        diskOrder_.push_front(DiskEntry{hash, info.size()});
        diskIndex_.insert(hash, diskOrder_.begin());
        diskUsage_ += info.size();
    }
    trimDiskLocked();
}

void URLCache::putMemoryLocked(const QByteArray& hash, const QByteArray& data) {
    // The old entry goes before the size check, so replacing it with data too large for this tier
    // leaves a miss here and not the old bytes.
    auto it = memoryIndex_.find(hash);
    if (it != memoryIndex_.end()) {
        memoryUsage_ -= it.value()->data.size();
        memoryOrder_.erase(it.value());
        memoryIndex_.erase(it);
    }
    if (data.size() > memoryCapacity_) return;
    memoryOrder_.push_front(MemoryEntry{hash, data});
    memoryIndex_.insert(hash, memoryOrder_.begin());
    memoryUsage_ += data.size();
    trimMemoryLocked();
}

void URLCache::trimMemoryLocked() {
    while (memoryUsage_ > memoryCapacity_ && !memoryOrder_.empty()) {
        const MemoryEntry& last = memoryOrder_.back();
        memoryUsage_ -= last.data.size();
        memoryIndex_.remove(last.hash);  // before pop_back frees `last`
        memoryOrder_.pop_back();
    }
}

void URLCache::dropDiskLocked(QByteArray hash) {
    // A hash that is not in the index returns early without touching the disk, so the index must
    // have been filled by openDiskLocked for a file to be found.
    auto it = diskIndex_.find(hash);
    if (it == diskIndex_.end()) return;
    diskUsage_ -= it.value()->size;
    diskOrder_.erase(it.value());
    diskIndex_.erase(it);
    QFile::remove(filePath(hash));
}

void URLCache::trimDiskLocked() {
    while (diskUsage_ > diskCapacity_ && !diskOrder_.empty()) dropDiskLocked(diskOrder_.back().hash);
}

std::optional<QByteArray> URLCache::fetch(const QString& key) {
    const QByteArray hash = hashOf(key);
    QString path;
    quint64 generation = 0;
    {
        std::lock_guard lock(mutex_);
        auto m = memoryIndex_.find(hash);
        if (m != memoryIndex_.end()) {
            // splice relinks the node without copying it or invalidating iterators, so the one
            // held in the index stays good.
            memoryOrder_.splice(memoryOrder_.begin(), memoryOrder_, m.value());
            // A hot entry stays hot on disk too, so the disk tier does not drop it first.
            if (auto d = diskIndex_.find(hash); d != diskIndex_.end())
                diskOrder_.splice(diskOrder_.begin(), diskOrder_, d.value());
            return m.value()->data;
        }
        if (diskCapacity_ == 0) return std::nullopt;
        openDiskLocked();
        auto d = diskIndex_.find(hash);
        if (d == diskIndex_.end()) return std::nullopt;
        diskOrder_.splice(diskOrder_.begin(), diskOrder_, d.value());
        path = filePath(hash);
        generation = generation_;
    }
    QFile file(path);
    std::optional<QByteArray> data;
    if (file.open(QIODevice::ReadOnly)) data = decodeFile(file.readAll(), key.toUtf8());
    std::lock_guard lock(mutex_);
    if (!data) {
        // Damaged, or removed meanwhile: either way the entry is gone.
        if (generation == generation_) dropDiskLocked(hash);
        return std::nullopt;
    }
    // If a removal came during the read, the caller still gets the bytes, but they are not put
    // back into memory, where they would revive a removed entry.
    if (generation == generation_) putMemoryLocked(hash, *data);
    return data;
}

void URLCache::insert(const QString& key, const QByteArray& data) {
    const QByteArray hash = hashOf(key);
    const QByteArray keyBytes = key.toUtf8();
    // Header and key count towards the disk budget, as they do in the file sizes openDiskLocked
    // adds up: a 20-byte key with 1000 bytes of data takes 1029.
    const qint64 fileSize = kHeaderSize + keyBytes.size() + data.size();
    QString temp;
    quint64 generation = 0;
    {
        std::lock_guard lock(mutex_);
        putMemoryLocked(hash, data);
        if (diskCapacity_ == 0) return;
        openDiskLocked();
        if (fileSize > diskCapacity_) {
            dropDiskLocked(hash);  // the older entry would answer stale bytes
            return;
        }
        // The counter gives concurrent inserts of one key separate files to write. The suffix also
        // makes the name fail isEntryName, so a leftover is never indexed as an entry.
        temp = filePath(hash) + QStringLiteral(".tmp%1").arg(++tempCounter_);
        generation = generation_;
    }
    QFile file(temp);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         file.write(encodeFile(keyBytes, data)) == fileSize && file.flush();
    file.close();
    std::lock_guard lock(mutex_);
    // Capacity is checked again because setDiskCapacity may have lowered it during the write.
    // After a failed write the older disk entry is dropped too, as it no longer matches what was
    // inserted.
    if (!written || generation != generation_ || fileSize > diskCapacity_) {
        QFile::remove(temp);
        if (!written) dropDiskLocked(hash);
        return;
    }
    // Done under the lock, so that file and index change together for other threads. The rename
    // replaces an existing file of that name in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(filePath(hash)).constData()) != 0) {
        QFile::remove(temp);
        dropDiskLocked(hash);
        return;
    }
    // Taken out by hand and not through dropDiskLocked, which would delete the file just renamed
    // into place.
    auto it = diskIndex_.find(hash);
    if (it != diskIndex_.end()) {
        diskUsage_ -= it.value()->size;
        diskOrder_.erase(it.value());
        diskIndex_.erase(it);
    }
    diskOrder_.push_front(DiskEntry{hash, fileSize});
    diskIndex_.insert(hash, diskOrder_.begin());
    diskUsage_ += fileSize;
    // The new entry is at the front and fits the capacity by itself, so older entries go first and
    // it stays.
    trimDiskLocked();
}

void URLCache::remove(const QString& key) {
    const QByteArray hash = hashOf(key);
    std::lock_guard lock(mutex_);
    // One counter serves all keys, so removing one key also makes inserts still being written for
    // other keys give up their disk copy; their memory copy stays.
    ++generation_;
    auto m = memoryIndex_.find(hash);
    if (m != memoryIndex_.end()) {
        memoryUsage_ -= m.value()->data.size();
        memoryOrder_.erase(m.value());
        memoryIndex_.erase(m);
    }
    openDiskLocked();  // a file from an earlier run must go too
    dropDiskLocked(hash);
}

void URLCache::removeAll() {
    std::lock_guard lock(mutex_);
    ++generation_;
    memoryOrder_.clear();
    memoryIndex_.clear();
    memoryUsage_ = 0;
    // Indexes files from earlier runs first, since the loop below deletes only what the index
    // knows.
    openDiskLocked();
    while (!diskOrder_.empty()) dropDiskLocked(diskOrder_.back().hash);
}

}  // namespace vlm
