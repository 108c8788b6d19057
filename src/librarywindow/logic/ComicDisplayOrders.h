// The numbering of a reading list: each member record of a list keeps its
// place as "displayOrder" (stored), and each comic shown has its place in
// the shown list as its in-memory "displayOrder" (what the status column of
// a reading list shows and sorts by).
//
// The list's numbering is always 1..n over its n members, without gaps or
// repeats, whatever it was before (a damaged store, an older version) and
// whether or not a search or browser filter hides some members: the
// functions that take the shown comics move only the members of those
// comics, within the places those members held, and leave every hidden
// member at its place. Ties in a damaged numbering keep the members' own
// order. Values are set only where they change, so a renumbering that
// changes nothing records nothing.
//
// Main thread, on the records' context.
#pragma once

#include <QList>
#include <QtGlobal>

namespace vlm {

class Group;
class ManagedObject;

class ComicDisplayOrders {
public:
    ComicDisplayOrders() = delete;

    // The shown comics in their new order (after a drag within the table):
    // their members take, in that order, the places the same members held;
    // the comics' own values follow their members'. Comics that are no
    // member of the list are left alone.
    static void updateDisplayOrderForGroupFromComics(Group* group, const QList<ManagedObject*>& comics);
    // The members ordered by where their display order stands in `order`
    // (after removing members: the remaining values, ascending), members whose
    // value is not in `order` after them in their present order; members only.
    static void updateDisplayOrderForGroupWithOrder(Group* group, const QList<qint64>& order);
    // The comic at index i gets i + 1 (comics only, not members).
    static void setIncreasingDisplayOrderForComics(const QList<ManagedObject*>& comics);
    // The shown comics' members in reverse order within their places; the
    // comics' values follow their members'.
    static void reverseDisplayOrderForGroup(Group* group, const QList<ManagedObject*>& comics);

    // The shown comics after a drop of `dragged` (shown comics, in the
    // drag's order) into the gap before row `row` of `arranged`: the dragged
    // comics taken out and put back as one block where the gap is then.
    static QList<ManagedObject*> comicsAfterDrop(const QList<ManagedObject*>& arranged,
                                                 const QList<ManagedObject*>& dragged, int row);

    // The list's members in their present order (by display order, ties in
    // the list's own order).
    static QList<ManagedObject*> orderedMembers(const Group* group);
};

}  // namespace vlm
