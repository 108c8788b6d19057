// One person's part in one comic: a person's name and a role record.
// A new credit is given the localized person "Anonymous".
#pragma once

#include "platform/ManagedObject.h"

namespace vlm {

class Credit : public ManagedObject {
public:
    void awakeFromInsert() override;
};

}  // namespace vlm
