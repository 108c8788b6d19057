// The error domain of the archive layer, its codes and their messages.
//
// Code 1000 is the one callers take for a missing or moved file (they offer to
// locate it), so no other failure may use it. Every message names the comic by
// the last component of its path.
#pragma once

#include <QString>

#include "platform/Error.h"

namespace vlm {

inline const QString ZEPHArchiveErrorDomain = QStringLiteral("ZEPHArchiveErrorDomain");

enum ZEPHArchiveErrorCode : int {
    ZEPHArchiveErrorCannotOpen = 1000,        // "Error opening comic: %@"
    ZEPHArchiveErrorCannotRead = 1001,        // "Error reading comic: %@"
    ZEPHArchiveErrorUnknownFormat = 1002,     // "Error recognising format of comic: %@"
    ZEPHArchiveErrorRARCorrupt = 2001,        // "RAR comic archive \"%@\" may be corrupt"
    ZEPHArchiveErrorRARNameEncoding = 2002,   // "... contains filesnames in an unknown language encoding"
    ZEPHArchiveErrorZIPCorrupt = 3001,        // "ZIP comic archive \"%@\" may be corrupt"
    ZEPHArchiveErrorZIPNameEncoding = 3002,   // "... contains filesnames in an unknown language encoding"
};

// The localized message of `code`, formatted with the last path component of
// `path`. An unknown code gives the 1002 message.
QString ZEPHArchiveErrorMessage(int code, const QString& path);

// Fills *out (when not null) with domain, code, message and the path itself.
void setZEPHArchiveError(Error* out, int code, const QString& path);

}  // namespace vlm
