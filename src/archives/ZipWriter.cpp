/*
 * Builds archives through minizip and, separately, swaps the global comment of an existing archive
 * by working on its raw bytes. A ZipWriter goes through open(), any number of addStoredEntry()
 * calls and one close(); a write failure on the way is remembered and makes close() discard the
 * file. replaceZipComment() locates the end record, copies everything before it to a temporary
 * file, appends a patched record and the new comment, and renames the result into place.
 */
#include "archives/ZipWriter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "archives/UniqueFd.h"
#include "archives/ZipFileIO.h"

namespace vlm {

namespace {

constexpr qsizetype kMaxComment = 65535;  // what the end record's length field holds
constexpr uLong kUtf8NameFlag = 1 << 11;
constexpr qsizetype kEndRecordSize = 22;
const QByteArray kEndSignature("PK\x05\x06", 4);

// minizip takes the comment as a C string, so a zero byte would cut it short, and an embedded end
// signature could be mistaken for the real record by a reader scanning backwards.
bool commentAcceptable(const QByteArray& comment) {
    return comment.size() <= ZipMaxCommentBytes && !comment.contains('\0') && !comment.contains(kEndSignature);
}

bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(size, 1 << 20)));
        // A signal may interrupt the call before anything is written; that is retried, while other
        // errors and a zero result end the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

bool preadAll(int fd, char* data, qint64 size, qint64 offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 means the file ended before the requested range did, which counts as
        // failure.
        if (n <= 0) return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

bool copyRange(int from, int to, qint64 length) {
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 offset = 0;
    while (offset < length) {
        const qint64 n = std::min<qint64>(buffer.size(), length - offset);
        if (!preadAll(from, buffer.data(), n, offset) || !writeAll(to, buffer.constData(), n)) return false;
        offset += n;
    }
    return true;
}

// Other programs' attributes survive the replacement of the file.
void copyAttributes(int from, int to) {
    // Attributes are copied as far as possible: one that cannot be read or set is skipped, and the
    // caller is not told. The first call, with no buffer, only asks for the size of the
    // zero-separated name list.
    const ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size <= 0) return;
    QByteArray names(size, '\0');
    const ssize_t got = ::flistxattr(from, names.data(), size_t(names.size()));
    if (got <= 0) return;
    for (const QByteArray& name : names.left(got).split('\0')) {
        if (name.isEmpty()) continue;
        const ssize_t len = ::fgetxattr(from, name.constData(), nullptr, 0);
        if (len < 0) continue;
        QByteArray value(len, '\0');
        const ssize_t n = ::fgetxattr(from, name.constData(), value.data(), size_t(value.size()));
        // Uses the length of the second read, since the value may have shrunk after its size was
        // asked for.
        if (n >= 0) ::fsetxattr(to, name.constData(), value.constData(), size_t(n), 0);
    }
}

// Where the end record starts: the one whose comment runs exactly to the end
// of the file, else (trailing bytes after it) the last one, as readers find it.
std::optional<qint64> findEndRecord(int fd, qint64 fileSize) {
    if (fileSize < kEndRecordSize) return std::nullopt;
    const qint64 tailSize = std::min<qint64>(fileSize, kEndRecordSize + kMaxComment);
    QByteArray tail(tailSize, Qt::Uninitialized);
    if (!preadAll(fd, tail.data(), tailSize, fileSize - tailSize)) return std::nullopt;
    std::optional<qint64> last;
    // Scans from the end towards the start. In a 1000-byte file with a 10-byte comment, i starts
    // at 978 and meets the signature at 968; 968 + 22 + 10 is 1000, so that record is returned at
    // once. A signature whose length does not fit is kept only as a fallback, and the first one
    // met is the last in the file.
    for (qsizetype i = tailSize - kEndRecordSize; i >= 0; --i) {
        if (std::memcmp(tail.constData() + i, kEndSignature.constData(), 4) != 0) continue;
        const auto* b = reinterpret_cast<const unsigned char*>(tail.constData() + i);
        const qint64 commentLength = b[20] | (b[21] << 8);
        const qint64 at = fileSize - tailSize + i;
        if (at + kEndRecordSize + commentLength == fileSize) return at;
        if (!last) last = at;
    }
    return last;
}

}  // namespace

ZipWriter::ZipWriter(const QString& path) : path_(path) {}

ZipWriter::~ZipWriter() {
    if (zip_) zipClose(static_cast<zipFile>(zip_), nullptr);
    // A null zip_ means the file was never created by this writer, or close() has already dealt
    // with it, so an existing file that made open() fail is not deleted.
    if (zip_ && !finished_) QFile::remove(path_);
}

bool ZipWriter::open() {
    if (zip_ || finished_) return false;
    zlib_filefunc64_def funcs = zipio::safeFileFunctions();
    zip_ = zipOpen2_64(zipio::nativePath(path_).constData(), APPEND_STATUS_CREATE, nullptr, &funcs);
    return zip_ != nullptr;
}

