// labels: platform
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/URLCache.h"

using vlm::URLCache;

namespace {
QByteArray bytes(int n, char c) { return QByteArray(n, c); }
}  // namespace

TEST(URLCache, MemoryEvictsLeastRecentlyUsedBySize) {
    URLCache cache(QString(), 300, 0);  // no disk tier
    cache.insert("a", bytes(100, 'a'));
    cache.insert("b", bytes(100, 'b'));
    cache.insert("c", bytes(100, 'c'));
    ASSERT_TRUE(cache.fetch("a"));  // a is now the newest
    cache.insert("d", bytes(100, 'd'));
    EXPECT_FALSE(cache.fetch("b"));
    EXPECT_EQ(cache.fetch("a"), bytes(100, 'a'));
    EXPECT_TRUE(cache.fetch("c"));
    EXPECT_TRUE(cache.fetch("d"));
    EXPECT_EQ(cache.currentMemoryUsage(), 300);

    cache.insert("a", bytes(50, 'A'));  // replacing frees the old size
    EXPECT_EQ(cache.fetch("a"), bytes(50, 'A'));
    EXPECT_EQ(cache.currentMemoryUsage(), 250);

    cache.insert("huge", bytes(301, 'h'));  // larger than the tier: not kept, evicts nothing
    EXPECT_FALSE(cache.fetch("huge"));
    EXPECT_EQ(cache.currentMemoryUsage(), 250);

    cache.setMemoryCapacity(120);
    EXPECT_LE(cache.currentMemoryUsage(), 120);
    EXPECT_TRUE(cache.fetch("a"));  // most recently used survives the shrink
}

TEST(URLCache, DiskTierPersistsEvictsAndNeverUsesKeysAsPaths) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("cache");
    const QString hostile = "../../escape/" + QString(300, 'x') + ".jpg";
    {
        URLCache cache(folder, 0, 1 << 20);
        cache.insert("/comics/a.cbz.page1.jpg.2000", bytes(2000, '1'));
        cache.insert(hostile, bytes(10, 'h'));
        EXPECT_EQ(cache.fetch(hostile), bytes(10, 'h'));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("escape")));
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        EXPECT_EQ(name.size(), 64) << name.toStdString();

    // A new cache on the same folder answers what an earlier run stored.
    URLCache again(folder, 0, 1 << 20);
    EXPECT_EQ(again.fetch("/comics/a.cbz.page1.jpg.2000"), bytes(2000, '1'));
    EXPECT_FALSE(again.fetch("/comics/a.cbz.page2.jpg.2000"));

    // Shrinking the disk drops the least recently used files.
    again.insert("newest", bytes(3000, 'n'));
    again.setDiskCapacity(3500);
    EXPECT_LE(again.currentDiskUsage(), 3500);
    EXPECT_TRUE(again.fetch("newest"));
    EXPECT_FALSE(again.fetch(hostile));

    again.removeAll();
    EXPECT_FALSE(again.fetch("newest"));
    EXPECT_EQ(again.currentDiskUsage(), 0);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(URLCache, EntriesServedFromMemoryStayRecentOnDisk) {
    QTemporaryDir dir;
    const qint64 entry = 9 + 1 + 1000;  // header, one-letter key, data
    {
        URLCache cache(dir.path(), 1 << 20, 2 * entry);
        cache.insert("a", bytes(1000, 'a'));
        cache.insert("b", bytes(1000, 'b'));
        ASSERT_TRUE(cache.fetch("a"));  // from memory
        cache.insert("c", bytes(1000, 'c'));  // the disk drops one entry: b, the least recently used
    }
    URLCache diskOnly(dir.path(), 0, 2 * entry);
    EXPECT_TRUE(diskOnly.fetch("a"));
    EXPECT_FALSE(diskOnly.fetch("b"));
    EXPECT_TRUE(diskOnly.fetch("c"));
}

TEST(URLCache, DamagedOrRemovedDiskFilesAreMisses) {
    QTemporaryDir dir;
    URLCache cache(dir.path(), 0, 1 << 20);
    cache.insert("k", bytes(100, 'k'));
    cache.insert("gone", bytes(100, 'g'));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2);
    for (const QString& f : files) {
        QFile file(dir.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.resize(5);  // a truncated header
    }
    EXPECT_FALSE(cache.fetch("k"));
    EXPECT_EQ(cache.currentDiskUsage(), 9 + 4 + 100);  // header, key "gone", data: still indexed
    cache.remove("gone");
    EXPECT_FALSE(cache.fetch("gone"));
    EXPECT_EQ(cache.currentDiskUsage(), 0);
}

TEST(URLCache, ConcurrentInsertFetchAndRemove) {
    QTemporaryDir dir;
    URLCache cache(dir.path(), 64 * 1024, 128 * 1024);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const int k = (i * 7 + t) % 40;
                const QString key = QStringLiteral("/c/%1.cbz.p.jpg").arg(k);
                // Every key always maps to the same bytes, so any answer can be checked.
                const QByteArray value(1000 + k * 100, char('A' + k % 26));
                switch ((i + t) % 4) {
                case 0:
                case 1: cache.insert(key, value); break;
                case 2:
                    if (auto got = cache.fetch(key); got && *got != value) ++wrong;
                    break;
                default:
                    if (i % 29 == 0) cache.remove(key);
                    else if (auto got = cache.fetch(key); got && *got != value) ++wrong;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(cache.currentMemoryUsage(), 64 * 1024);
    EXPECT_LE(cache.currentDiskUsage(), 128 * 1024);
    // The index agrees with the folder: no leaked temporary files, no lost accounting.
    qint64 onDisk = 0;
    for (const QFileInfo& info : QDir(dir.path()).entryInfoList(QDir::Files)) {
        EXPECT_EQ(info.fileName().size(), 64) << info.fileName().toStdString();
        onDisk += info.size();
    }
    EXPECT_EQ(onDisk, cache.currentDiskUsage());
}
