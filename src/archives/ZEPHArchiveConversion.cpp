// RAR-to-ZIP conversion; see ZEPHArchiveConversion.h.
#include "archives/ZEPHArchiveConversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "archives/ZEPHArchiveManager.h"
#include "archives/ZipWriter.h"
#include "platform/Localized.h"
#include "platform/StandardFolders.h"

namespace vlm {

namespace {

// Answers false in every case, so a failing step of convertFromCBRPath can report its message and
// leave in one return statement.
bool convertError(Error* error, const char* message)
{
    setError(error, ZEPHConvertComicErrorDomain(), 0, L(message));
    return false;
}

// lstat, not stat: a symbolic link counts as an item even when it dangles.
bool itemExists(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

QString ZEPHConvertComicErrorDomain() { return L("Convert comic"); }

// Pure text work, with no look at the disk. A ".." is dropped rather than resolved:
// "..\a//./b.jpg" gives "a/b.jpg", and "a/../b.jpg" also gives "a/b.jpg", not "b.jpg".
QString convertedEntryName(const QString& name)
{
    QString unified = name;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    for (const QString& part : unified.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".") || part == QLatin1String("..")) continue;
        parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

bool convertFromCBRPath(const QString& cbrPath, const QString& cbzPath, Error* error)
{
    // A local error, so that a failed open is noticed even when the caller passed null, and can be
    // told apart from a kind that refused its file silently.
    Error openError;
    const ZEPHArchivePtr archive = ZEPHArchiveManager::defaultManager().archiveFromPath(cbrPath, &openError);
    if (!openError.isNull()) {
        if (error) *error = openError;
        return false;
    }
    // A kind that refuses its file without an error is not RAR either.
    if (!archive || archive->type() != ZEPHArchiveTypeRAR)
        return convertError(error, "Can only convert CBR format comics");

    // The listing's own error is not asked for: a failed listing and an empty one end in the same
    // message.
    const auto files = archive->archivedFiles();
    if (!files || files->isEmpty()) return convertError(error, "Comic is empty");

    // Gives the common case its own message. An item that appears after this test is still not
    // overwritten, because the writer creates the file exclusively.
    if (itemExists(cbzPath)) return convertError(error, "File already exists at destination");

    // The writer creates the file exclusively and removes it again unless it
    // was closed successfully, so every early return below leaves nothing.
    ZipWriter writer(cbzPath);
    if (!writer.open()) return convertError(error, "Could not create comic");

    for (const ZEPHArchivedFile& file : *files) {
        const QString name = convertedEntryName(file.name());
        // A name made only of dropped parts, such as "../", ends the conversion instead of being
        // skipped.
        if (name.isEmpty()) return convertError(error, "Could not write to comic");
        // Extraction gets the listed entry with its original name; the cleaned name is used only
        // for writing.
        const auto data = archive->extractArchivedFile(file);
        if (!data || !writer.addStoredEntry(name, *data))
            return convertError(error, "Could not write to comic");
    }

    // A comic without a record still converts; it closes with an empty comment.
    const auto record = archive->metadata();
    if (!writer.close(record ? record->toUtf8() : QByteArray()))
        return convertError(error, "Could not write to comic");
    return true;
}

QString convertedComicPath(const QString& cbrPath, const QString& folder)
{
    const QString into = folder.isEmpty() ? desktopFolder() : folder;
    // Only the last suffix goes: "Tale.v1.cbr" becomes "Tale.v1.cbz".
    return QDir(into).filePath(QFileInfo(cbrPath).completeBaseName() + QStringLiteral(".cbz"));
}

std::optional<QString> convertCbrToCbz(const QString& cbrPath, Error* error, const QString& folder)
{
    const QString destination = convertedComicPath(cbrPath, folder);
    // The result is not tested here: if the folder is still missing, the writer cannot create its
    // file and the conversion fails there.
    QDir().mkpath(QFileInfo(destination).absolutePath());
    if (!convertFromCBRPath(cbrPath, destination, error)) return std::nullopt;
    return destination;
}

}  // namespace vlm
