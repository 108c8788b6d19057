// File callbacks for minizip that keep its opens safe: a reading open takes
// only a regular file and never blocks on a FIFO or device, and a creating
// open never replaces an existing file.
#pragma once

#include <QString>
#include <minizip/ioapi.h>

namespace vlm::zipio {

// Callbacks for unzOpen2_64 / zipOpen2_64. With them, a ZIP opened for
// reading must be a regular file, and one opened for creating
// (APPEND_STATUS_CREATE) must not exist yet.
zlib_filefunc64_def safeFileFunctions();

// The path in the form the callbacks expect.
QByteArray nativePath(const QString& path);

}  // namespace vlm::zipio
