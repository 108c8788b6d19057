// RAR comics; see ZEPHArchiveRAR.h.
#include "archives/ZEPHArchiveRAR.h"

#include "archives/RarExtractor.h"
#include "archives/RarHeaderReader.h"
#include "archives/ZEPHArchiveErrors.h"
#include "platform/FileSystem.h"

namespace vlm {

namespace {

// The listing's name of the stored bytes: UTF-8, else Mac Roman; absent when
// neither applies. A zero byte ends a name in every tool that reads these
// archives, so a name that holds one names nothing that could be asked for.
std::optional<QString> decodeEntryName(const QByteArray& raw, bool* isMacRoman = nullptr)
{
    if (isMacRoman) *isMacRoman = false;
    if (raw.isEmpty() || raw.contains('\0')) return std::nullopt;
    if (auto text = decodeUTF8(raw)) return text;
    if (isMacRoman) *isMacRoman = true;
    return decodeMacRoman(raw);
}

// The entries a listing keeps: files with data. Folders and empty files are
// left out, and extraction counts positions over the same entries.
bool isKept(const RarEntryHeader& entry) { return !entry.isDirectory && entry.unpackedSize != 0; }

}  // namespace

ZEPHArchiveRAR::ZEPHArchiveRAR(const QString& path) : ZEPHArchive(path) {}

std::shared_ptr<const ZEPHArchiveRAR::Listing> ZEPHArchiveRAR::listing() const
{
    std::lock_guard lock(listingMutex_);
    return listing_;
}

std::optional<ZEPHArchivedFiles> ZEPHArchiveRAR::archivedFiles(Error* error)
{
    const QString currentPath = path();
    const auto headers = RarHeaderReader::read(currentPath);
    if (!headers) {
        setZEPHArchiveError(error, ZEPHArchiveErrorRARCorrupt, currentPath);
        return std::nullopt;
    }
    auto fresh = std::make_shared<Listing>();
    ZEPHArchivedFiles files;
    bool undecodable = false;
    for (const RarEntryHeader& entry : headers->entries) {
        if (!isKept(entry)) continue;
        bool isMacRoman = false;
        const auto name = decodeEntryName(entry.name, &isMacRoman);
        if (!name) {
            undecodable = true;
            break;
        }
        fresh->badNames.append(isMacRoman ? *name : QString());
        fresh->uncompressedSize += entry.unpackedSize;
        files.append(ZEPHArchivedFile(*name, entry.packedSize, entry.unpackedSize, entry.crc));
    }
    {
        std::lock_guard lock(listingMutex_);
        listing_ = fresh;
    }
    if (undecodable) {
        setZEPHArchiveError(error, ZEPHArchiveErrorRARNameEncoding, currentPath);
        return std::nullopt;
    }
    setArchivedFiles(files);
    return files;
}

std::optional<QByteArray> ZEPHArchiveRAR::extractByName(const QString& name,
                                                        const RarArchiveHeaders& headers,
                                                        const QString& currentPath) const
{
    const auto table = listing();
    qsizetype position = 0;
    for (int i = 0; i < headers.entries.size(); ++i) {
        const RarEntryHeader& entry = headers.entries[i];
        if (!isKept(entry)) continue;
        const qsizetype at = position++;
        // The listing's Mac Roman decision for this position comes first, so a
        // name listed that way extracts under that name.
        const bool listedMacRoman = at < table->badNames.size() && !table->badNames[at].isEmpty();
        const bool matches = listedMacRoman ? decodeMacRoman(entry.name) == name
                                            : decodeEntryName(entry.name) == name;
        if (matches) return RarExtractor::extract(currentPath, headers, i);
    }
    return std::nullopt;
}

std::optional<QByteArray> ZEPHArchiveRAR::extractArchivedFilename(const QString& name) const
{
    const QString currentPath = path();
    const auto headers = RarHeaderReader::read(currentPath);
    if (!headers) return std::nullopt;
    return extractByName(name, *headers, currentPath);
}

std::optional<QByteArray> ZEPHArchiveRAR::extractArchivedFile(const ZEPHArchivedFile& file) const
{
    return extractArchivedFilename(file.name());
}

std::optional<QString> ZEPHArchiveRAR::metadata() const
{
    if (auto record = readMetadataAttribute()) return record;
    return getArchiveComment();
}

std::optional<QString> ZEPHArchiveRAR::getArchiveComment() const
{
    const QString currentPath = path();
    const auto headers = RarHeaderReader::read(currentPath);
    if (!headers) return std::nullopt;
    auto bytes = RarExtractor::extractComment(currentPath, *headers);
    if (!bytes) return std::nullopt;
    while (bytes->endsWith('\0')) bytes->chop(1);
    if (bytes->isEmpty()) return std::nullopt;
    return decodeUTF8(*bytes);
}

bool ZEPHArchiveRAR::writeMetadata(const QString& record) { return writeMetadataAttribute(record); }

bool ZEPHArchiveRAR::canWriteMetadata() const { return pathIsWritable(); }

std::optional<QByteArray> ZEPHArchiveRAR::comicRackXMLMetadata() const
{
    return extractArchivedFilename(ZEPHArchiveComicInfoName);
}

std::optional<quint64> ZEPHArchiveRAR::uncompressedSize() const
{
    return listing()->uncompressedSize;
}

}  // namespace vlm
