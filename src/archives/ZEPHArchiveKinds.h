// The maker of each kind, called by ZEPHArchiveManager after recognition.
//
// A maker answers a new archive for a path already recognised as its kind, or
// null when the kind refuses the file (the manager then answers absent with
// no error). Each is defined in its kind's own file.
#pragma once

#include <QString>

#include "archives/ZEPHArchive.h"

namespace vlm {

ZEPHArchivePtr makeZEPHArchiveRAR(const QString& path);     // "Rar!"
ZEPHArchivePtr makeZEPHArchiveZIP(const QString& path);     // "PK\3\4", "PK00"
ZEPHArchivePtr makeZEPHArchivePDF(const QString& path);     // "%PDF"
ZEPHArchivePtr makeZEPHArchiveFolder(const QString& path);  // a directory

}  // namespace vlm
