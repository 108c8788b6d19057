#include "archives/ZEPHArchive.h"

#include <QFile>
#include <QStringDecoder>
#include <unistd.h>
#include <sys/stat.h>

#include "platform/ExtendedAttributes.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"

namespace vlm {

// The record that finds the comic again after a move. Resolution returns the
// file's current path, or nothing when it cannot be found.
struct ZEPHArchive::Alias {
    std::optional<QString> resolve() const { return std::nullopt; }
};

ZEPHArchive::ZEPHArchive(const QString& path) : path_(path), fileAlias_(std::make_shared<Alias>()) {}

ZEPHArchive::~ZEPHArchive() = default;

QString ZEPHArchive::path() const {
    std::shared_ptr<const Alias> alias;
    {
        std::lock_guard lock(mutex_);
        alias = fileAlias_;
    }
    const std::optional<QString> resolved = alias ? alias->resolve() : std::nullopt;
    QString old;
    QString current;
    {
        std::lock_guard lock(mutex_);
        if (resolved && *resolved != path_) {
            old = path_;
            path_ = *resolved;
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
    std::lock_guard lock(mutex_);
    path_ = path;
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
    QString text = utf8.decode(*bytes);
    if (utf8.hasError() || text.isEmpty()) return std::nullopt;
    return text;
}

bool ZEPHArchive::writeMetadataAttribute(const QString& record) const {
    return xattr::write(path(), ZEPHArchiveMetadataAttribute, record.toUtf8());
}

bool ZEPHArchive::pathIsWritable() const {
    return ::access(QFile::encodeName(path()).constData(), W_OK) == 0;
}

}  // namespace vlm
