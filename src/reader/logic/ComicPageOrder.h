// The order and visibility of a comic's pages, as the pages drawer changes
// them: hiding pages, putting every page back into name order, and moving
// dragged pages to a gap between rows.
//
// The page list is the window's visible pages in list order (row i is list
// index i). Every operation that changes the order or the visibility leaves
// the visible pages numbered 1..n in list order ("displayOrder" is set on
// each, even to the value it already has, so that every row label redraws);
// hidden pages keep the number they had when they were hidden. Each answers
// the new list together with the row the reader should stand on, so a window
// never keeps a selection on a page that is gone from its list. Rows that do
// not exist (a stale or foreign index set) are ignored, never used. The
// lists are taken by value: a window's page list rearranges itself while
// the pages change, and the operation must go on over the list it was given.
#pragma once

#include <QList>
#include <optional>
#include <vector>

#include "platform/IndexSet.h"

namespace vlm {

class ManagedObject;

class ComicPageOrder {
public:
    ComicPageOrder() = delete;

    struct Result {
        QList<ManagedObject*> pages;    // the visible pages in their new order
        std::optional<int> currentRow;  // absent only when `pages` is empty
    };

    enum class HideOutcome {
        Hidden,
        NothingSelected,  // no existing row was given: nothing changes
        AllPagesRefused,  // every visible page was selected: nothing changes
    };

    // Hides the pages at `rows` of `visible`. The reader then stands on the
    // first page that followed the first hidden one (else the new last page).
    static HideOutcome hidePages(QList<ManagedObject*> visible, const IndexSet& rows, Result* result);
    // What hidePages would do, changing nothing.
    static HideOutcome hideOutcome(int visibleCount, const IndexSet& rows);

    // Every page of the comic (hidden ones too) in name order, the one page
    // named like a cover first (with several such pages the name order
    // stays); every page becomes visible. The reader stays on `current` when
    // given, else on the first page.
    static Result sortPagesByName(const std::vector<ManagedObject*>& allPages, ManagedObject* current);

    // Moves the dragged `rows` as one block, in their order, into the gap
    // before `row` (0..n; n is after the last page). The reader stays on
    // `current`. Absent when no dragged row exists or `row` is out of range.
    static std::optional<Result> movePages(QList<ManagedObject*> visible, const IndexSet& rows, int row,
                                           ManagedObject* current);

    // Sets "displayOrder" to position + 1 on every page of `pages`.
    static void renumber(const QList<ManagedObject*>& pages);

    // Whether a drop belongs in the drawer: only from the same table and only
    // between rows, never onto one.
    static bool acceptsDrop(bool fromSameTable, bool betweenRows) { return fromSameTable && betweenRows; }

private:
    static IndexSet existingRows(const IndexSet& rows, int count);
};

}  // namespace vlm
