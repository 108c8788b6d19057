/*
 * The row operations first cut the given rows down to those that exist, then build the new list,
 * write its numbers into the page records and answer the list with a row to stand on. Sorting by
 * name takes no rows and works on all the comic's pages. Changes go straight into the records one
 * value at a time, so observers may react in the middle of an operation.
 */
#include "reader/logic/ComicPageOrder.h"

#include <algorithm>

#include "library/ComicBookUtils.h"
#include "platform/ManagedObject.h"
#include "platform/StringCompare.h"

namespace vlm {

namespace {

const QString kDisplayOrder = QStringLiteral("displayOrder");
const QString kIsHidden = QStringLiteral("isHidden");
const QString kName = QStringLiteral("name");

// A null page or one not in the list falls back to row 0; only an empty list has no row.
std::optional<int> rowOf(const QList<ManagedObject*>& pages, ManagedObject* page) {
    if (pages.isEmpty()) return std::nullopt;
    const qsizetype row = page ? pages.indexOf(page) : -1;
    return row < 0 ? 0 : int(row);
}

}  // namespace

IndexSet ComicPageOrder::existingRows(const IndexSet& rows, int count) {
    IndexSet existing;
    for (const auto& [first, length] : rows.runs()) {
        // Clips each run to 0..count: with ten pages, a run of 5 from -2 becomes rows 0 to 2, and
        // a run of 5 from 8 becomes rows 8 and 9. A run wholly outside is dropped.
        const qint64 from = std::max<qint64>(first, 0);
        const qint64 to = std::min<qint64>(first + length, count);
        if (to > from) existing.addRange(from, to - from);
    }
    return existing;
}

void ComicPageOrder::renumber(const QList<ManagedObject*>& pages) {
    for (qsizetype i = 0; i < pages.size(); ++i) pages[i]->setValueForKey(kDisplayOrder, int(i + 1));
}

ComicPageOrder::HideOutcome ComicPageOrder::hideOutcome(int visibleCount, const IndexSet& rows) {
    const IndexSet hidden = existingRows(rows, visibleCount);
    if (hidden.isEmpty()) return HideOutcome::NothingSelected;
    if (hidden.count() == visibleCount) return HideOutcome::AllPagesRefused;
    return HideOutcome::Hidden;
}

ComicPageOrder::HideOutcome ComicPageOrder::hidePages(QList<ManagedObject*> visible, const IndexSet& rows,
                                                      Result* result) {
    // Refusals return before any record is touched and leave `result` as it was. They also ensure
    // that at least one page stays visible, which the row computed below relies on.
    if (const HideOutcome outcome = hideOutcome(int(visible.size()), rows); outcome != HideOutcome::Hidden)
        return outcome;
    const IndexSet hidden = existingRows(rows, int(visible.size()));

    Result r;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (hidden.contains(i))
            visible[i]->setValueForKey(kIsHidden, true);
        else
            r.pages.append(visible[i]);
    }
    renumber(r.pages);
    // The rows before the first hidden one keep their index, so that index
    // now holds the page that followed it.
    r.currentRow = int(std::min<qint64>(hidden.first(), r.pages.size() - 1));
    if (result) *result = std::move(r);
    return HideOutcome::Hidden;
}

ComicPageOrder::Result ComicPageOrder::sortPagesByName(const std::vector<ManagedObject*>& allPages,
                                                       ManagedObject* current) {
    QList<ManagedObject*> pages(allPages.begin(), allPages.end());
    // The comparison below dereferences its pages, so nulls must go first.
    pages.removeAll(nullptr);
    std::stable_sort(pages.begin(), pages.end(), [](ManagedObject* a, ManagedObject* b) {
        return compareNumerically(a->valueForKey(kName).toString(), b->valueForKey(kName).toString()) < 0;
    });

    const ComicBookRegexpPtr cover = ComicBookUtils::regexpForCoverFilenames();
    qsizetype coverRow = -1;
    int covers = 0;
    for (qsizetype i = 0; cover && i < pages.size(); ++i)
        if (cover->matches(pages[i]->valueForKey(kName).toString())) {
            coverRow = i;
            ++covers;
        }
    // coverRow holds the last match, so it is used only when that match is the sole one. The other
    // pages keep their order: a, b, cover, d becomes cover, a, b, d. Without a cover pattern the
    // count stays 0 and nothing moves.
    if (covers == 1) pages.move(coverRow, 0);

    for (qsizetype i = 0; i < pages.size(); ++i) {
        // Numbered before it is shown, so a list that rebuilds when the page becomes visible finds
        // it at its new place.
        pages[i]->setValueForKey(kDisplayOrder, int(i + 1));
        pages[i]->setValueForKey(kIsHidden, false);
    }
    Result r;
    r.currentRow = rowOf(pages, current);
    r.pages = std::move(pages);
    return r;
}

std::optional<ComicPageOrder::Result> ComicPageOrder::movePages(QList<ManagedObject*> visible,
                                                                const IndexSet& rows, int row,
                                                                ManagedObject* current) {
    const IndexSet dragged = existingRows(rows, int(visible.size()));
    if (dragged.isEmpty() || row < 0 || row > visible.size()) return std::nullopt;

    QList<ManagedObject*> block;
    QList<ManagedObject*> rest;
    for (qsizetype i = 0; i < visible.size(); ++i) (dragged.contains(i) ? block : rest).append(visible[i]);
    // `row` counts the dragged pages, but `rest` lacks them, so those above the gap are
    // subtracted. Dragging rows 0 and 1 of A B C D E to row 4 gives 4 - 2 = 2, hence C D A B E.
    const qsizetype insertAt = row - dragged.countInRange(0, row);
    Result r;
    r.pages = rest.mid(0, insertAt) + block + rest.mid(insertAt);
    renumber(r.pages);
    r.currentRow = rowOf(r.pages, current);
    return r;
}

}  // namespace vlm
