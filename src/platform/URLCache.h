// The page-data cache: bytes of extracted pages and thumbnails by key text.
//
// Two tiers, each with a capacity in bytes: memory and a folder on disk. Both
// drop their least recently used entries when an insert or a smaller capacity
// takes them over budget; an entry larger than a tier's whole capacity is not
// kept in that tier. A key is any text (keys carry entry names from archives),
// never a path: a disk file is named by the SHA-256 of the key and holds the
// key too, so a file that does not match its key is a miss. Disk files are
// written to a temporary name and renamed, so a reader sees an old entry or a
// new one, never half of one. Thread-safe: the lock covers the index and the
// rename or unlink of files, never the reading or writing of their bytes.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

namespace vlm {

class URLCache {
public:
    // The process's cache; its disk folder is cacheFolder() + "/PageData",
    // taken the first time the disk is used.
    static URLCache& shared();

    // An empty folder means the disk folder of the shared cache.
    explicit URLCache(const QString& diskFolder = {}, qint64 memoryCapacity = 16 << 20,
                      qint64 diskCapacity = 100 << 20);
    ~URLCache();
    URLCache(const URLCache&) = delete;
    URLCache& operator=(const URLCache&) = delete;

    qint64 memoryCapacity() const;
    qint64 diskCapacity() const;
    void setMemoryCapacity(qint64 bytes);
    void setDiskCapacity(qint64 bytes);
    qint64 currentMemoryUsage() const;
    qint64 currentDiskUsage() const;
    QString diskFolder() const;

    std::optional<QByteArray> fetch(const QString& key);
    // Stores or replaces the entry.
    void insert(const QString& key, const QByteArray& data);
    void remove(const QString& key);
    void removeAll();

private:
    void openDiskLocked();
    void trimMemoryLocked();
    void trimDiskLocked();
    void putMemoryLocked(const QByteArray& hash, const QByteArray& data);
    void dropDiskLocked(QByteArray hash);  // by value: callers pass a list node's own hash
    QString filePath(const QByteArray& hash) const;

    mutable std::mutex mutex_;
    QString folder_;
    bool diskOpened_ = false;
    qint64 memoryCapacity_;
    qint64 diskCapacity_;
    qint64 memoryUsage_ = 0;
    qint64 diskUsage_ = 0;
    quint64 tempCounter_ = 0;
    // Bumped by every removal, so an insert that raced with one is discarded.
    quint64 generation_ = 0;

    // Both tiers: the hash of the key to its place in the recency list (front: newest).
    struct MemoryEntry {
        QByteArray hash;
        QByteArray data;
    };
    std::list<MemoryEntry> memoryOrder_;
    QHash<QByteArray, std::list<MemoryEntry>::iterator> memoryIndex_;
    struct DiskEntry {
        QByteArray hash;
        qint64 size;
    };
    std::list<DiskEntry> diskOrder_;
    QHash<QByteArray, std::list<DiskEntry>::iterator> diskIndex_;
};

}  // namespace vlm
