// Opening a comic for a sub-command: the archive, or null after printing why.
#pragma once

#include <QString>

#include "archives/ZEPHArchive.h"

namespace vlm::tool {

// The archive at `path`; null after printing the error, with *rc the exit code.
ZEPHArchivePtr openArchive(const QString& path, int* rc);

}  // namespace vlm::tool
