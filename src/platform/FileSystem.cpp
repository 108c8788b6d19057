/*
 * Wraps POSIX calls and Qt file classes behind static helpers, and adds text decoding and calendar
 * arithmetic on QDateTime. Paths pass through one encoder on their way to a system call, and
 * failures come back as a false or absent result, with the errno turned into an Error where the
 * caller can supply one. Moving to the Trash is the longest path: it finds a trash folder on the
 * item's own device, reserves a name there with an info file, then renames the item in. The
 * helpers keep no state between calls, so they can be called in any order.
 */
#include "platform/FileSystem.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Localized.h"

namespace vlm {

namespace {

// The returned array is a temporary that lives until the end of the full expression, so its
// constData() may go straight into a system call but must not be stored.
QByteArray enc(const QString& path) { return QFile::encodeName(path); }

// The error number is a parameter rather than read from errno here, so a caller can save it before
// cleanup calls such as close() or unlink() overwrite it.
void posixFailure(Error* error, int err, const QString& message, const QString& path) {
    setError(error, kFileSystemErrorDomain, err,
             message + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err)), path);
}

// The upper half of Mac Roman (0x80-0xFF); the lower half is ASCII.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// The conversion to UTC comes before the day is taken, because it can change the day and even the
// month. For 2024-03-01 01:00 at +02:00, the UTC form is 2024-02-29 23:00, so the first of the
// month becomes 2024-02-01 00:00 UTC. An invalid date gives an invalid result.
QDateTime zeroHour(const QDateTime& date, bool firstOfMonth, bool utc) {
    if (!date.isValid()) return {};
    // A copy keeps the time spec, zone or offset of the date it came from.
    QDateTime out = utc ? date.toUTC() : date;
    const QDate day = out.date();
    out.setDate(firstOfMonth ? QDate(day.year(), day.month(), 1) : day);
    out.setTime(QTime(0, 0));
    return out;
}

// Makes the last path component only, so the parent must exist. An entry already there counts as
// success, which lets the trash be prepared again on each use; the mode applies only to a folder
// made now.
bool makeFolder(const QString& path, mode_t mode) {
    return ::mkdir(enc(path).constData(), mode) == 0 || errno == EEXIST;
}

// A trash folder with its "files" and "info" folders, made if need be.
bool prepareTrash(const QString& trash) {
    // The order matters: the two inner folders can only be made once the outer one exists. Mode
    // 0700 keeps trashed items private to the user.
    return makeFolder(trash, 0700) && makeFolder(trash + QStringLiteral("/files"), 0700) &&
           makeFolder(trash + QStringLiteral("/info"), 0700);
}

// The freedesktop trash for an item on `device`: the home trash when it lives
// on the same device, else the trash at the top of the item's volume
// ($topdir/.Trash/$uid when the administrator made a sticky .Trash, else
// $topdir/.Trash-$uid). Items are only ever renamed into a trash, never copied.
std::optional<QString> trashFor(const QString& absolute, dev_t device) {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or relative XDG_DATA_HOME is ignored in favour of the default below the home
    // folder.
    if (!QDir::isAbsolutePath(data)) data = qEnvironmentVariable("HOME") + QStringLiteral("/.local/share");
    const QString home = QDir::cleanPath(data) + QStringLiteral("/Trash");
    // The device of the home trash, or of its nearest folder that exists.
    QString probe = home;
    struct stat st {};
    while (::stat(enc(probe).constData(), &st) != 0 && probe.size() > 1) probe = QFileInfo(probe).path();
    // The probe has climbed to a folder that exists, so a home trash not made yet is still matched
    // by the device it would be created on.
    if (st.st_dev == device) {
        // mkpath creates the missing parents first, since prepareTrash makes one level at a time.
        if (!QDir().mkpath(data) || !prepareTrash(home)) return std::nullopt;
        return home;
    }
    // Walk up from the item while the device stays the same: that is the top of its volume.
    QString top = QFileInfo(absolute).path();
    // For /mnt/usb/comics/a.cbz with a volume mounted at /mnt/usb, top starts at /mnt/usb/comics,
    // moves up to /mnt/usb and stops there because /mnt is on another device. At the root the
    // parent equals the folder itself, which ends the loop.
    for (QString up = QFileInfo(top).path(); up != top; up = QFileInfo(top).path()) {
        if (::stat(enc(up).constData(), &st) != 0 || st.st_dev != device) break;
        top = up;
    }
    const QString uid = QString::number(::getuid());
    // Cleaning the path removes the double slash that appears when top is "/".
    const QString shared = QDir::cleanPath(top + QStringLiteral("/.Trash"));
    // lstat does not follow links, so a .Trash that is a symbolic link fails the directory test.
    // The sticky bit is required because users share this folder and it stops them from removing
    // each other's entries. If the user's folder inside cannot be prepared, the search goes on to
    // the per-user trash.
    if (::lstat(enc(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QString mine = shared + QLatin1Char('/') + uid;
        if (prepareTrash(mine)) return mine;
    }
    const QString own = QDir::cleanPath(top + QStringLiteral("/.Trash-") + uid);
    // Something already at this name must be a real directory. A link or plain file is refused
    // here because makeFolder would accept it as existing.
    if (::lstat(enc(own).constData(), &st) == 0 && (!S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)))
        return std::nullopt;
    if (!prepareTrash(own)) return std::nullopt;
    return own;
}

}  // namespace

