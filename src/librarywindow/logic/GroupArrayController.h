// Every list record of the library (entity "Group" with its sub-entities)
// in source-list order: by priority, then by name compared numerically.
// Lists come and go with the context's notices.
#pragma once

#include "platform/ArrayController.h"

namespace vlm {

class Group;

class GroupArrayController : public ArrayController {
    Q_OBJECT
public:
    explicit GroupArrayController(ManagedObjectContext& context, QObject* parent = nullptr);

    // `base` when no list has that name, else the first of "base 1",
    // "base 2", ... that none has.
    QString suggestUniqueName(const QString& base);
    // The first list named `name` that the source list shows (lists of an
    // unknown priority are shown nowhere); null when there is none.
    Group* groupNamed(const QString& name);
};

}  // namespace vlm
