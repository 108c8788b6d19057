// The maker of RAR comics. Until the RAR kind is in place a RAR file is
// recognised but gives no archive.
#include "archives/ZEPHArchiveKinds.h"

namespace vlm {

ZEPHArchivePtr makeZEPHArchiveRAR(const QString&) { return nullptr; }

}  // namespace vlm
