#include "archives/ZEPHArchiveZIP.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "archives/ZEPHArchiveErrors.h"
#include "archives/ZEPHArchiveKinds.h"
#include "archives/ZipFileIO.h"
#include "archives/ZipWriter.h"

namespace vlm {

namespace {

constexpr int kReadChunk = 0x20000;
const QString kUnzipTool = QStringLiteral("/usr/bin/unzip");
// A salvage that makes no progress for this long is given up.
constexpr int kSalvageStallMs = 60000;

struct UnzHandle {
    unzFile f = nullptr;
    explicit UnzHandle(const QString& path) {
        zlib_filefunc64_def funcs = zipio::safeFileFunctions();
        f = unzOpen2_64(zipio::nativePath(path).constData(), &funcs);
    }
    ~UnzHandle() { if (f) unzClose(f); }
    UnzHandle(const UnzHandle&) = delete;
    UnzHandle& operator=(const UnzHandle&) = delete;
};

std::optional<QString> decodeStrict(const QByteArray& bytes, const char* encoding) {
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    if (!decoder.isValid()) return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// unzip takes its name arguments as wildcard patterns, and a leading dash as
// an option; escape both so the argument names exactly one entry.
QString unzipPattern(const QString& name) {
    QString out;
    out.reserve(name.size() + 8);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('*') ||
            c == QLatin1Char('?') || c == QLatin1Char('\\') || (i == 0 && c == QLatin1Char('-')))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

quint32 crcOf(const QByteArray& data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    qsizetype done = 0;
    while (done < data.size()) {
        const uInt n = uInt(std::min<qsizetype>(data.size() - done, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData() + done), n);
        done += n;
    }
    return quint32(crc);
}

}  // namespace

struct ZEPHArchiveZIP::Entry {
    QByteArray raw;          // the name bytes as stored
    unz64_file_pos pos{};    // its place in the central directory
    quint64 uncompressedSize = 0;
    quint64 crc = 0;
    bool encrypted = false;
};

struct ZEPHArchiveZIP::Table {
    QHash<QString, Entry> byName;  // first occurrence of each name
    quint64 uncompressedSum = 0;
    bool complete = false;  // from a listing that read the whole directory
};

ZEPHArchivePtr makeZEPHArchiveZIP(const QString& path) { return std::make_shared<ZEPHArchiveZIP>(path); }

ZEPHArchiveZIP::ZEPHArchiveZIP(const QString& path) : ZEPHArchive(path) {}

std::shared_ptr<const ZEPHArchiveZIP::Table> ZEPHArchiveZIP::table() const {
    std::lock_guard lock(tableMutex_);
    return table_;
}

std::optional<quint64> ZEPHArchiveZIP::uncompressedSize() const {
    std::lock_guard lock(tableMutex_);
    return table_ ? table_->uncompressedSum : 0;
}

// The comment is rewritten by replacing the file, which needs its folder
// writable as well.
bool ZEPHArchiveZIP::canWriteMetadata() const {
    if (!pathIsWritable()) return false;
    const QString real = QFileInfo(path()).canonicalFilePath();
    return !real.isEmpty() && ::access(QFile::encodeName(QFileInfo(real).absolutePath()).constData(), W_OK) == 0;
}

std::optional<ZEPHArchivedFiles> ZEPHArchiveZIP::archivedFiles(Error* error) {
    const QString p = path();
    auto table = std::make_shared<Table>();
    ZEPHArchivedFiles files;
    int failure = 0;
    {
        UnzHandle zip(p);
        if (!zip.f || unzGoToFirstFile(zip.f) != UNZ_OK) failure = ZEPHArchiveErrorZIPCorrupt;
        while (!failure) {
            unz_file_info64 info{};
            if (unzGetCurrentFileInfo64(zip.f, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
                failure = ZEPHArchiveErrorZIPCorrupt;
                break;
            }
            // Sized to the name, so a long name is read whole and never overruns.
            QByteArray raw(qsizetype(info.size_filename), '\0');
            if (unzGetCurrentFileInfo64(zip.f, &info, raw.data(), uLong(raw.size()), nullptr, 0, nullptr, 0) !=
                UNZ_OK) {
                failure = ZEPHArchiveErrorZIPCorrupt;
                break;
            }
            if (info.compressed_size != 0) {  // folders and empty stored files
                std::optional<QString> name = decodeStrict(raw, "UTF-8");
                if (!name) name = decodeStrict(raw, "macintosh");
                if (!name) {
                    failure = ZEPHArchiveErrorZIPNameEncoding;
                    break;
                }
                Entry e;
                e.raw = raw;
                unzGetFilePos64(zip.f, &e.pos);
                e.uncompressedSize = info.uncompressed_size;
                e.crc = info.crc;
                e.encrypted = (info.flag & 1) != 0;
                if (!table->byName.contains(*name)) table->byName.insert(*name, e);
                files.append(ZEPHArchivedFile(*name, info.compressed_size, info.uncompressed_size, info.crc));
                table->uncompressedSum += info.uncompressed_size;
            }
            const int rc = unzGoToNextFile(zip.f);
            if (rc == UNZ_END_OF_LIST_OF_FILE) break;
            if (rc != UNZ_OK) failure = ZEPHArchiveErrorZIPCorrupt;
        }
    }
    if (failure) {
        // The sum of what was read is kept, as after a success.
        auto partial = std::make_shared<Table>();
        partial->uncompressedSum = table->uncompressedSum;
        {
            std::lock_guard lock(tableMutex_);
            const auto previous = table_;
            if (previous) partial->byName = previous->byName;
            table_ = partial;
        }
        setZEPHArchiveError(error, failure, p);
        return std::nullopt;
    }
    table->complete = true;
    {
        std::lock_guard lock(tableMutex_);
        table_ = table;
    }
    setArchivedFiles(files);
    return files;
}

std::optional<QByteArray> ZEPHArchiveZIP::extractArchivedFilename(const QString& name) const {
    return extract(name, false);
}

std::optional<QByteArray> ZEPHArchiveZIP::extractArchivedFile(const ZEPHArchivedFile& file) const {
    return extract(file.name(), true);
}

std::optional<QByteArray> ZEPHArchiveZIP::extract(const QString& name, bool salvageDamaged) const {
    const auto t = table();
    const Entry* listed = nullptr;
    if (t) {
        const auto it = t->byName.constFind(name);
        if (it != t->byName.constEnd()) listed = &it.value();
    }
    if (listed && listed->encrypted) return std::nullopt;  // never ciphertext

    const QString p = path();
    bool unopenable = false;
    std::optional<QByteArray> result;
    {
        UnzHandle zip(p);
        if (!zip.f) return std::nullopt;  // no longer a readable ZIP
        bool positioned = false;
        const QByteArray raw = listed ? listed->raw : name.toUtf8();
        if (listed && unzGoToFilePos64(zip.f, &listed->pos) == UNZ_OK) {
            // The file may have changed since the listing: trust the position
            // only while it still holds the same name.
            unz_file_info64 info{};
            QByteArray here(raw.size() + 1, '\0');
            if (unzGetCurrentFileInfo64(zip.f, &info, here.data(), uLong(here.size()), nullptr, 0, nullptr, 0) ==
                    UNZ_OK &&
                info.size_filename == uLong(raw.size()) && here.left(raw.size()) == raw)
                positioned = true;
        }
        if (!positioned && !raw.contains('\0') && !raw.isEmpty())
            positioned = unzLocateFile(zip.f, raw.constData(), 1) == UNZ_OK;

        unz_file_info64 info{};
        if (positioned && unzGetCurrentFileInfo64(zip.f, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            positioned = false;
        if (positioned && (info.flag & 1)) return std::nullopt;
        if (positioned && info.uncompressed_size > quint64(ZEPHArchiveMaxEntryBytes)) return std::nullopt;
        // minizip answers the raw stream of a method it cannot decode (bzip2):
        // only stored and deflated entries are read here.
        const bool decodable = info.compression_method == 0 || info.compression_method == Z_DEFLATED;
        if (!positioned || !decodable || unzOpenCurrentFile(zip.f) != UNZ_OK) {
            unopenable = true;
        } else {
            // Read straight into the answer, sized by the directory; a stream
            // that runs longer grows it, up to the cap.
            // (No more than deflate can expand to, so a directory that claims
            // a huge size for a small entry costs nothing up front.)
            const quint64 plausible = info.compressed_size * 1032 + kReadChunk;
            QByteArray data(qsizetype(std::min(info.uncompressed_size, plausible)), Qt::Uninitialized);
            qsizetype filled = 0;
            int n = 0;
            bool tooLarge = false;
            for (;;) {
                if (filled == data.size()) {
                    // Full: normally the end of the stream follows. Probing
                    // for it byte-wise keeps the answer at its exact size
                    // (grown, it would hold twice that for as long as the
                    // page-data cache keeps it).
                    char probe = 0;
                    n = unzReadCurrentFile(zip.f, &probe, 1);
                    if (n <= 0) break;
                    if (data.size() >= ZEPHArchiveMaxEntryBytes) {
                        tooLarge = true;
                        break;
                    }
                    data.resize(std::min<qsizetype>(ZEPHArchiveMaxEntryBytes, data.size() + kReadChunk));
                    data[filled++] = probe;
                    continue;
                }
                const unsigned want = unsigned(std::min<qsizetype>(kReadChunk, data.size() - filled));
                n = unzReadCurrentFile(zip.f, data.data() + filled, want);
                if (n <= 0) break;
                filled += n;
            }
            data.truncate(filled);
            if (data.capacity() > data.size()) data.squeeze();
            unzCloseCurrentFile(zip.f);
            if (tooLarge) return std::nullopt;
            if (n == 0) result = std::move(data);
        }
    }
    if (result) return result;
    if (unopenable || salvageDamaged) return salvageArchivedFilename(name);
    return std::nullopt;
}

std::optional<QByteArray> ZEPHArchiveZIP::salvageArchivedFilename(const QString& name) const {
    const auto t = table();
    if (!t) return std::nullopt;
    const auto it = t->byName.constFind(name);
    if (it == t->byName.constEnd() || it->encrypted) return std::nullopt;
    const quint64 expected = it->uncompressedSize;
    if (expected == 0 || expected > quint64(ZEPHArchiveMaxEntryBytes)) return std::nullopt;

    QProcess unzip;
    unzip.setProgram(kUnzipTool);
    unzip.setArguments({QStringLiteral("-p"), QFileInfo(path()).absoluteFilePath(), unzipPattern(name)});
    unzip.setStandardInputFile(QProcess::nullDevice());
    unzip.setStandardErrorFile(QProcess::nullDevice());
    // Its own session: without a terminal the tool can never stop to ask for
    // a password.
    unzip.setChildProcessModifier([] { ::setsid(); });
    unzip.start(QIODevice::ReadOnly);
    if (!unzip.waitForStarted()) return std::nullopt;

    QByteArray out;
    bool giveUp = false;  // too much output, or none for too long
    for (;;) {
        out += unzip.readAllStandardOutput();
        if (quint64(out.size()) > expected) {
            giveUp = true;
            break;
        }
        if (unzip.state() == QProcess::NotRunning) break;
        if (!unzip.waitForReadyRead(kSalvageStallMs) && unzip.state() != QProcess::NotRunning) {
            giveUp = true;
            break;
        }
    }
    if (giveUp) {
        unzip.kill();
        unzip.waitForFinished();
        return std::nullopt;
    }
    unzip.waitForFinished();
    // 1 and 2 are the tool's warnings and format errors after which "processing
    // may have completed successfully": such output is taken only when it is
    // exactly the entry the listing described (size and CRC-32).
    if (unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() < 0 || unzip.exitCode() > 2)
        return std::nullopt;
    if (quint64(out.size()) != expected || crcOf(out) != it->crc) return std::nullopt;
    return out;
}

std::optional<QString> ZEPHArchiveZIP::metadata() const {
    UnzHandle zip(path());
    if (!zip.f) return std::nullopt;
    QByteArray buffer(65536, '\0');  // the most the end record can announce, plus the zero
    const int n = unzGetGlobalComment(zip.f, buffer.data(), uLong(buffer.size()));
    if (n <= 0) return std::nullopt;
    return decodeStrict(buffer.left(n), "UTF-8");
}

bool ZEPHArchiveZIP::writeXattrMetadata(const QString& record) const { return writeMetadataAttribute(record); }

bool ZEPHArchiveZIP::writeMetadata(const QString& record) {
    const QByteArray bytes = record.toUtf8();
    if (bytes.size() > MaxCommentBytes) return false;  // would not fit the end record
    const QString p = path();
    {
        UnzHandle zip(p);
        if (!zip.f) return false;
    }
    const bool rewritten = replaceZipComment(p, bytes);
    writeXattrMetadata(record);
    return rewritten;
}

std::optional<QByteArray> ZEPHArchiveZIP::comicRackXMLMetadata() const {
    // A whole listing without the entry spares opening the file once more
    // (an empty entry, never listed, would give no record either).
    if (const auto t = table(); t && t->complete && !t->byName.contains(ZEPHArchiveComicInfoName)) return std::nullopt;
    return extractArchivedFilename(ZEPHArchiveComicInfoName);
}

}  // namespace vlm
