// The maker of PDF comics: a document that does not open gives no archive.
#include "archives/ZEPHArchiveKinds.h"
#include "archives/ZEPHArchivePDF.h"

namespace vlm {

ZEPHArchivePtr makeZEPHArchivePDF(const QString& path) { return ZEPHArchivePDF::open(path); }

}  // namespace vlm
