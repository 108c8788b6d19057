/*
 * Turns page keys into file URLs and passes bytes under them to the process-wide URLCache, holding
 * no state of its own. Storing and fetching share one URL conversion, so an entry is found again
 * only under the same key text.
 */
#include "archives/ZEPHPageDataCache.h"

#include <QUrl>

#include "platform/URLCache.h"
#include "platform/UserDefaults.h"

namespace vlm {

namespace {

// Cache sizes are whole megabytes below 4096; anything else falls back.
quint64 megabytesSetting(const char* key, quint64 fallback) {
    const QVariant v = UserDefaultsController::shared().value(QString::fromLatin1(key));
    bool ok = false;
    const qlonglong mb = v.toLongLong(&ok);
    // Zero passes and gives a capacity of 0 bytes; a missing or non-numeric value takes the
    // fallback.
    if (!ok || mb < 0 || mb >= 4096) return fallback;
    return quint64(mb);
}

QString urlOf(const QString& uid) { return QUrl::fromLocalFile(uid).toString(QUrl::FullyEncoded); }

}  // namespace

void ZEPHPageDataCache::insertData(const QByteArray& data, const QString& uid) {
    URLCache::shared().insert(urlOf(uid), data);
}

std::optional<QByteArray> ZEPHPageDataCache::fetchDataWithUid(const QString& uid) {
    return URLCache::shared().fetch(urlOf(uid));
}

QString ZEPHPageDataCache::pageKey(const QString& comicPath, const QString& pageName,
                                   quint64 uncompressedSize) {
    // The three-argument arg() substitutes in one pass, so a "%2" inside a comic's path stays
    // literal text.
    return QStringLiteral("%1.%2.%3").arg(comicPath, pageName, QString::number(uncompressedSize));
}

QString ZEPHPageDataCache::thumbnailKey(const QString& pageKey) {
    return pageKey + QStringLiteral(".thumbnail");
}

void ZEPHPageDataCache::resizeFromSettings() {
    URLCache& cache = URLCache::shared();
    // Shifting by 20 turns megabytes into bytes: 100 becomes 104,857,600.
    cache.setDiskCapacity(qint64(megabytesSetting("diskCacheSize", 100) << 20));
    cache.setMemoryCapacity(qint64(megabytesSetting("memoryCacheSize", 16) << 20));
}

}  // namespace vlm
