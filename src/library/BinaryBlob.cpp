/*
 * Keeps a cover's bytes in a file and its uuid in the store, and routes key-value access to
 * whichever of the two holds the answer. A read goes from currentUuid() to a path, past a
 * one-entry memory cache that counts only for the uuid it was filled under. A write runs through
 * writeDataFile(), which touches no record, and then takeData(), which switches the record over
 * and queues the old path. willSave() decides whether queued files may go and didSave() acts on
 * it, so the two must run in that order around a save.
 */
#include "library/BinaryBlob.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include "library/TSRUtilities.h"
#include "platform/FileSystem.h"
#include "platform/Localized.h"
#include "platform/ManagedObjectContext.h"
#include "platform/StandardFolders.h"

namespace vlm {

namespace {

const QString kUuid = QStringLiteral("uuid");
const QString kData = QStringLiteral("data");

// An empty answer travels on: folderPathForUuid() and filePathForUuid() then answer empty too, so
// no path relative to the working directory is built.
QString blobsFolder() {
    const QString support = applicationSupportFolder();
    return support.isEmpty() ? QString() : QDir(support).filePath(QStringLiteral("blobs"));
}

// lstat() does not follow a symbolic link, so a link that bears a cover's name is not a regular
// file here and removeFile() leaves it alone.
bool isRegularFile(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isAsciiHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

void removeFile(const QString& path) {
    if (!path.isEmpty() && isRegularFile(path)) QFile::remove(path);
}

}  // namespace

bool BinaryBlob::isWellFormedUuid(const QString& uuid) {
    // Checked by hand: cover files are named on worker threads too, and this
    // shares nothing between them.
    if (uuid.size() != 36) return false;
    for (qsizetype i = 0; i < uuid.size(); ++i) {
        const QChar c = uuid.at(i);
        // The hyphens of 8-4-4-4-12 fall at 8, 8 + 1 + 4 = 13, 18 and 23; the last twelve digits
        // fill 24 to 35.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-')) return false;
        } else if (!isAsciiHexDigit(c.unicode())) {
            return false;
        }
    }
    return true;
}

QString BinaryBlob::folderPathForUuid(const QString& uuid) {
    const QString blobs = blobsFolder();
    if (!isWellFormedUuid(uuid) || blobs.isEmpty()) return {};
    // Both characters are hexadecimal digits after the check above, so neither can be a dot or a
    // slash. Their case is kept: a uuid starting "A1" lives in blobs/A/1.
    return QDir::cleanPath(blobs + QLatin1Char('/') + uuid.at(0) + QLatin1Char('/') + uuid.at(1));
}

QString BinaryBlob::filePathForUuid(const QString& uuid) {
    const QString folder = folderPathForUuid(uuid);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + uuid + QStringLiteral(".jpg");
}

// The uuid is kept in the member as well, so currentUuid() still has an answer when the stored
// value is empty.
void BinaryBlob::awakeFromInsert() {
    cachedUuid_ = TSRUtilities::uuidString();
    ManagedObject::setValueForKey(kUuid, cachedUuid_);
}

QString BinaryBlob::currentUuid() const {
    const QString stored = ManagedObject::valueForKey(kUuid).toString();
    return stored.isEmpty() ? cachedUuid_ : stored;
}

QString BinaryBlob::folderPathForData() const { return folderPathForUuid(currentUuid()); }

QString BinaryBlob::filenameForData() const {
    const QString uuid = currentUuid();
    return isWellFormedUuid(uuid) ? uuid + QStringLiteral(".jpg") : QString();
}

// Asking for "data" may read the file and fill the cache, while "cachedData" never goes to the
// disk. Both give an invalid QVariant when there are no bytes.
QVariant BinaryBlob::valueForKey(const QString& key) const {
    if (key == kData) {
        const auto bytes = data();
        return bytes ? QVariant(*bytes) : QVariant();
    }
    if (key == QLatin1String("cachedData")) {
        const QByteArray bytes = cachedData();
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }
    if (key == QLatin1String("cachedUuid")) return cachedUuid_.isEmpty() ? QVariant() : QVariant(cachedUuid_);
    return ManagedObject::valueForKey(key);
}

bool BinaryBlob::setValueForKey(const QString& key, const QVariant& value) {
    if (key == kData) return setData(isNullValue(value) ? QByteArray() : value.toByteArray());
    if (key == QLatin1String("cachedData")) {
        setCachedData(isNullValue(value) ? QByteArray() : value.toByteArray());
        return true;
    }
    if (key == QLatin1String("cachedUuid")) {
        setCachedUuid(value.toString());
        return true;
    }
    return ManagedObject::setValueForKey(key, value);
}

std::optional<QByteArray> BinaryBlob::data() const {
    const QString uuid = currentUuid();
    if (hasCache_ && cacheUuid_ == uuid) {
        // An empty cache with hasCache_ set is a known "no cover", the state setData() leaves
        // after empty bytes; it spares a look at the disk.
        if (cachedData_.isEmpty()) return std::nullopt;
        return cachedData_;
    }
    const QString path = filePathForUuid(uuid);
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    // A failed or empty read is not cached, so the next call tries the file again.
    if (file.error() != QFileDevice::NoError || bytes.isEmpty()) return std::nullopt;
    cachedData_ = bytes;
    cacheUuid_ = uuid;
    hasCache_ = true;
    return bytes;
}

std::optional<QString> BinaryBlob::writeDataFile(const QByteArray& bytes) {
    const QString uuid = TSRUtilities::uuidString();
    if (bytes.isEmpty()) return uuid;
    const QString folder = folderPathForUuid(uuid);
    const QString path = filePathForUuid(uuid);
    if (folder.isEmpty() || !QDir().mkpath(folder) || !FileSystem::writeAtomically(path, bytes)) return std::nullopt;
    return uuid;
}

bool BinaryBlob::setData(const QByteArray& bytes) {
    const std::optional<QString> uuid = writeDataFile(bytes);
    if (!uuid) {
        // Observers hear of the attempt all the same, as they always have.
        willChangeValueForKey(kData);
        didChangeValueForKey(kData);
        return false;
    }
    // Passing the bytes fills the cache, so the next data() call needs no file.
    takeData(*uuid, &bytes);
    return true;
}

void BinaryBlob::adoptDataFile(const QString& uuid) { takeData(uuid, nullptr); }

// A null `bytes` means the content is not at hand; a pointer to an empty array means there is no
// cover. Only the second sets hasCache_.
void BinaryBlob::takeData(const QString& uuid, const QByteArray* bytes) {
    willChangeValueForKey(kData);
    // Must be read before the new uuid is stored, or the new file would be queued for removal.
    const QString oldUuid = currentUuid();
    if (isWellFormedUuid(oldUuid)) supersededFiles_ << filePathForUuid(oldUuid);
    ManagedObject::setValueForKey(kUuid, uuid);
    // Without the bytes at hand, the file answers when they are asked for.
    cachedData_ = bytes ? *bytes : QByteArray();
    cacheUuid_ = uuid;
    hasCache_ = bytes != nullptr;
    didChangeValueForKey(kData);
}

QByteArray BinaryBlob::cachedData() const {
    // An undo can bring back an earlier uuid without passing through takeData(); the comparison
    // keeps the bytes of the other value from being answered for it.
    return hasCache_ && cacheUuid_ == currentUuid() ? cachedData_ : QByteArray();
}

void BinaryBlob::setCachedData(const QByteArray& bytes) {
    willChangeValueForKey(QStringLiteral("cachedData"));
    cachedData_ = bytes;
    cacheUuid_ = currentUuid();
    // Unlike takeData() with empty bytes, dropping the cache leaves hasCache_ false, so data()
    // goes back to the file instead of answering "no cover".
    hasCache_ = !bytes.isEmpty();
    didChangeValueForKey(QStringLiteral("cachedData"));
}

void BinaryBlob::willSave() {
    ManagedObjectContext* context = managedObjectContext();
    const UndoManager* undo = context ? context->undoManager() : nullptr;
    // What an undo can bring back must keep its file.
    mayRemoveFiles_ = !undo || !undo->isUndoRegistrationEnabled();
    // Noted before the save, so that didSave() need not ask a deleted record for its uuid.
    deletedFile_ = isDeleted() ? filePathForUuid(currentUuid()) : QString();
}

void BinaryBlob::didSave() {
    if (mayRemoveFiles_) {
        const QString current = isDeleted() ? QString() : filePathForUuid(currentUuid());
        // A value given up and brought back before the save is both in the list and current, so
        // its file has to be spared.
        for (const QString& path : std::as_const(supersededFiles_))
            if (path != current) removeFile(path);
        if (isDeleted()) removeFile(deletedFile_);
    }
    // The lists are emptied even when the files were kept; from then on only
    // removeUnreferencedFiles() can find those.
    supersededFiles_.clear();
    deletedFile_.clear();
}

std::optional<int> BinaryBlob::removeUnreferencedFiles(ManagedObjectContext& context, Error* error) {
    if (context.hasChanges()) {
        setError(error, QStringLiteral("VLMBlobErrorDomain"), 1,
                 L("Cover files cannot be tidied while the library has unsaved changes."));
        return std::nullopt;
    }
    const auto blobs = context.executeFetchRequest(FetchRequest(QStringLiteral("BinaryBlob")), error);
    // A failed fetch has to end the sweep: an empty set of names would make every cover look
    // unreferenced.
    if (!blobs) return std::nullopt;
    QSet<QString> referenced;
    // Upper case here and in the lookup below, so a uuid that differs from its file name only in
    // case still protects the file.
    for (ManagedObject* blob : *blobs) referenced.insert(blob->valueForKey(kUuid).toString().toUpper());

    const QString root = blobsFolder();
    if (root.isEmpty()) return 0;
    int removed = 0;
    const QDir::Filters folders = QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks;
    for (const QString& first : QDir(root).entryList(folders)) {
        for (const QString& second : QDir(root + QLatin1Char('/') + first).entryList(folders)) {
            const QString folder = root + QLatin1Char('/') + first + QLatin1Char('/') + second;
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::NoSymLinks)) {
                if (!name.endsWith(QLatin1String(".jpg"))) continue;
                const QString uuid = name.chopped(4);
                // Only files this class names are ours to remove.
                if (!isWellFormedUuid(uuid) || uuid.at(0) != first.at(0) || second.size() != 1 ||
                    uuid.at(1) != second.at(0))
                    continue;
                if (referenced.contains(uuid.toUpper())) continue;
                if (QFile::remove(folder + QLatin1Char('/') + name)) ++removed;
            }
        }
    }
    return removed;
}

}  // namespace vlm
