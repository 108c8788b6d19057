// labels: reader
// Hiding pages, name order and moving dragged pages, on a comic's page list.
#include <gtest/gtest.h>

#include "DrawerLibrary.h"
#include "platform/ManagedObject.h"
#include "reader/logic/ComicPageOrder.h"

namespace vlm {
namespace {

using test::displayOrdersOf;
using test::namesOf;
using test::visiblePages;

QList<int> oneTo(int n) {
    QList<int> orders;
    for (int i = 1; i <= n; ++i) orders << i;
    return orders;
}

QStringList pageNames(std::initializer_list<int> numbers) {
    QStringList names;
    for (int n : numbers) names << QStringLiteral("p%1.jpg").arg(n);
    return names;
}

// Rows are zero-based positions in the visible list. currentRow is compared only for Hidden; the
// refused cases leave it empty.
struct HideCase {
    const char* what;
    IndexSet rows;
    ComicPageOrder::HideOutcome outcome;
    QStringList visibleAfter;
    std::optional<int> currentRow;
};

TEST(ComicPageOrderTest, HidingPages) {
    using O = ComicPageOrder::HideOutcome;
    // The new current row is the first hidden row, held within what is left: hiding rows 1 and 3
    // gives 1, now p3, while hiding rows 7 to 9 leaves seven pages and gives 6. Rows past the end
    // do not count towards the outcome, so 0 to 29 is still every page and {10, 40} is none.
    const HideCase cases[] = {
        {"pages 2 and 4", {1, 3}, O::Hidden, pageNames({1, 3, 5, 6, 7, 8, 9, 10}), 1},
        {"the last page", {9}, O::Hidden, pageNames({1, 2, 3, 4, 5, 6, 7, 8, 9}), 8},
        {"the last three pages", IndexSet::fromRange(7, 3), O::Hidden, pageNames({1, 2, 3, 4, 5, 6, 7}), 6},
        {"every page", IndexSet::fromRange(0, 10), O::AllPagesRefused, pageNames({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
         std::nullopt},
        {"every page and rows beyond", IndexSet::fromRange(0, 30), O::AllPagesRefused,
         pageNames({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), std::nullopt},
        {"no page", {}, O::NothingSelected, pageNames({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), std::nullopt},
        {"only rows that do not exist", {10, 40}, O::NothingSelected, pageNames({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
         std::nullopt},
    };
    for (const HideCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::DrawerLibrary library;
        ManagedObject* comic = library.makeComic(10);
        const QList<ManagedObject*> before = visiblePages(comic);
        ComicPageOrder::Result result;
        EXPECT_EQ(ComicPageOrder::hidePages(before, c.rows, &result), c.outcome);
        // Read again from the comic rather than taken from before, so the stored hidden flags and
        // numbers are what is checked, also after a refusal.
        const QList<ManagedObject*> after = visiblePages(comic);
        EXPECT_EQ(namesOf(after), c.visibleAfter);
        EXPECT_EQ(displayOrdersOf(after), oneTo(int(after.size())));
        if (c.outcome != O::Hidden) continue;
        EXPECT_EQ(result.pages, after);
        ASSERT_TRUE(result.currentRow.has_value());
        EXPECT_EQ(result.currentRow, c.currentRow);
        EXPECT_LT(*result.currentRow, after.size());
    }
}

TEST(ComicPageOrderTest, HiddenPagesKeepTheirNumber) {
    test::DrawerLibrary library;
    ManagedObject* comic = library.makeComic(10);
    // The pages left are renumbered without gaps, so p3 takes 2 and p6 takes 4 while the hidden p2
    // and p4 keep those same numbers. displayOrder is therefore unique among visible pages only.
    // The result pointer may be null.
    ComicPageOrder::hidePages(visiblePages(comic), {1, 3}, nullptr);
    EXPECT_EQ(test::pageNamed(comic, "p2.jpg")->valueForKey("displayOrder").toInt(), 2);
    EXPECT_EQ(test::pageNamed(comic, "p4.jpg")->valueForKey("displayOrder").toInt(), 4);
    EXPECT_TRUE(test::pageNamed(comic, "p4.jpg")->valueForKey("isHidden").toBool());
}

struct SortCase {
    const char* what;
    QStringList names;  // in their current order
    QStringList hidden;
    QString current;
    QStringList sorted;
    int currentRow;
};

TEST(ComicPageOrderTest, NameOrder) {
    // A cover goes first only when it is the single one; b_cover.jpg and a_cvr.png together stay
    // in name order, after 1.jpg. The current page is followed to its new place: 3.jpg goes from
    // row 0 to row 2.
    const SortCase cases[] = {
        {"numbers by value, the cover first", {"10.jpg", "2.jpg", "cover.jpg"}, {}, "2.jpg",
         {"cover.jpg", "2.jpg", "10.jpg"}, 1},
        {"two covers move nowhere", {"b_cover.jpg", "1.jpg", "a_cvr.png"}, {}, "1.jpg",
         {"1.jpg", "a_cvr.png", "b_cover.jpg"}, 0},
        {"hidden pages come back", {"3.jpg", "1.jpg", "2.jpg"}, {"1.jpg", "2.jpg"}, "3.jpg",
         {"1.jpg", "2.jpg", "3.jpg"}, 2},
        {"no current page: the first", {"b.jpg", "a.jpg"}, {}, {}, {"a.jpg", "b.jpg"}, 0},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::DrawerLibrary library;
        ManagedObject* comic = library.makeComic(c.names);
        for (const QString& name : c.hidden) test::pageNamed(comic, name)->setValueForKey("isHidden", true);
        // Sorting gets all of the comic's pages, hidden ones too, while hidePages and movePages
        // are given the visible list in these tests. That is how hidden pages can come back, and
        // why the numbers run up to the full count of names.
        const ComicPageOrder::Result result =
            ComicPageOrder::sortPagesByName(comic->objectsForKey("pages"), test::pageNamed(comic, c.current));
        const QList<ManagedObject*> after = visiblePages(comic);
        EXPECT_EQ(namesOf(after), c.sorted);
        EXPECT_EQ(displayOrdersOf(after), oneTo(int(c.names.size())));
        EXPECT_EQ(result.pages, after);
        EXPECT_EQ(result.currentRow, c.currentRow);
    }
}

// row is a gap, not a page: 0 is before the first page and 8 after the last of eight, counted
// before the dragged rows are taken out.
struct MoveCase {
    const char* what;
    IndexSet rows;
    int row;
    int currentRowBefore;
    std::optional<QStringList> after;  // absent: refused, nothing changes
    int currentRowAfter;
};

TEST(ComicPageOrderTest, MovingDraggedPages) {
    // Dragged rows that lie before the gap shift it: for rows 1 and 2 and gap 5 the block lands at
    // 5 - 2 = 3, giving p1, p4, p5, p2, p3. Scattered rows 0 and 7 are gathered in list order. A
    // block dropped inside itself, 3 - 1 = 2, is accepted with nothing moved, which is not the
    // same as a refusal.
    const MoveCase cases[] = {
        {"rows 1 and 2 before row 5", {1, 2}, 5, 1, pageNames({1, 4, 5, 2, 3, 6, 7, 8}), 3},
        {"row 4 before row 0", {4}, 0, 0, pageNames({5, 1, 2, 3, 4, 6, 7, 8}), 1},
        {"rows 0 and 7 after the last", {0, 7}, 8, 3, pageNames({2, 3, 4, 5, 6, 7, 1, 8}), 2},
        {"a block onto its own place", {2, 3}, 3, 2, pageNames({1, 2, 3, 4, 5, 6, 7, 8}), 2},
        {"rows that do not exist are ignored", {6, 50}, 0, 6, pageNames({7, 1, 2, 3, 4, 5, 6, 8}), 0},
        {"only rows that do not exist", {8, 9}, 0, 0, std::nullopt, 0},
        {"a gap beyond the end", {1}, 9, 0, std::nullopt, 0},
        {"a negative gap", {1}, -1, 0, std::nullopt, 0},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::DrawerLibrary library;
        ManagedObject* comic = library.makeComic(8);
        const QList<ManagedObject*> before = visiblePages(comic);
        const auto result = ComicPageOrder::movePages(before, c.rows, c.row, before[c.currentRowBefore]);
        ASSERT_EQ(result.has_value(), c.after.has_value());
        const QList<ManagedObject*> after = visiblePages(comic);
        EXPECT_EQ(namesOf(after), c.after.value_or(pageNames({1, 2, 3, 4, 5, 6, 7, 8})));
        EXPECT_EQ(displayOrdersOf(after), oneTo(8));
        if (!result) continue;
        EXPECT_EQ(result->pages, after);
        EXPECT_EQ(result->currentRow, c.currentRowAfter);
        // Compares the page objects, so the current page is followed by identity and not by row.
        EXPECT_EQ(after[c.currentRowAfter], before[c.currentRowBefore]);
    }
}

}  // namespace
}  // namespace vlm
