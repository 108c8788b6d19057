/*
 * Keeps an archive's path up to date when its file is moved, and supplies defaults that report no
 * contents or metadata. The path, its file alias and the stored file list share one mutex, which
 * is released while aliases are resolved and observers notified. The size, attribute and access
 * calls all go through path(), so each may discover a move and post the notification.
 */
#include "archives/ZEPHArchive.h"

#include <QFile>
#include <QStringDecoder>
#include <unistd.h>
#include <sys/stat.h>

#include "platform/ExtendedAttributes.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"

namespace vlm {

namespace {

// Null when no alias can be made; path() then simply returns the recorded path.
std::shared_ptr<const FileAlias> aliasFor(const QString& path) {
    auto alias = FileAlias::fromPath(path);
    return alias ? std::make_shared<const FileAlias>(std::move(*alias)) : nullptr;
}

}  // namespace

ZEPHArchive::ZEPHArchive(const QString& path) : path_(path), fileAlias_(aliasFor(path)) {}

ZEPHArchive::~ZEPHArchive() = default;

QString ZEPHArchive::path() const {
    std::shared_ptr<const FileAlias> alias;
    {
        // Holding a shared copy keeps the alias alive while it is resolved without the lock, even
        // if setPath() replaces it meanwhile.
        std::lock_guard lock(mutex_);
        alias = fileAlias_;
    }
    // The alias holds the path as it was recorded (made absolute); the file
    // moved only when it resolves somewhere else.
    std::optional<QString> moved;
    if (alias) {
        const std::optional<QString> resolved = alias->resolve();
        if (resolved && *resolved != alias->recordedPath()) moved = resolved;
    }
    // If this fails the old alias stays; later calls resolve to the same place, find it equal to
    // path_ and post nothing.
    std::shared_ptr<const FileAlias> remade = moved ? aliasFor(*moved) : nullptr;
    QString old;
    QString current;
    {
        std::lock_guard lock(mutex_);
        // Another thread may have followed the same move first.
        if (moved && *moved != path_ && fileAlias_ == alias) {
            old = path_;
            path_ = *moved;
            if (remade) fileAlias_ = remade;
        }
        current = path_;
    }
    // Outside the lock: an observer may well ask for the path again.
    if (!old.isNull())
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(ZEPHArchivePathChangedNotification), this,
            {{QStringLiteral("old"), old}, {QStringLiteral("new"), current}});
    return current;
}

void ZEPHArchive::setPath(const QString& path) {
    // Made before locking to keep file access outside the mutex. Unlike a move found by path(),
    // this change posts no notification.
    auto alias = aliasFor(path);
    std::lock_guard lock(mutex_);
    path_ = path;
    fileAlias_ = std::move(alias);
}

// Returns a copy of the alias as last recorded, without checking for a move.
std::optional<FileAlias> ZEPHArchive::fileAlias() const {
    std::lock_guard lock(mutex_);
    if (!fileAlias_) return std::nullopt;
    return *fileAlias_;
}

std::optional<quint64> ZEPHArchive::size() const {
    struct stat st {};
    if (::stat(QFile::encodeName(path()).constData(), &st) != 0) return std::nullopt;
    return quint64(st.st_size);
}

std::optional<quint64> ZEPHArchive::uncompressedSize() const { return std::nullopt; }

bool ZEPHArchive::canWriteMetadata() const { return false; }

std::optional<QString> ZEPHArchive::metadata() const { return std::nullopt; }

bool ZEPHArchive::writeMetadata(const QString&) { return false; }

std::optional<QByteArray> ZEPHArchive::comicRackXMLMetadata() const { return std::nullopt; }

std::optional<ZEPHArchivedFiles> ZEPHArchive::archivedFiles(Error*) { return std::nullopt; }

ZEPHArchivedFiles ZEPHArchive::storedArchivedFiles() const {
    std::lock_guard lock(mutex_);
    return archivedFiles_;
}

// Const, so the list and the mutex must be mutable members.
void ZEPHArchive::setArchivedFiles(const ZEPHArchivedFiles& files) const {
    std::lock_guard lock(mutex_);
    archivedFiles_ = files;
}

std::optional<QByteArray> ZEPHArchive::extractArchivedFilename(const QString&) const {
    return std::nullopt;
}

std::optional<QByteArray> ZEPHArchive::extractArchivedFile(const ZEPHArchivedFile& file) const {
    return extractArchivedFilename(file.name());
}

std::optional<QString> ZEPHArchive::readMetadataAttribute() const {
    const auto bytes = xattr::read(path(), ZEPHArchiveMetadataAttribute);
    if (!bytes || bytes->isEmpty()) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding is lazy: converting to QString here is what runs it, so hasError() means something
    // only afterwards.
    QString text = utf8.decode(*bytes);
    if (utf8.hasError() || text.isEmpty()) return std::nullopt;
    return text;
}

bool ZEPHArchive::writeMetadataAttribute(const QString& record) const {
    return xattr::write(path(), ZEPHArchiveMetadataAttribute, record.toUtf8());
}

bool ZEPHArchive::pathIsWritable() const {
    // Tests the file itself, not its folder, using the real user ID.
    return ::access(QFile::encodeName(path()).constData(), W_OK) == 0;
}

}  // namespace vlm
