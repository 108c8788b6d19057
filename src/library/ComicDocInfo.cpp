/*
 * Keeps track of where a comic's file is and how it is viewed, on top of the values a
 * ManagedObject stores. The location lives in one archived value that holds either alias bytes or
 * plain path text; decoding it fills a cached alias and path, which are rebuilt once the stored
 * bytes differ from those they came from. Reads of the location range from the path as recorded to
 * a full resolve of the alias, which writes a moved file's new path back to the record. View keys
 * and colours have no such cache: views are computed from a stored mode number, and colours fall
 * back to archived white and black.
 */
#include "library/ComicDocInfo.h"

#include <QColor>
#include <QDir>
#include <mutex>

#include "library/ComicBookUtils.h"
#include "platform/Archiver.h"
#include "platform/FileSystem.h"

namespace vlm {

namespace {

const QString kFileAliasData = QStringLiteral("fileAliasData");
const QString kMountPoint = QStringLiteral("fileAliasMountPoint");
const QString kPageMode = QStringLiteral("pageMode");
const QString kScaleMode = QStringLiteral("scaleMode");

std::mutex& addressTestMutex() {
    static std::mutex m;
    return m;
}
std::function<bool(const QString&)>& addressTest() {
    static std::function<bool(const QString&)> test;
    return test;
}

// The test is copied under the lock and called after it is released, so a slow test holds up no
// other thread and one that calls setAddressMountedVolumeTest does not deadlock.
bool onAddressMountedVolume(const QString& path) {
    std::function<bool(const QString&)> test;
    {
        std::lock_guard lock(addressTestMutex());
        test = addressTest();
    }
    return test ? test(path) : ComicBookUtils::isPathIPAddressMountedVolume(path);
}

// The added slash keeps "/Volumes/AB/x.cbz" from counting as under "/Volumes/A".
bool isUnder(const QString& path, const QString& mountPoint) {
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

// The mode a view key stands for: {mode key, value}; the key is empty for other keys.
std::pair<QString, int> modeOfView(const QString& key) {
    // A view's position in its list is its mode number: "showMangaStyle" is at index 2 and gives
    // {"pageMode", 2}.
    const int page = int(ComicDocInfo::pageModeViews().indexOf(key));
    if (page >= 0) return {kPageMode, page};
    const int scale = int(ComicDocInfo::scaleModeViews().indexOf(key));
    if (scale >= 0) return {kScaleMode, scale};
    return {};
}

QByteArray archivedColor(const QColor& color) { return Archiver::archivedData(QVariant(color)).value_or(QByteArray()); }

}  // namespace

// The order is part of the saved data, because records store the index. Moving or inserting a name
// changes the view that existing records show.
const QStringList& ComicDocInfo::pageModeViews() {
    static const QStringList keys = {QStringLiteral("showSinglePage"), QStringLiteral("showWesternStyle"),
                                     QStringLiteral("showMangaStyle")};
    return keys;
}

const QStringList& ComicDocInfo::scaleModeViews() {
    static const QStringList keys = {QStringLiteral("displayActualSize"), QStringLiteral("displayZoomToFit"),
                                     QStringLiteral("displayPageWidth")};
    return keys;
}

const QByteArray& ComicDocInfo::archivedWhite() {
    static const QByteArray white = archivedColor(QColor(Qt::white));
    return white;
}

const QByteArray& ComicDocInfo::archivedBlack() {
    static const QByteArray black = archivedColor(QColor(Qt::black));
    return black;
}

void ComicDocInfo::setAddressMountedVolumeTest(std::function<bool(const QString&)> test) {
    std::lock_guard lock(addressTestMutex());
    addressTest() = std::move(test);
}

// Answers null for the two colours even when one is stored; the colour getters are what put a
// default in place of an empty value.
const QVariant* ComicDocInfo::storedValueForKey(const QString& key) const {
    if (key == QLatin1String("ciWhitePointColor") || key == QLatin1String("ciBlackPointColor")) return nullptr;
    return ManagedObject::storedValueForKey(key);
}

QVariant ComicDocInfo::valueForKey(const QString& key) const {
    if (key == QLatin1String("url")) {
        // The cast is needed because url() can rewrite the stored alias, so even this const read
        // may change the record.
        const QString path = const_cast<ComicDocInfo*>(this)->url();
        return path.isEmpty() ? QVariant() : QVariant(path);
    }
    if (key == QLatin1String("fastUrl")) {
        const QString path = fastUrl();
        return path.isEmpty() ? QVariant() : QVariant(path);
    }
    if (key == QLatin1String("recordedPath")) {
        const QString path = recordedPath();
        return path.isEmpty() ? QVariant() : QVariant(path);
    }
    if (key == QLatin1String("cachedString"))
        return cachedString_.isEmpty() ? QVariant() : QVariant(cachedString_);
    if (key == QLatin1String("cachedFileAlias")) {
        const auto& alias = cachedFileAlias();
        return alias ? QVariant(alias->data()) : QVariant();
    }
    if (key == QLatin1String("ciWhitePointColor")) return ciWhitePointColor();
    if (key == QLatin1String("ciBlackPointColor")) return ciBlackPointColor();
    const auto [modeKey, mode] = modeOfView(key);
    // A stored pageMode of 2 makes "showMangaStyle" true and the other two page views false. With
    // no stored mode the number reads as 0, so the first view of the list is the true one.
    if (!modeKey.isEmpty()) return ManagedObject::valueForKey(modeKey).toLongLong() == mode;
    return ManagedObject::valueForKey(key);
}

bool ComicDocInfo::setValueForKey(const QString& key, const QVariant& value) {
    if (key == QLatin1String("url")) {
        setUrl(value.toString());
        return true;
    }
    const auto [modeKey, mode] = modeOfView(key);
    // The argument is not looked at: choosing a view selects its mode.
    if (!modeKey.isEmpty()) return ManagedObject::setValueForKey(modeKey, qint64(mode));
    return ManagedObject::setValueForKey(key, value);
}

QStringList ComicDocInfo::keyPathsForValuesAffectingValueForKey(const QString& key) const {
    const auto [modeKey, mode] = modeOfView(key);
    (void)mode;
    if (!modeKey.isEmpty()) return {modeKey};
    if (key == QLatin1String("fastUrl") || key == QLatin1String("cachedFileAlias")) return {kFileAliasData};
    return ManagedObject::keyPathsForValuesAffectingValueForKey(key);
}

QByteArray ComicDocInfo::ciWhitePointColor() const {
    // The base class is named outright because this class's valueForKey answers this key by
    // calling this very method, which would recurse without end.
    const QByteArray stored = ManagedObject::valueForKey(QStringLiteral("ciWhitePointColor")).toByteArray();
    return stored.isEmpty() ? archivedWhite() : stored;
}

QByteArray ComicDocInfo::ciBlackPointColor() const {
    const QByteArray stored = ManagedObject::valueForKey(QStringLiteral("ciBlackPointColor")).toByteArray();
    return stored.isEmpty() ? archivedBlack() : stored;
}

// --- Location ---------------------------------------------------------------

void ComicDocInfo::setFileAlias(const FileAlias& alias) {
    const auto data = Archiver::archivedData(QVariant(alias.data()));
    if (!data) return;
    ManagedObject::setValueForKey(kFileAliasData, *data);
    cachedFileAlias_.reset();
    built_ = false;
}

QByteArray ComicDocInfo::pathTextData(const QString& path) {
    return Archiver::archivedData(QVariant(path)).value_or(QByteArray());
}

void ComicDocInfo::storePathText(const QString& path) {
    const QByteArray data = pathTextData(path);
    if (data.isEmpty()) return;
    ManagedObject::setValueForKey(kFileAliasData, data);
    cachedFileAlias_.reset();
    built_ = false;
}

// Stores an alias when one can be made for the path, and otherwise the text, so a path without an
// alias is still remembered. The change notices enclose all the writes, so they must stay first
// and last.
void ComicDocInfo::setUrl(const QString& path) {
    willChangeValueForKey(QStringLiteral("url"));
    if (const auto alias = FileAlias::fromPath(path))
        setFileAlias(*alias);
    else
        storePathText(path);
    cachedString_.clear();
    if (const auto mountPoint = networkMountPointForPath(path))
        ManagedObject::setValueForKey(kMountPoint, *mountPoint);
    didChangeValueForKey(QStringLiteral("url"));
}

void ComicDocInfo::createCachedFileAlias() const {
    // Set before decoding so that empty or unreadable data also counts as built and is not decoded
    // again on every read.
    built_ = true;
    cachedString_.clear();
    cachedFileAlias_.reset();
    const QByteArray data = ManagedObject::valueForKey(kFileAliasData).toByteArray();
    builtFrom_ = data;
    if (data.isEmpty()) return;
    const auto value = Archiver::unarchiveObject(data);
    if (!value) return;
    if (value->typeId() == QMetaType::QByteArray) {
        cachedFileAlias_ = FileAlias::fromData(value->toByteArray());
    } else if (value->typeId() == QMetaType::QString) {
        const QString path = value->toString();
        // Stored text gets another try at becoming an alias on each rebuild. Only the cache gains
        // it; the record keeps the text until setUrl is called.
        cachedFileAlias_ = FileAlias::fromPath(path);
        if (!cachedFileAlias_) cachedString_ = path;
    }
}

const std::optional<FileAlias>& ComicDocInfo::cachedFileAlias() const {
    if (isStale()) createCachedFileAlias();
    return cachedFileAlias_;
}

// Comparing the bytes catches a location changed through the base class's setter, which does not
// reset built_.
bool ComicDocInfo::isStale() const {
    return !built_ || ManagedObject::valueForKey(kFileAliasData).toByteArray() != builtFrom_;
}

// Never resolves the alias, so for a moved file this is still the old path.
QString ComicDocInfo::fastUrl() const {
    if (isStale()) createCachedFileAlias();
    if (!cachedString_.isEmpty()) return cachedString_;
    if (!cachedFileAlias_) return {};
    cachedString_ = cachedFileAlias_->recordedPath();
    return cachedString_;
}

// Has a cache of its own, keyed by the stored bytes, so it neither needs nor disturbs the cached
// alias. An undecodable value is remembered as an empty path.
QString ComicDocInfo::recordedPath() const {
    const QByteArray data = ManagedObject::valueForKey(kFileAliasData).toByteArray();
    if (recordedBuilt_ && data == recordedFrom_) return recordedPath_;
    recordedBuilt_ = true;
    recordedFrom_ = data;
    recordedPath_ = recordedPathOfData(data);
    return recordedPath_;
}

QString ComicDocInfo::recordedPathOfData(const QByteArray& data) {
    const auto value = data.isEmpty() ? std::nullopt : Archiver::unarchiveObject(data);
    if (!value) return {};
    if (value->typeId() == QMetaType::QByteArray) {
        if (const auto alias = FileAlias::fromData(value->toByteArray())) return alias->recordedPath();
    } else if (value->typeId() == QMetaType::QString) {
        return value->toString();
    }
    return {};
}

// Resolves the alias only when the file's volume appears to be there. With "/Volumes/Comics"
// recorded as mount point but not mounted, "/Volumes/Comics/a.cbz" comes back as recorded.
QString ComicDocInfo::url() {
    if (isStale()) createCachedFileAlias();
    const QString p = fastUrl();
    QString m = ManagedObject::valueForKey(kMountPoint).toString();

    bool resolve = true;
    if (!p.isEmpty()) {
        if (!m.isEmpty()) {
            resolve = isMounted(m);
        } else if (onAddressMountedVolume(p)) {
            // Only the path itself stands for the volume here.
            resolve = FileSystem::isReadable(p);
        }
    }
    if (!resolve) return p;

    if (!cachedFileAlias_) return p.isEmpty() ? cachedString_ : p;
    const auto current = cachedFileAlias_->resolve();
    if (!current) return p;
    if (*current != p) {
        const QString found = *current;
        // Records the new place, so the next call starts from it. This sends change notices for
        // "url" from inside a read.
        setUrl(found);
        return found;
    }
    return p;
}

std::optional<QString> ComicDocInfo::networkMountPointForPath(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    std::optional<QString> found;
    for (const VolumeInfo& volume : FileAlias::mountedVolumes()) {
        if (volume.mountPoint.size() <= 1) continue;
        if (!isUnder(clean, volume.mountPoint)) continue;
        // A volume whose source is not under "/dev/" counts as a network one: source
        // "//host/share" at "/Volumes/Share" gives "/Volumes/Share" for "/Volumes/Share/a.cbz".
        // When several match, the last one listed wins.
        if (!volume.source.startsWith(QLatin1String("/dev/"))) found = volume.mountPoint;
    }
    return found;
}

bool ComicDocInfo::isMounted(const QString& mountPoint) {
    return FileAlias::mountPoints().contains(QDir::cleanPath(mountPoint));
}

// The recordedPath cache can stay, since it checks the stored bytes on each call.
void ComicDocInfo::didTurnIntoFault() {
    cachedFileAlias_.reset();
    cachedString_.clear();
    built_ = false;
}

}  // namespace vlm