bool ZipWriter::addStoredEntry(const QString& name, const QByteArray& data) {
    if (!zip_ || finished_ || failed_) return false;
    const QByteArray raw = name.toUtf8();
    // A refused name leaves failed_ unset, so the writer can go on with other entries. The limit
    // of 65,535 bytes is that of the format's 16-bit name length.
    if (raw.isEmpty() || raw.contains('\0') || raw.size() > 0xFFFF) return false;
    zip_fileinfo info{};
    const QDateTime now = QDateTime::currentDateTime();
    info.tmz_date.tm_sec = uInt(now.time().second());
    info.tmz_date.tm_min = uInt(now.time().minute());
    info.tmz_date.tm_hour = uInt(now.time().hour());
    info.tmz_date.tm_mday = uInt(now.date().day());
    // minizip counts months from 0, QDate from 1.
    info.tmz_date.tm_mon = uInt(now.date().month() - 1);
    info.tmz_date.tm_year = uInt(now.date().year());
    // The upper 16 bits hold the Unix mode, here a regular file with permissions 0644.
    info.external_fa = uLong(0100644) << 16;
    auto* zf = static_cast<zipFile>(zip_);
    // The 32-bit size fields reserve 0xFFFFFFFF as the Zip64 marker, so data of exactly that size
    // already needs the Zip64 form.
    const int zip64 = data.size() >= 0xFFFFFFFFLL ? 1 : 0;
    if (zipOpenNewFileInZip4_64(zf, raw.constData(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20 /* Unix, 2.0 */,
                                kUtf8NameFlag, zip64) != ZIP_OK) {
        failed_ = true;
        return false;
    }
    qsizetype done = 0;
    while (done < data.size()) {
        const unsigned n = unsigned(std::min<qsizetype>(data.size() - done, 1 << 20));
        if (zipWriteInFileInZip(zf, data.constData() + done, n) != ZIP_OK) {
            failed_ = true;
            // Leaves the loop instead of returning, so the entry opened above is still closed.
            break;
        }
        done += n;
    }
    if (zipCloseFileInZip(zf) != ZIP_OK) failed_ = true;
    return !failed_;
}

bool ZipWriter::close(const QByteArray& comment) {
    if (!zip_ || finished_) return false;
    auto* zf = static_cast<zipFile>(zip_);
    // Cleared before zipClose so that the destructor cannot close the handle a second time; from
    // here on, removing a failed file is this method's job.
    zip_ = nullptr;
    const bool acceptable = !failed_ && commentAcceptable(comment);
    // The handle is closed even when the comment is refused, because that is what releases it.
    const int rc = zipClose(zf, acceptable && !comment.isEmpty() ? comment.constData() : nullptr);
    if (!acceptable || rc != ZIP_OK) {
        QFile::remove(path_);
        return false;
    }
    finished_ = true;
    return true;
}

bool replaceZipComment(const QString& path, const QByteArray& comment) {
    if (!commentAcceptable(comment)) return false;
    // Write beside the real file, so that a link to the comic stays a link.
    const QString target = QFileInfo(path).canonicalFilePath();
    // The canonical path is empty when the file does not exist or a link leads nowhere.
    if (target.isEmpty()) return false;
    UniqueFd source(::open(QFile::encodeName(target).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (source.fd < 0 || ::fstat(source.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const auto end = findEndRecord(source.fd, st.st_size);
    if (!end) return false;
    QByteArray record(kEndRecordSize, Qt::Uninitialized);
    if (!preadAll(source.fd, record.data(), kEndRecordSize, *end)) return false;
    // The length is stored low byte first: 300 bytes give 0x2C, then 0x01. The record's other
    // fields stay valid because everything before it keeps its offset.
    record[20] = char(comment.size() & 0xFF);
    record[21] = char((comment.size() >> 8) & 0xFF);

    const QFileInfo info(target);
    QByteArray temp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                        QStringLiteral(".vlm-XXXXXX"));
    // mkostemp fills in the X characters inside temp itself, so temp names the real file from here
    // on. Sharing the target's directory keeps the later rename within one file system.
    UniqueFd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.fd < 0) return false;
    // The copy stops at the old end record, which drops the old comment and anything trailing it.
    bool ok = copyRange(source.fd, out.fd, *end) && writeAll(out.fd, record.constData(), record.size()) &&
              writeAll(out.fd, comment.constData(), comment.size());
    if (ok) {
        ::fchmod(out.fd, st.st_mode & 07777);
        if (::fchown(out.fd, st.st_uid, st.st_gid) != 0) { /* another owner is kept only where allowed */ }
        copyAttributes(source.fd, out.fd);
        // The data must reach the disk before the rename, or a crash could leave the comic's name
        // on an incomplete file.
        ok = ::fsync(out.fd) == 0;
    }
    if (ok) ok = ::rename(temp.constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    // Syncing the directory makes the rename itself durable. The replacement has already happened,
    // so a failure here does not change the result.
    UniqueFd dir(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0) ::fsync(dir.fd);
    return true;
}

}  // namespace vlm
