/*
 * Moves, copies and deletes a database store together with the SQLite side files that lie next to
 * it under the same name plus a suffix. Only regular files count as part of a store, and nothing
 * already at a destination is replaced. A move or copy that fails midway tries to undo the steps
 * already taken before it reports the error.
 */
#include "library/StoreFiles.h"

#include <sys/stat.h>

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

#include "library/MigrationUtilities.h"
#include "platform/Localized.h"

namespace vlm {

namespace {

// lstat() looks at the entry itself, so a symbolic link is not accepted as a store file, even if
// it points to one.
bool isRegularFile(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Any kind of entry counts, including a directory or a dangling link.
bool somethingAt(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool plainRename(const QString& from, const QString& to) {
    // The caller has checked that nothing is at `to`; rename() would replace it.
    return !somethingAt(to) && ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool copyFile(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return false;
    // O_EXCL makes the open fail when the name is taken, so a file that was there before is never
    // truncated, nor removed by the clean-up below.
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    QFile target;
    bool ok = target.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        ok = source.error() == QFileDevice::NoError && target.write(chunk) == chunk.size();
    }
    // flush() hands Qt's buffer to the system before fsync() asks for it to reach the disk; the
    // other way round, the last bytes could be missed.
    ok = ok && target.flush() && ::fsync(target.handle()) == 0;
    target.close();
    if (!ok) QFile::remove(to);
    return ok;
}

}  // namespace

const QStringList& StoreFiles::sideSuffixes() {
    static const QStringList suffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
}

QStringList StoreFiles::existingFiles(const QString& storePath) {
    QStringList files;
    if (isRegularFile(storePath)) files << storePath;
    for (const QString& suffix : sideSuffixes())
        if (isRegularFile(storePath + suffix)) files << storePath + suffix;
    return files;
}

bool StoreFiles::move(const QString& from, const QString& to, Error* error, const Rename& rename) {
    const Rename doRename = rename ? rename : Rename(plainRename);
    if (!isRegularFile(from)) {
        setError(error, MigrationUtilities::errorDomain(), 0, L("There is no store file to move."), from);
        return false;
    }
    // Side files first, the store last: until the store itself moves, its
    // path still holds a complete store.
    QStringList pairs;
    for (const QString& suffix : sideSuffixes())
        if (isRegularFile(from + suffix)) pairs << suffix;
    // The empty suffix stands for the store itself. With only a "-wal" beside it, the list is
    // "-wal", then "".
    pairs << QString();
    QStringList moved;
    for (const QString& suffix : std::as_const(pairs)) {
        if (somethingAt(to + suffix) || !doRename(from + suffix, to + suffix)) {
            // Files already moved go back through the same rename function, whose results are not
            // checked here.
            for (const QString& back : std::as_const(moved)) doRename(to + back, from + back);
            setError(error, MigrationUtilities::errorDomain(), 0,
                     L("The store file cannot be moved to %1.").arg(to + suffix), from + suffix);
            return false;
        }
        moved << suffix;
    }
    return true;
}

bool StoreFiles::copy(const QString& from, const QString& to, Error* error) {
    const QStringList files = existingFiles(from);
    // existingFiles() lists the store first when it exists, so another first entry means that only
    // side files were found.
    if (files.isEmpty() || files.first() != from) {
        setError(error, MigrationUtilities::errorDomain(), 0, L("There is no store file to copy."), from);
        return false;
    }
    QStringList copied;
    for (const QString& file : files) {
        // The part after the store's path is the suffix: "lib.db-wal" copied to "new.db" becomes
        // "new.db-wal".
        const QString target = to + file.mid(from.size());
        if (!copyFile(file, target)) {
            // Only finished copies are listed here; copyFile() removes its own partial file.
            for (const QString& made : std::as_const(copied)) QFile::remove(made);
            setError(error, MigrationUtilities::errorDomain(), 0, L("The store file cannot be copied to %1.").arg(target),
                     file);
            return false;
        }
        copied << target;
    }
    return true;
}

void StoreFiles::remove(const QString& storePath) {
    for (const QString& file : existingFiles(storePath)) QFile::remove(file);
}

}  // namespace vlm
