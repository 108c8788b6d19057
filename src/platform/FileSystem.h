// File-system and calendar helpers that several subsystems share.
//
// Paths are local file-system paths; every call reports failure with an
// absent value or false and fills the optional Error (domain
// "FileSystemErrorDomain", the errno code where there is one). Writes are
// atomic: a reader sees the old file or the new one, never a part. Dates are
// QDateTime instants; the calendar helpers work in the instant's own time
// zone setting (local time unless it is UTC) or explicitly in UTC.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Error.h"

namespace vlm {

inline constexpr char kFileSystemErrorDomain[] = "FileSystemErrorDomain";

struct FileAttributes {
    qint64 size = 0;
    QDateTime modified;  // UTC
    bool isDirectory = false;
    bool isSymbolicLink = false;
    quint32 permissions = 0;  // the mode's permission bits
    quint64 device = 0;
    quint64 inode = 0;
};

class FileSystem {
public:
    // These follow symbolic links.
    static bool exists(const QString& path);
    static bool isDirectory(const QString& path);
    static bool isReadable(const QString& path);
    static bool isWritable(const QString& path);

    // followLinks false: the attributes of a link itself.
    static std::optional<FileAttributes> attributes(const QString& path, bool followLinks = false,
                                                    Error* error = nullptr);
    // Sets the modification time (whole seconds and below), leaving the access time alone.
    static bool setModificationDate(const QString& path, const QDateTime& date, Error* error = nullptr);

    // Names of the direct children, hidden ones included, sorted.
    static std::optional<QStringList> contentsOfDirectory(const QString& path, Error* error = nullptr);
    // Every path below the folder, relative to it, sorted; links to folders are not entered.
    static std::optional<QStringList> subpathsOfDirectory(const QString& path, Error* error = nullptr);

    // Up to `count` bytes from the start of a file (fewer when it is shorter).
    static std::optional<QByteArray> readFirstBytes(const QString& path, int count = 4, Error* error = nullptr);
    // Writes through a temporary file in the same folder, then renames it over the path.
    static bool writeAtomically(const QString& path, const QByteArray& data, Error* error = nullptr);
    // Moves a file or folder into the freedesktop Trash; answers the path it has there.
    static std::optional<QString> moveToTrash(const QString& path, Error* error = nullptr);

    // "~" and "~/..." become the home folder, "~user/..." that user's; other paths stay.
    static QString expandTilde(const QString& path);
};

// Text helpers.
// Mac Roman maps every byte, so this always succeeds.
QString decodeMacRoman(const QByteArray& bytes);
// Absent for bytes that are not valid UTF-8.
std::optional<QString> decodeUTF8(const QByteArray& bytes);
// A new random UUID as 36 upper-case hexadecimal digits and hyphens.
QString newUUIDString();

// The date text "yyyy-MM-dd HH:mm:ss ±hhmm". Written in UTC with "+0000",
// fractions of a second dropped; read with any offset, which is applied.
QString dateText(const QDateTime& date);
std::optional<QDateTime> parseDateText(const QString& text);

// Calendar helpers. The plain forms work in the date's own time zone.
QDateTime dateAtZeroHour(const QDateTime& date);
QDateTime dateAtZeroHourFirstDayOfMonth(const QDateTime& date);
QDateTime dateAtZeroHourUTC(const QDateTime& date);
QDateTime dateAtZeroHourFirstDayOfMonthUTC(const QDateTime& date);
// Calendar addition (months keep the day where the month has it, else its last day).
QDateTime dateByAdding(const QDateTime& date, int years, int months, int days, int hours = 0, int minutes = 0,
                       int seconds = 0);

}  // namespace vlm
