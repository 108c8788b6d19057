/*
 * Both public functions go through neighbour(), which finds the comic by pointer and moves one
 * place.
 */
#include "librarywindow/logic/ComicBookNeighbours.h"

#include "platform/ManagedObject.h"

namespace vlm {

namespace {

ManagedObject* neighbour(const ManagedObject* comic, const QList<ManagedObject*>& arranged, int step) {
    if (!comic) return nullptr;
    const qsizetype at = arranged.indexOf(const_cast<ManagedObject*>(comic));
    // Must come before the step: with -1 and a step of +1, an unknown comic would yield the first
    // one in the list.
    if (at < 0) return nullptr;
    const qsizetype other = at + step;
    return other >= 0 && other < arranged.size() ? arranged.at(other) : nullptr;
}

}  // namespace

ManagedObject* previousComicBookFor(const ManagedObject* comic, const QList<ManagedObject*>& arranged) {
    return neighbour(comic, arranged, -1);
}

ManagedObject* nextComicBookFor(const ManagedObject* comic, const QList<ManagedObject*>& arranged) {
    return neighbour(comic, arranged, +1);
}

}  // namespace vlm
