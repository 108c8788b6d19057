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
//
// Filtering: the rules in the form the filter chain tests on every comic.
// A rule "ANY a.b.c op v" through one to-many relationship to a stored
// attribute is answered from the stored rows, without making the records on
// the way (pages, credits, tags ...), as "SELF IN {those comics}"; comics
// that hold the relationship in memory are tested there. Otherwise two rules read through records that few comics have or that live on disk:
//   the bookmark rule ("ANY pages.bookmark.X op v") is answered from the
//   Bookmark records that pass "X op v", back to their comics (a bookmark's
//   page's comic), as "SELF IN {those comics}", instead of going through the
//   pages of every comic;
//   the location rule ("docInfo.url op v") tests the recorded path
//   ("docInfo.recordedPath") and never looks at the disk, so a file moved
//   since it was recorded matches by the path it had; it too is answered
//   from the stored rows, without making the comics' reading states.
// Everything else is left as it is. The stored rules do not change.
#pragma once

#include <QDateTime>
#include <QHash>
#include <vector>

#include "platform/Predicate.h"

namespace vlm {

class ManagedObjectContext;
class SmartGroup;

class SmartGroupPredicate {
public:
    SmartGroupPredicate() = delete;

    static PredicatePtr predicateToApply(SmartGroup& group, const QDateTime& now = QDateTime::currentDateTime());
    static PredicatePtr predicateToEdit(SmartGroup& group);
    // What the store answered for parts of rules, kept for one context so
    // that applying a list again reads nothing while no save has written the
    // records the answer comes from.
    struct StoredAnswers {
        struct Answer {
            qint64 generation = -1;
            std::vector<qint64> keys;
        };
        QHash<QString, Answer> byRule;
    };
    static PredicatePtr predicateForFiltering(const PredicatePtr& predicate, ManagedObjectContext& context,
                                              StoredAnswers* kept = nullptr);
    // The same rules as one comic is tested against them (what the filtering
    // form answers for all comics at once is tested on the comic).
    static PredicatePtr predicateForTesting(const PredicatePtr& predicate);
};

}  // namespace vlm
