// The page-data cache: bytes of extracted pages and of page thumbnails, kept in
// the process's shared URLCache so that a page is extracted from its comic once.
//
// An entry is addressed by the file URL of its key text (the key taken as a
// path): a page's key is "<comic path>.<page name>.<uncompressed size>", its
// thumbnail's key the same with the extension "thumbnail". The cache's
// capacities come from the settings "memoryCacheSize" and "diskCacheSize"
// (megabytes); the cache drops what does not fit, so a fetch may miss at any
// time. Safe to use from any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vlm {

class ZEPHPageDataCache {
public:
    // Stores the bytes under the key, replacing an earlier entry.
    static void insertData(const QByteArray& data, const QString& uid);
    // The bytes stored under the key, or absent.
    static std::optional<QByteArray> fetchDataWithUid(const QString& uid);

    // The key of a page, and of its thumbnail.
    static QString pageKey(const QString& comicPath, const QString& pageName, quint64 uncompressedSize);
    static QString thumbnailKey(const QString& pageKey);

    // Sets the shared cache's capacities from the settings (megabytes << 20;
    // 16 in memory and 100 on disk where the settings hold nothing usable).
    // The preferences controller sizes the cache at start-up and after each
    // change; this serves programs that run without it.
    static void resizeFromSettings();
};

}  // namespace vlm
