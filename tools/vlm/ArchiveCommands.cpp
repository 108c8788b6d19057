// Sub-commands over the archive manager: what kind a comic is, its entries,
// one entry's bytes, and its metadata record.
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "ArchiveOpen.h"
#include "VlmCommand.h"
#include "archives/ZEPHArchiveErrors.h"
#include "archives/ZEPHArchiveManager.h"
#include "library/ComicInfoXMLConverter.h"

namespace vlm::tool {
namespace {

// A type code without a case here still prints as "unknown"; the `kind` command puts the raw
// number beside the name, so such codes can be told apart.
const char* kindName(int type) {
    switch (type) {
    case ZEPHArchiveTypeRAR: return "RAR";
    case ZEPHArchiveTypeZIP: return "ZIP";
    case ZEPHArchiveTypeFolder: return "folder";
    case ZEPHArchiveTypePDF: return "PDF";
    default: return "unknown";
    }
}

// Sends the bytes to stdout when the path is empty or "-", otherwise to a newly created file. True
// means that every byte was accepted and the final flush or close succeeded as well.
bool writeBytes(const QByteArray& data, const QString& outPath) {
    // Text still held by out() has to leave before raw bytes go through stdio, or the two could
    // come out in the wrong order.
    out().flush();
    if (outPath.isEmpty() || outPath == QLatin1String("-")) {
        // fwrite may only fill the stdio buffer, so the flush is part of the test: a full disk or
        // closed pipe can first show up there.
        return std::fwrite(data.constData(), 1, size_t(data.size()), stdout) == size_t(data.size()) &&
               std::fflush(stdout) == 0;
    }
    // Never replaces an existing file.
    const int fd = ::open(QFile::encodeName(outPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // O_EXCL makes the open fail when the path already exists, so an existing file returns here
    // and never reaches the remove() below.
    if (fd < 0) return false;
    qsizetype done = 0;
    // write() may take fewer bytes than asked. With 10 bytes and a first write of 6, done becomes
    // 6 and the next pass asks for the remaining 4. Empty data skips the loop and leaves an empty
    // file, which counts as success.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n <= 0) break;
        done += n;
    }
    // close() stands first in the condition so that the descriptor is released even after a short
    // write; its own failure also counts, since a delayed write error can be reported there.
    const bool ok = ::close(fd) == 0 && done == data.size();
    // A partial file is removed, which also lets the same command be run again without hitting
    // O_EXCL.
    if (!ok) QFile::remove(outPath);
    return ok;
}

int failText(const QString& message, const QString& path) {
    return fail(Error{QStringLiteral("vlm"), 1, message, path, {}, {}});
}

// The archive at PATH, listed; null after printing the error.
ZEPHArchivePtr openListed(const QString& path, std::optional<ZEPHArchivedFiles>* files, int* rc) {
    auto archive = openArchive(path, rc);
    if (!archive) return nullptr;
    Error error;
    *files = archive->archivedFiles(&error);
    // The listing can fail without filling in the error, so a general message stands in for it.
    // When an archive is returned, *files holds a value and callers may dereference it unchecked.
    if (!*files) {
        *rc = error.isNull() ? failText(QStringLiteral("listing failed"), path) : fail(error);
        return nullptr;
    }
    return archive;
}

int kind(const QStringList& args) {
    if (args.size() != 1) return usage("kind");
    int rc = 0;
    const auto archive = openArchive(args[0], &rc);
    if (!archive) return rc;
    out() << archive->type() << ' ' << kindName(archive->type()) << '\n';
    return 0;
}

int list(const QStringList& args) {
    if (args.size() != 1) return usage("list");
    int rc = 0;
    std::optional<ZEPHArchivedFiles> files;
    const auto archive = openListed(args[0], &files, &rc);
    if (!archive) return rc;
    // The checksum is padded to eight hex digits, so 0x1a2b prints as 00001a2b. The name comes
    // last on the line.
    for (const auto& f : *files)
        out() << f.uncompressedSize() << '\t' << f.compressedSize() << '\t'
              << QStringLiteral("%1").arg(f.checksum(), 8, 16, QLatin1Char('0')) << '\t' << f.name() << '\n';
    return 0;
}

int extract(const QStringList& args) {
    if (args.size() < 2 || args.size() > 3) return usage("extract");
    int rc = 0;
    std::optional<ZEPHArchivedFiles> files;
    const auto archive = openListed(args[0], &files, &rc);
    if (!archive) return rc;
    std::optional<QByteArray> data;
    // Names are compared exactly, and the first match wins if the archive holds the same name
    // twice.
    const auto it = std::find_if(files->begin(), files->end(), [&](const auto& f) { return f.name() == args[1]; });
    // A name that is not in the listing is still tried, by asking the archive for it directly.
    data = it != files->end() ? archive->extractArchivedFile(*it) : archive->extractArchivedFilename(args[1]);
    // Only a missing value is a failure; an entry of zero bytes gives an empty array and is
    // written like any other.
    if (!data) return failText(QStringLiteral("entry cannot be extracted: ") + args[1], args[0]);
    // value(2) is an empty string when OUTFILE was left off, which writeBytes takes as stdout.
    if (!writeBytes(*data, args.value(2))) return failText(QStringLiteral("cannot write ") + args.value(2), args[0]);
    return 0;
}

int metadata(const QStringList& args) {
    if (args.size() != 1) return usage("metadata");
    int rc = 0;
    const auto archive = openArchive(args[0], &rc);
    if (!archive) return rc;
    const auto record = archive->metadata();
    if (!record) return failText(QStringLiteral("no metadata record"), args[0]);
    out() << *record << '\n';
    return 0;
}

int writeMetadata(const QStringList& args) {
    if (args.size() != 2) return usage("write-metadata");
    int rc = 0;
    const auto archive = openArchive(args[0], &rc);
    if (!archive) return rc;
    QString record = args[1];
    if (record == QLatin1String("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) return failText(QStringLiteral("cannot read stdin"), args[0]);
        record = QString::fromUtf8(in.readAll());
    }
    // Asked separately from the write so that a comic that cannot take a record gets its own
    // message. With "-", stdin has already been read to its end by now.
    if (!archive->canWriteMetadata()) return failText(QStringLiteral("the comic is not writable"), args[0]);
    if (!archive->writeMetadata(record)) return failText(QStringLiteral("the record was not written"), args[0]);
    return 0;
}

// The embedded ComicInfo.xml converted into a metadata record, or with
// --raw the document itself.
int comicinfo(const QStringList& given) {
    QStringList args = given;
    // Taking the flag out before counting lets it stand before or after PATH, and repeating it
    // does no harm.
    const bool raw = args.removeAll(QStringLiteral("--raw")) > 0;
    if (args.size() != 1) return usage("comicinfo");
    int rc = 0;
    const auto archive = openArchive(args[0], &rc);
    if (!archive) return rc;
    archive->archivedFiles();  // the kinds read only entries of a listing
    const auto xml = archive->comicRackXMLMetadata();
    if (!xml) return failText(QStringLiteral("no ComicInfo.xml"), args[0]);
    // The raw document goes out byte for byte with no newline added, unlike the converted record
    // below.
    if (raw) return writeBytes(*xml, {}) ? 0 : failText(QStringLiteral("cannot write output"), args[0]);
    const auto converted = ComicInfoXMLConverter::convert(*xml);
    if (!converted.parsed) return failText(QStringLiteral("ComicInfo.xml is not an XML document"), args[0]);
    if (!converted.record) return failText(QStringLiteral("the record cannot be written"), args[0]);
    out() << *converted.record << '\n';
    return 0;
}

VLM_COMMAND("kind", "PATH", "the kind of a comic (type code and name)", kind);
VLM_COMMAND("list", "PATH", "a comic's entries: uncompressed, compressed size, CRC-32, name", list);
VLM_COMMAND("extract", "PATH NAME [OUTFILE]", "one entry's bytes to stdout or a new file", extract);
VLM_COMMAND("metadata", "PATH", "the metadata record stored with a comic", metadata);
VLM_COMMAND("write-metadata", "PATH TEXT|-", "store a metadata record with a comic (- reads stdin)", writeMetadata);
VLM_COMMAND("comicinfo", "[--raw] PATH", "the embedded ComicInfo.xml as a metadata record (--raw: as stored)", comicinfo);

}  // namespace

// Outside the unnamed namespace because other command files call it through ArchiveOpen.h.
ZEPHArchivePtr openArchive(const QString& path, int* rc) {
    Error error;
    ZEPHArchivePtr archive = ZEPHArchiveManager::defaultManager().archiveFromPath(path, &error);
    if (!archive) {
        // The manager may return null without an error; one is made up here so that the user still
        // sees a reason and the path.
        if (error.isNull())
            error = Error{ZEPHArchiveErrorDomain, ZEPHArchiveErrorUnknownFormat,
                          QStringLiteral("the comic gives no archive"), path, {}, {}};
        *rc = fail(error);
    }
    return archive;
}

}  // namespace vlm::tool
