// Converting a RAR comic into a new ZIP comic: every listed entry, unpacked,
// becomes a stored (uncompressed) ZIP entry in listing order, and the comic's
// metadata record becomes the ZIP global comment.
//
// The source is only read. The destination is created exclusively: an item
// already there (a dangling symbolic link included) is never followed or
// replaced. Entry names are made relative inside the new archive ("..", "."
// and leading separators dropped), so no name points outside its tree. Any
// failure after the file was created removes it, so a failed conversion
// leaves nothing behind; an entry that cannot be extracted fails the whole
// conversion rather than being written empty. One entry is held in memory at
// a time.
#pragma once

#include <QString>
#include <optional>

#include "platform/Error.h"

namespace vlm {

// The error domain of conversions (the localized text "Convert comic"); every
// conversion error has code 0 and only a message.
QString ZEPHConvertComicErrorDomain();

// Converts the RAR comic at `cbrPath` into a ZIP comic at `cbzPath`. False
// with an error on failure: the archive manager's own error when the source
// cannot be opened, else one of the "Convert comic" domain.
bool convertFromCBRPath(const QString& cbrPath, const QString& cbzPath, Error* error = nullptr);

// Where a converted comic goes: `folder` (the desktop folder when empty) joined
// with the source's file name, its extension replaced by "cbz".
QString convertedComicPath(const QString& cbrPath, const QString& folder = {});

// Converts into convertedComicPath(cbrPath, folder), making the folder when it
// is missing; the new file's path, or absent with the error.
std::optional<QString> convertCbrToCbz(const QString& cbrPath, Error* error = nullptr,
                                       const QString& folder = {});

// The name under which an entry is stored in the new archive: "\" read as a
// folder separator, empty, "." and ".." parts dropped. Empty when nothing is left.
QString convertedEntryName(const QString& name);

}  // namespace vlm
