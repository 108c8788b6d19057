/*
 * Builds ZIP archives, plain files and repeatable page bytes for tests, and runs external
 * programs. The functions share no state and report failure through their results: false, an empty
 * array or -1.
 */
#include "ArchiveFixtures.h"

#include <QFile>
#include <QProcess>
#include <minizip/zip.h>

namespace vlm::test {

// After a failure `ok` short-circuits the remaining minizip calls, but the loop still ends at
// zipClose, which releases the handle. A false result can therefore leave a partial file at
// `path`.
bool writeZip(const QString& path, const QList<ZipEntrySpec>& entries, const QByteArray& comment) {
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    bool ok = true;
    for (const auto& e : entries) {
        zip_fileinfo info{};
        // Months count from 0, so the stamp is 1 January 2020; being fixed, it keeps the clock out
        // of the archive.
        info.tmz_date.tm_year = 2020;
        info.tmz_date.tm_mday = 1;
        const int method = e.deflate ? Z_DEFLATED : 0;
        ok = ok && zipOpenNewFileInZip64(zf, e.rawName.constData(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                         e.deflate ? Z_DEFAULT_COMPRESSION : 0, 0) == ZIP_OK;
        // Empty data skips the write, yet the entry is still opened and closed, giving an entry of
        // length zero.
        ok = ok && (e.data.isEmpty() ||
                    zipWriteInFileInZip(zf, e.data.constData(), unsigned(e.data.size())) == ZIP_OK);
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    const QByteArray c = comment;  // zero-terminated by QByteArray
    return zipClose(zf, c.isEmpty() ? nullptr : c.constData()) == ZIP_OK && ok;
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray pageBytes(int seed, int size) {
    QByteArray out("\xFF\xD8\xFF\xE0", 4);
    // Unsigned arithmetic wraps at 32 bits, so a seed gives the same bytes everywhere. Seed 0
    // starts at x = 1, and its first noise byte is 6.
    quint32 x = quint32(seed) * 2654435761u + 1;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        out.append(char((x >> 16) & 0x3F));  // six bits of noise: deflate gains a little
    }
    // Matters only for sizes below 4, where the JPEG start itself is cut.
    out.truncate(size);
    return out;
}

int runProgram(const QString& program, const QStringList& args, QByteArray* output, const QString& workingDir) {
    QProcess p;
    if (!workingDir.isEmpty()) p.setWorkingDirectory(workingDir);
    p.start(program, args);
    // A program that fails to start or runs longer than 60 seconds gives -1 and leaves `output`
    // untouched; one that crashes also gives -1, but its output is kept.
    if (!p.waitForStarted() || !p.waitForFinished(60000)) return -1;
    if (output) *output = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace vlm::test
