// RAR comics; see ZEPHArchiveRAR.h.
#include "archives/ZEPHArchiveRAR.h"

#include <QStringDecoder>

#include "archives/RarExtractor.h"
#include "archives/RarHeaderReader.h"
#include "archives/ZEPHArchiveErrors.h"

namespace vlm {

namespace {

// The upper half of Mac Roman (0x80-0xFF); the lower half is ASCII.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

QString macRoman(const QByteArray& raw)
{
    QString text;
    text.reserve(raw.size());
    for (const char c : raw) {
        const quint8 b = quint8(c);
        text.append(QChar(b < 0x80 ? char16_t(b) : kMacRomanHigh[b - 0x80]));
    }
    return text;
}

std::optional<QString> strictUtf8(const QByteArray& raw)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(raw);
    if (utf8.hasError()) return std::nullopt;
    return text;
}

// The listing's name of the stored bytes: UTF-8, else Mac Roman; absent when
// neither applies. A zero byte ends a name in every tool that reads these
// archives, so a name that holds one names nothing that could be asked for.
std::optional<QString> decodeEntryName(const QByteArray& raw, bool* isMacRoman = nullptr)
{
    if (isMacRoman) *isMacRoman = false;
    if (raw.isEmpty() || raw.contains('\0')) return std::nullopt;
    if (auto text = strictUtf8(raw)) return text;
    if (isMacRoman) *isMacRoman = true;
    return macRoman(raw);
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
        const bool matches = listedMacRoman ? macRoman(entry.name) == name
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
    return strictUtf8(*bytes);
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
