// The built-in lists of every library: the library list ("Library", priority
// 1000) and the two built-in smart lists ("Recently Added", "Recently Read",
// priority 2000, isDefault), made once for a new library and added at
// start-up to a library that lacks them (one upgraded from an older store).
//
// The names are localized when the lists are made, so a library made in one
// language keeps those names in another: a list is recognised by its
// priority, and the two smart lists apart by what they test (their stored
// predicate, then their sort key). A priority-2000 list that tells neither
// still counts as one of the two, so nothing is ever made twice.
//
// install() hands both operations to ComicAppDelegate, so that every place
// that opens the library (the application, the vlm probe) gets them.
#pragma once

#include <QDateTime>
#include <QVector>

#include "platform/Predicate.h"
#include "platform/SortDescriptor.h"

namespace vlm {

class Group;
class ManagedObjectContext;
class SmartGroup;

class BuiltInGroups {
public:
    BuiltInGroups() = delete;

    enum class SmartListKind { None, RecentlyAdded, RecentlyRead };

    // A new library: inserts the three lists, processes the changes and
    // saves (a failed save is logged; the lists are saved at the next save point).
    static void populateGroups(ManagedObjectContext& context);
    // An existing library: inserts only the built-in lists it lacks and
    // saves when it inserted any. Answers how many it inserted.
    static int addMissingGroups(ManagedObjectContext& context);
    // Installs both as ComicAppDelegate's default list hooks.
    static void install();

    // Which built-in smart list `group` is: None unless it has priority 2000
    // and isDefault and its predicate or sort key tells.
    static SmartListKind kindOf(SmartGroup& group);

    // The predicates of the built-in smart lists, over comics added or read
    // after `since`.
    static PredicatePtr recentlyAddedPredicate(const QDateTime& since);
    static PredicatePtr recentlyReadPredicate(const QDateTime& since);

    // The default order of every list: title and series name compared
    // numerically, volume, issue label compared numerically, all ascending.
    static QVector<SortDescriptor> defaultComicSortDescriptors();

    // The built-in smart lists' span at creation (14 days) and when applied (28 days).
    static constexpr qint64 kCreationSpanSeconds = 1'209'600;
    static constexpr qint64 kAppliedSpanSeconds = 2'419'200;
};

}  // namespace vlm
