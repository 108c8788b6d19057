// What a smart list's stored rules mean when the list is applied and when
// its rules are edited.
//
// Applying: a stored predicate is used as it is, a rule collection of an
// older store is translated. Rules that cannot be read, or a collection that
// translates to nothing, show no comics (the always-false predicate) while
// the stored bytes stay as they are, so a later version that reads them
// loses nothing; only a list with no data at all gets the always-false
// predicate stored. The built-in smart lists get their rules anew, over the
// last 28 days, each time they are applied. Nothing of this is undoable.
//
// Editing: the predicate to load into the editor, or none (the editor then
// shows its default rule) when nothing readable is stored.
#pragma once

#include <QDateTime>

#include "platform/Predicate.h"

namespace vlm {

class SmartGroup;

class SmartGroupPredicate {
public:
    SmartGroupPredicate() = delete;

    static PredicatePtr predicateToApply(SmartGroup& group, const QDateTime& now = QDateTime::currentDateTime());
    static PredicatePtr predicateToEdit(SmartGroup& group);
};

}  // namespace vlm