// Because stat follows links, a dangling symbolic link counts as not existing.
bool FileSystem::exists(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(enc(path).constData(), &st) == 0;
}

bool FileSystem::isDirectory(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(enc(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// access() checks with the real user and group ids of the process, not the effective ones. The
// answer can be out of date by the time the file is opened, so the open still needs its own error
// handling.
bool FileSystem::isReadable(const QString& path) {
    return !path.isEmpty() && ::access(enc(path).constData(), R_OK) == 0;
}

// For a folder this tells whether its entries may be changed, not whether the files in it are
// writable.
bool FileSystem::isWritable(const QString& path) {
    return !path.isEmpty() && ::access(enc(path).constData(), W_OK) == 0;
}

std::optional<FileAttributes> FileSystem::attributes(const QString& path, bool followLinks, Error* error) {
    struct stat st {};
    const int rc = followLinks ? ::stat(enc(path).constData(), &st) : ::lstat(enc(path).constData(), &st);
    if (path.isEmpty() || rc != 0) {
        posixFailure(error, path.isEmpty() ? ENOENT : errno, L("Cannot read the attributes of the file"), path);
        return std::nullopt;
    }
    FileAttributes a;
    a.size = st.st_size;
    // Nanoseconds are cut to whole milliseconds. Before 1970 the seconds are negative but the
    // nanoseconds still count forward: -2 s and 500000000 ns give -1500 ms.
    a.modified = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
    a.isDirectory = S_ISDIR(st.st_mode);
    a.isSymbolicLink = S_ISLNK(st.st_mode);
    // The mask keeps the set-user-id, set-group-id and sticky bits along with the nine access
    // bits, and drops the file type.
    a.permissions = st.st_mode & 07777;
    a.device = st.st_dev;
    a.inode = st.st_ino;
    return a;
}

bool FileSystem::setModificationDate(const QString& path, const QDateTime& date, Error* error) {
    if (!date.isValid()) {
        setError(error, kFileSystemErrorDomain, EINVAL, L("The modification date is not valid"), path);
        return false;
    }
    const qint64 ms = date.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT tells utimensat to leave this entry, the access time, as it is.
    times[0].tv_nsec = UTIME_OMIT;
    // tv_nsec must lie between 0 and 999999999, while C++ division rounds toward zero, so times
    // before 1970 need a borrowed second. For -1500 ms the quotient -1 becomes -2 and the
    // remainder -500 becomes 500 ms, which together make -1.5 s.
    times[1].tv_sec = time_t(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    times[1].tv_nsec = long(((ms % 1000) + 1000) % 1000) * 1000000;
    if (::utimensat(AT_FDCWD, enc(path).constData(), times, 0) != 0) {
        posixFailure(error, errno, L("Cannot set the modification date of the file"), path);
        return false;
    }
    return true;
}

std::optional<QStringList> FileSystem::contentsOfDirectory(const QString& path, Error* error) {
    // Checked up front because entryList returns just an empty list on failure, which could not be
    // told from an empty folder.
    if (!isDirectory(path)) {
        posixFailure(error, exists(path) ? ENOTDIR : ENOENT, L("Cannot list the folder"), path);
        return std::nullopt;
    }
    QDir dir(path);
    if (!dir.isReadable()) {
        posixFailure(error, EACCES, L("Cannot list the folder"), path);
        return std::nullopt;
    }
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

std::optional<QStringList> FileSystem::subpathsOfDirectory(const QString& path, Error* error) {
    // Called for its checks and its error reporting; the listing itself is discarded.
    if (!contentsOfDirectory(path, error)) return std::nullopt;
    QStringList out;
    const QString base = QDir(path).absolutePath();
    // Without FollowSymlinks the iterator lists a link but does not enter it, so a loop cannot form.
    QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next().mid(base.size() + 1);
    // The iterator promises no order, so the whole list is sorted once it is complete.
    out.sort();
    return out;
}

std::optional<QByteArray> FileSystem::readFirstBytes(const QString& path, int count, Error* error) {
    // Opening a folder read-only succeeds on Linux and only the read fails, so folders are turned
    // away before the open.
    if (isDirectory(path)) {
        posixFailure(error, EISDIR, L("Cannot read the file"), path);
        return std::nullopt;
    }
    const int fd = ::open(enc(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        posixFailure(error, errno, L("Cannot read the file"), path);
        return std::nullopt;
    }
    // A negative count is treated as zero and gives an empty array. The bytes start uninitialized,
    // so the truncation to what was really read must stay.
    QByteArray out(qMax(0, count), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
        // read() may return fewer bytes than asked or be interrupted by a signal, so the loop goes
        // on until the buffer is full or the file ends.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            posixFailure(error, err, L("Cannot read the file"), path);
            return std::nullopt;
        }
        if (n == 0) break;
        got += n;
    }
    ::close(fd);
    out.truncate(got);
    return out;
}

bool FileSystem::writeAtomically(const QString& path, const QByteArray& data, Error* error) {
    QSaveFile file(path);
    // The path is replaced only by commit(). If an earlier step fails, the QSaveFile destructor
    // discards the temporary file and the old content stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        setError(error, kFileSystemErrorDomain, EIO,
                 L("Cannot write the file: %1").arg(file.errorString()), path);
        return false;
    }
    return true;
}

std::optional<QString> FileSystem::moveToTrash(const QString& path, Error* error) {
    // Cleaning also strips a trailing slash, which would otherwise make lstat follow a link to a
    // folder. A symbolic link is thus trashed itself, not what it points to.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat st {};
    if (path.isEmpty() || ::lstat(enc(absolute).constData(), &st) != 0) {
        posixFailure(error, ENOENT, L("Cannot move the item to the Trash"), path);
        return std::nullopt;
    }
    const auto trash = trashFor(absolute, st.st_dev);
    if (!trash) {
        setError(error, kFileSystemErrorDomain, EXDEV, L("There is no Trash on the volume of the item"), path);
        return std::nullopt;
    }
    // Reserve a name by creating its info file exclusively, then move the item.
    const QFileInfo item(absolute);
    // The stem and suffix serve to number duplicates: "a.tar.gz" becomes "a.tar 2.gz". A name such
    // as ".hidden" has an empty base name, so the whole name is the stem and the number goes at
    // its end.
    const QString stem = item.completeBaseName().isEmpty() ? item.fileName() : item.completeBaseName();
    const QString suffix = item.completeBaseName().isEmpty() || item.suffix().isEmpty()
                               ? QString()
                               : QLatin1Char('.') + item.suffix();
    // Percent-encoding keeps line breaks and non-ASCII characters in a name from breaking the
    // line-based info format, while slashes stay readable.
    const QByteArray info = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(absolute, "/") +
                            "\nDeletionDate=" +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() + "\n";
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? item.fileName() : QStringLiteral("%1 %2%3").arg(stem).arg(n).arg(suffix);
        const QString infoPath = *trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
        // O_EXCL makes the check and the creation one step, so two processes trashing items with
        // the same name cannot both get it; the loser sees EEXIST and tries the next number.
        const int fd = ::open(enc(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            posixFailure(error, errno, L("Cannot move the item to the Trash"), path);
            return std::nullopt;
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
        ::close(fd);
        if (!written) {
            ::unlink(enc(infoPath).constData());
            setError(error, kFileSystemErrorDomain, EIO, L("Cannot move the item to the Trash"), path);
            return std::nullopt;
        }
        const QString target = *trash + QStringLiteral("/files/") + name;
        struct stat existing {};
        // rename() silently replaces an existing file, so a target that is already occupied must
        // be skipped. lstat also notices dangling links.
        if (::lstat(enc(target).constData(), &existing) == 0) {
            ::unlink(enc(infoPath).constData());  // a stray item without its info file: try the next name
            continue;
        }
        if (::rename(enc(absolute).constData(), enc(target).constData()) == 0) return target;
        // errno is saved before the unlink, which may change it. Removing the info file keeps the
        // trash from listing an item that never arrived.
        const int err = errno;
        ::unlink(enc(infoPath).constData());
        posixFailure(error, err, L("Cannot move the item to the Trash"), path);
        return std::nullopt;
    }
    setError(error, kFileSystemErrorDomain, EEXIST, L("Cannot move the item to the Trash"), path);
    return std::nullopt;
}

QString FileSystem::expandTilde(const QString& path) {
    if (!path.startsWith(QLatin1Char('~'))) return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    // For "~bob/x" the slash is at 4, so the three characters after the tilde give "bob" and the
    // part from the slash on is appended later. Without a slash, everything after the tilde is the
    // user.
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    QString home;
    if (user.isEmpty()) {
        home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            if (const passwd* pw = ::getpwuid(::getuid())) home = QFile::decodeName(pw->pw_dir);
    } else if (const passwd* pw = ::getpwnam(user.toLocal8Bit().constData())) {
        home = QFile::decodeName(pw->pw_dir);
    }
    // An unknown user or a missing home folder leaves the path unchanged, tilde included.
    if (home.isEmpty()) return path;
    return slash < 0 ? home : QDir::cleanPath(home) + path.mid(slash);
}

QString decodeMacRoman(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // char may be signed, so the cast is needed before comparing and indexing: byte 0x8E
        // becomes 142 and reads table entry 14.
        const quint8 b = quint8(c);
        text.append(QChar(b < 0x80 ? char16_t(b) : kMacRomanHigh[b - 0x80]));
    }
    return text;
}

std::optional<QString> decodeUTF8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of holding it
    // back for a following call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // Decoding happens when the result is converted to a QString, so the error flag means
    // something only after that.
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QString newUUIDString() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString dateText(const QDateTime& date) {
    if (!date.isValid()) return {};
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

std::optional<QDateTime> parseDateText(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2}) ([+-])(\\d{2})(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    auto n = [&](int i) { return m.captured(i).toInt(); };
    const QDate day(n(1), n(2), n(3));
    // QTime accepts no 24:00 or leap second, which the form does not allow either.
    const QTime time(n(4), n(5), n(6));
    const int offsetHours = n(8), offsetMinutes = n(9);
    if (!day.isValid() || !time.isValid() || offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
    // The offset is how far the written time is ahead of UTC, so it is subtracted: "10:00:00
    // +0200" gives 7200 seconds and becomes 08:00:00 UTC.
    const int offset = (offsetHours * 3600 + offsetMinutes * 60) * (m.captured(7) == QLatin1String("-") ? -1 : 1);
    const QDateTime local(day, time, Qt::UTC);
    return local.addSecs(-offset);
}

QDateTime dateAtZeroHour(const QDateTime& date) { return zeroHour(date, false, false); }
QDateTime dateAtZeroHourFirstDayOfMonth(const QDateTime& date) { return zeroHour(date, true, false); }
QDateTime dateAtZeroHourUTC(const QDateTime& date) { return zeroHour(date, false, true); }
QDateTime dateAtZeroHourFirstDayOfMonthUTC(const QDateTime& date) { return zeroHour(date, true, true); }

// The order of units affects the result: 30 January 2024 plus one month and one day goes to 29
// February and then 1 March, whereas adding the day first would end on 29 February. Hours are
// widened before multiplying because 600000 hours in seconds would overflow an int.
QDateTime dateByAdding(const QDateTime& date, int years, int months, int days, int hours, int minutes,
                       int seconds) {
    if (!date.isValid()) return {};
    // Calendar units first (so a month keeps the wall-clock time), then elapsed time.
    return date.addYears(years).addMonths(months).addDays(days).addSecs(qint64(hours) * 3600 +
                                                                       qint64(minutes) * 60 + seconds);
}

}  // namespace vlm
