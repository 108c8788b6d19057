// The maker of PDF comics. Until the PDF kind is in place a PDF file is
// recognised but gives no archive.
#include "archives/ZEPHArchiveKinds.h"

namespace vlm {

ZEPHArchivePtr makeZEPHArchivePDF(const QString&) { return nullptr; }

}  // namespace vlm
