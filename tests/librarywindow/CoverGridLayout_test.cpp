// labels: librarywindow
// The cover grid's geometry: cell sizes, columns for a width (one at
// least), what counts as a new layout, hit tests, arrow moves and the
// cover-height steps.
#include <gtest/gtest.h>

#include "librarywindow/logic/CoverGridLayout.h"

namespace vlm {
namespace {

using Move = CoverGridLayout::Move;

// The widths are whole pixels and no fixed multiple of each other: twice the height of 128 gives
// 165, not 164, and three times gives 248, not 246. A changed rounding shows up here.
TEST(CoverGridLayout, CellSizeAtEachHeight) {
    const struct {
        double height;
        QSize cell;
    } cases[] = {{64, {41, 64}}, {128, {82, 128}}, {200, {129, 200}}, {256, {165, 256}}, {384, {248, 384}}};
    for (const auto& c : cases) EXPECT_EQ(CoverGridLayout::cellSizeForHeight(c.height), c.cell) << c.height;
}

TEST(CoverGridLayout, ColumnsAndRowsForAWidth) {
    const QSize cell = CoverGridLayout::cellSizeForHeight(128);  // 82 x 128, pitch 83
    const struct {
        const char* what;
        int count;
        double width;
        int columns, rows;
    } cases[] = {
        {"no width at all", 13, 0, 1, 13},
        {"narrower than one cell", 13, 40, 1, 13},
        {"one cell but not its spacing", 13, 82, 1, 13},
        {"exactly one cell and spacing", 13, 83, 1, 13},
        {"almost two", 13, 165, 1, 13},
        {"two", 13, 166, 2, 7},
        {"500 points: six columns, 13 comics in 3 rows", 13, 500, 6, 3},
        {"many", 100000, 1920, 23, 4348},
        {"an empty list has no rows", 0, 500, 6, 0},
        {"a negative width", 5, -10, 1, 5},
    };
    for (const auto& c : cases) {
        const CoverGridShape s = CoverGridLayout::shapeFor(c.count, c.width, cell);
        EXPECT_EQ(s.columns, c.columns) << c.what;
        EXPECT_EQ(s.rows, c.rows) << c.what;
    }
}

TEST(CoverGridLayout, ZeroColumnsAtEveryHeightShowOneColumn) {
    for (double height = 64; height <= 384; height += 16) {
        const QSize cell = CoverGridLayout::cellSizeForHeight(height);
        // The widest of the three is one pixel short of a pitch, the largest width that would
        // divide to zero columns.
        for (double width : {0.0, 1.0, double(cell.width())}) {
            const CoverGridShape s = CoverGridLayout::shapeFor(7, width, cell);
            EXPECT_EQ(s.columns, 1) << height << " " << width;
            EXPECT_EQ(s.rows, 7);
            // With a single column the last of 7 comics is in row 6; at height 128 its top is 6 *
            // 129 = 774.
            EXPECT_EQ(CoverGridLayout::cellRect(s, 6), QRect(0, 6 * (cell.height() + 1), cell.width(), cell.height()));
        }
        const CoverGridShape wide = CoverGridLayout::shapeFor(7, 1000, cell);
        EXPECT_EQ(wide.columns, 1000 / (cell.width() + 1)) << height;
    }
}

TEST(CoverGridLayout, AWidthChangeThatKeepsTheRowsIsStillANewLayout) {
    const QSize cell = CoverGridLayout::cellSizeForHeight(128);
    // 12 comics take 2 rows at 6 columns and at 7: only the columns tell them apart.
    const CoverGridShape six = CoverGridLayout::shapeFor(12, 500, cell);
    // 590 / 83 gives 7 columns, and 12 comics still need 2 rows. A comparison by rows alone would
    // leave the old layout standing.
    const CoverGridShape seven = CoverGridLayout::shapeFor(12, 590, cell);
    ASSERT_EQ(six.rows, seven.rows);
    EXPECT_NE(six.columns, seven.columns);
    EXPECT_NE(six, seven);
    // 510 / 83 is still 6, so the shape must not depend on the raw width; otherwise each pixel of
    // a window resize would count as a new layout.
    EXPECT_EQ(six, CoverGridLayout::shapeFor(12, 510, cell)) << "the same columns: nothing to lay out";
    EXPECT_NE(six, CoverGridLayout::shapeFor(12, 500, CoverGridLayout::cellSizeForHeight(130)));
    EXPECT_NE(six, CoverGridLayout::shapeFor(13, 500, cell));
}

// The pitch is 83 across and 129 down. The point (415, 129) is column 5 of row 1, so index 1 * 6 +
// 5 = 11. The point (83, 258) works out as 13, one past the last comic, and must give -1.
TEST(CoverGridLayout, HitTestsAndRanges) {
    const CoverGridShape s = CoverGridLayout::shapeFor(13, 500, QSize(82, 128));  // 6 x 3
    const struct {
        QPoint point;
        int index;
    } cases[] = {
        {{0, 0}, 0},       {{81, 127}, 0},   {{82, 10}, -1} /* spacing */, {{83, 0}, 1},
        {{83 * 5, 129}, 11}, {{83 * 6, 0}, -1} /* beside the grid */,     {{0, 129 * 2}, 12},
        {{83, 129 * 2}, -1} /* after the last comic */,                   {{0, 129 * 3}, -1},
        {{-1, 0}, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(CoverGridLayout::indexAt(s, c.point), c.index) << c.point.x() << "," << c.point.y();
    // Ranges include both ends and cover whole rows: a rectangle 10 pixels wide inside row 1 still
    // gives 6 to 11.
    EXPECT_EQ(CoverGridLayout::indexRangeIn(s, QRect(0, 130, 10, 10)), std::make_pair(6, 11));
    EXPECT_EQ(CoverGridLayout::indexRangeIn(s, QRect(0, 0, 500, 1000)), std::make_pair(0, 12));
    // An empty range has its first index above its last, so a loop from first to last does not
    // run.
    EXPECT_GT(CoverGridLayout::indexRangeIn(s, QRect(0, 1000, 10, 10)).first,
              CoverGridLayout::indexRangeIn(s, QRect(0, 1000, 10, 10)).second);
    // The spacing after the last column and row is left out: 497 x 386.
    EXPECT_EQ(CoverGridLayout::contentSize(s), QSize(6 * 83 - 1, 3 * 129 - 1));
}

// A result of -1 means there is nowhere to go. The row ends are not symmetrical: left from 6 goes
// to 5, but right from 5 stays. Down from 7 would reach 13, which is past the last comic.
TEST(CoverGridLayout, ArrowMoves) {
    const CoverGridShape s = CoverGridLayout::shapeFor(13, 500, QSize(82, 128));  // 6 x 3, last row: 12
    const struct {
        const char* what;
        int from;
        Move move;
        int to;
    } cases[] = {
        {"left", 3, Move::Left, 2},
        {"left from the first column: end of the row above", 6, Move::Left, 5},
        {"left from the first cell", 0, Move::Left, -1},
        {"right", 2, Move::Right, 3},
        {"right from the last column does not wrap", 5, Move::Right, -1},
        {"right onto an empty place", 12, Move::Right, -1},
        {"down", 1, Move::Down, 7},
        {"down onto an empty place", 7, Move::Down, -1},
        {"down from the last row", 12, Move::Down, -1},
        {"up", 12, Move::Up, 6},
        {"up from the first row", 4, Move::Up, -1},
        {"no reference cell", -1, Move::Right, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(CoverGridLayout::indexAfterMove(s, c.from, c.move), c.to) << c.what;
}

// A step adds or takes 16, and a magnification m multiplies by 1 + m; both results are held within
// the limits. So 128.5 - 16 = 112.5 becomes 113, 128 * 0.1 = 12.8 is raised to 64, and 300 * 2 =
// 600 is cut to 384.
TEST(CoverGridLayout, HeightSteps) {
    EXPECT_EQ(CoverGridLayout::heightAfterStep(380, +1, 64, 384), 384);
    EXPECT_EQ(CoverGridLayout::heightAfterStep(70, -1, 64, 384), 64);
    EXPECT_EQ(CoverGridLayout::heightAfterStep(128, +1, 64, 384), 144);
    EXPECT_EQ(CoverGridLayout::heightAfterStep(128.5, -1, 64, 384), 113) << "rounded up";
    EXPECT_EQ(CoverGridLayout::heightAfterMagnification(128, 0.5, 64, 384), 192);
    EXPECT_EQ(CoverGridLayout::heightAfterMagnification(128, -0.9, 64, 384), 64);
    EXPECT_EQ(CoverGridLayout::heightAfterMagnification(300, 1, 64, 384), 384);
}

}  // namespace
}  // namespace vlm
