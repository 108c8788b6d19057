// One entry of a comic container: its path inside the container and its sizes.
//
// The name is the key with which the entry is extracted again, so it is kept
// exactly as the kind's listing decoded it. Sizes are 64-bit byte counts; the
// checksum is the entry's CRC-32 where the format stores one, else 0.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace vlm {

class ZEPHArchivedFile {
public:
    ZEPHArchivedFile() = default;
    ZEPHArchivedFile(const QString& name, quint64 compressedSize, quint64 uncompressedSize,
                     quint64 checksum = 0)
        : compressedSize_(compressedSize), uncompressedSize_(uncompressedSize),
          checksum_(checksum), name_(name) {}

    quint64 compressedSize() const { return compressedSize_; }
    void setCompressedSize(quint64 v) { compressedSize_ = v; }
    quint64 uncompressedSize() const { return uncompressedSize_; }
    void setUncompressedSize(quint64 v) { uncompressedSize_ = v; }
    quint64 checksum() const { return checksum_; }
    void setChecksum(quint64 v) { checksum_ = v; }
    const QString& name() const { return name_; }
    void setName(const QString& v) { name_ = v; }

    bool operator==(const ZEPHArchivedFile&) const = default;

private:
    quint64 compressedSize_ = 0;
    quint64 uncompressedSize_ = 0;
    quint64 checksum_ = 0;
    QString name_;
};

using ZEPHArchivedFiles = QList<ZEPHArchivedFile>;

}  // namespace vlm

Q_DECLARE_METATYPE(vlm::ZEPHArchivedFile)
