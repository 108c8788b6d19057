#include "library/Credit.h"

#include "platform/Localized.h"

namespace vlm {

void Credit::awakeFromInsert() { setValueForKey(QStringLiteral("person"), L("Anonymous")); }

}  // namespace vlm
