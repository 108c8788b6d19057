#include "platform/Localized.h"

namespace vlm {

// Vellumine ships in English only; the lookup is the one place a translation
// table would be consulted.
QString L(const char* english) { return QString::fromUtf8(english); }
QString L(const QString& english) { return english; }

}  // namespace vlm
