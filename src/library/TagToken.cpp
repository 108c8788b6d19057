#include "library/TagToken.h"

#include "platform/Localized.h"

namespace vlm {

void TagToken::awakeFromInsert() { setValueForKey(QStringLiteral("name"), L("Unknown Tag")); }

}  // namespace vlm
