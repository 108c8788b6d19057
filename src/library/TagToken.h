// One tag of one comic (entity "Tag"). A new tag is given the localized
// name "Unknown Tag".
#pragma once

#include "platform/ManagedObject.h"

namespace vlm {

class TagToken : public ManagedObject {
public:
    void awakeFromInsert() override;
};

}  // namespace vlm
