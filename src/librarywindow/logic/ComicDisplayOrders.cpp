/*
 * Renumbers a reading list by rearranging its member records in memory and then writing 1..n over
 * them. Each group operation starts from orderedMembers, changes that order and hands it to
 * number, where the values are written. The two that take shown comics go through shownMembers, so
 * that hidden members keep their places. comicsAfterDrop stands apart: it computes a new order of
 * comics and writes nothing, so its result still has to be passed on to be stored.
 */
#include "librarywindow/logic/ComicDisplayOrders.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "library/Group.h"
#include "platform/ManagedObject.h"

namespace vlm {

namespace {

const QString kDisplayOrder = QStringLiteral("displayOrder");
const QString kComicBook = QStringLiteral("comicBook");

qint64 displayOrderOf(const ManagedObject* record) { return record->valueForKey(kDisplayOrder).toLongLong(); }

void setDisplayOrder(ManagedObject* record, qint64 order) {
    const QVariant current = record->valueForKey(kDisplayOrder);
    // An unset value reads as 0 through toLongLong, so null is tested on its own and counts as a
    // change whatever the order.
    if (current.isNull() || current.toLongLong() != order) record->setValueForKey(kDisplayOrder, order);
}

// Numbers the members 1..n in the given order, and each member's comic with
// its member's number when `comics` is set.
void number(const QList<ManagedObject*>& members, bool comics) {
    for (qsizetype i = 0; i < members.size(); ++i) {
        setDisplayOrder(members[i], i + 1);
        if (!comics) continue;
        if (ManagedObject* comic = members[i]->objectForKey(kComicBook)) setDisplayOrder(comic, i + 1);
    }
}

// The members of the shown comics, in the comics' order, and the places
// (indexes into `ordered`) those members hold, ascending.
struct Shown {
    QList<ManagedObject*> members;
    QList<qsizetype> places;
};

// With members A, B, C, D in order and the comics of D and B shown in that order, members is D, B
// and places is 1, 3. Putting members[i] at places[i] then gives A, D, C, B, with A and C
// untouched.
Shown shownMembers(const QList<ManagedObject*>& ordered, const QList<ManagedObject*>& comics) {
    QHash<const ManagedObject*, qsizetype> placeOfComic;
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const ManagedObject* comic = ordered[i]->objectForKey(kComicBook);
        // Where two members hold the same comic, the first stands for it and the second counts as
        // hidden.
        if (comic && !placeOfComic.contains(comic)) placeOfComic.insert(comic, i);
    }
    Shown shown;
    QSet<qsizetype> taken;
    for (const ManagedObject* comic : comics) {
        const auto it = placeOfComic.constFind(comic);
        // Comics outside the list and a comic passed twice are skipped, which keeps members and
        // places the same length and the places distinct.
        if (it == placeOfComic.cend() || taken.contains(*it)) continue;
        taken.insert(*it);
        shown.members << ordered[*it];
        shown.places << *it;
    }
    std::sort(shown.places.begin(), shown.places.end());
    return shown;
}

}  // namespace

QList<ManagedObject*> ComicDisplayOrders::orderedMembers(const Group* group) {
    QList<ManagedObject*> members;
    if (!group) return members;
    for (ManagedObject* member : group->members())
        if (member) members << member;
    std::stable_sort(members.begin(), members.end(), [](const ManagedObject* a, const ManagedObject* b) {
        return displayOrderOf(a) < displayOrderOf(b);
    });
    return members;
}

void ComicDisplayOrders::updateDisplayOrderForGroupFromComics(Group* group, const QList<ManagedObject*>& comics) {
    QList<ManagedObject*> ordered = orderedMembers(group);
    const Shown shown = shownMembers(ordered, comics);
    for (qsizetype i = 0; i < shown.places.size(); ++i) ordered[shown.places[i]] = shown.members[i];
    number(ordered, true);
}

void ComicDisplayOrders::updateDisplayOrderForGroupWithOrder(Group* group, const QList<qint64>& order) {
    QHash<qint64, qsizetype> positionOfValue;
    for (qsizetype i = 0; i < order.size(); ++i)
        if (!positionOfValue.contains(order[i])) positionOfValue.insert(order[i], i);
    QList<ManagedObject*> ordered = orderedMembers(group);
    const qsizetype after = order.size();
    // Nothing is written while sorting, because the comparison reads the stored values. With 1, 3,
    // 4 left after a removal, the members sort to positions 0, 1, 2 and are then numbered 1, 2, 3.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const ManagedObject* a, const ManagedObject* b) {
        return positionOfValue.value(displayOrderOf(a), after) < positionOfValue.value(displayOrderOf(b), after);
    });
    number(ordered, false);
}

void ComicDisplayOrders::setIncreasingDisplayOrderForComics(const QList<ManagedObject*>& comics) {
    for (qsizetype i = 0; i < comics.size(); ++i)
        if (comics[i]) setDisplayOrder(comics[i], i + 1);
}

void ComicDisplayOrders::reverseDisplayOrderForGroup(Group* group, const QList<ManagedObject*>& comics) {
    QList<ManagedObject*> ordered = orderedMembers(group);
    const Shown shown = shownMembers(ordered, comics);
    // The shown members in their present order, then reversed into their places.
    QList<ManagedObject*> present;
    for (qsizetype place : shown.places) present << ordered[place];
    std::reverse(present.begin(), present.end());
    for (qsizetype i = 0; i < shown.places.size(); ++i) ordered[shown.places[i]] = present[i];
    number(ordered, true);
}

QList<ManagedObject*> ComicDisplayOrders::comicsAfterDrop(const QList<ManagedObject*>& arranged,
                                                          const QList<ManagedObject*>& dragged, int row) {
    const qsizetype gap = std::clamp<qsizetype>(row, 0, arranged.size());
    const QSet<const ManagedObject*> shown(arranged.cbegin(), arranged.cend());
    QSet<const ManagedObject*> moving;
    QList<ManagedObject*> block;
    for (ManagedObject* comic : dragged)
        if (comic && shown.contains(comic) && !moving.contains(comic)) {
            moving.insert(comic);
            block << comic;
        }
    QList<ManagedObject*> rest;
    qsizetype above = 0;
    for (qsizetype i = 0; i < arranged.size(); ++i) {
        if (moving.contains(arranged[i])) {
            if (i < gap) ++above;
            continue;
        }
        rest << arranged[i];
    }
    // The gap was counted with the dragged comics still in the list, so those above it are
    // subtracted. Dragging A and C of A, B, C, D to row 3 leaves B, D with two taken from above,
    // so the block goes in at 1: B, A, C, D.
    const qsizetype at = gap - above;
    for (qsizetype i = 0; i < block.size(); ++i) rest.insert(at + i, block[i]);
    return rest;
}

}  // namespace vlm
