// The maker of RAR comics, called by the archive manager for "Rar!" files.
#include "archives/ZEPHArchiveKinds.h"
#include "archives/ZEPHArchiveRAR.h"

namespace vlm {

ZEPHArchivePtr makeZEPHArchiveRAR(const QString& path) { return std::make_shared<ZEPHArchiveRAR>(path); }

}  // namespace vlm
