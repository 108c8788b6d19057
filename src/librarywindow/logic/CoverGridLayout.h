// The geometry of the cover grid: cells of one size, row by row, from the
// top-left corner, one point apart.
//
// Coordinates are the grid's own, in points, with y pointing down; cell i
// sits in row i / columns, column i % columns. The number of columns is
// what fits whole in the width, and never less than one: a view narrower
// than one cell still shows one column (scrolled sideways), so nothing ever
// divides by zero columns. Two shapes are the same layout only when the
// count, the columns, the rows and the cell size all agree; a width change
// that moves comics to another column but keeps the rows is a new layout.
//
// Cover heights: the cell is floor(h x 0.6463...) wide and floor(h) high,
// so 128 gives 82 x 128. The keys step the height by 16, a pinch
// multiplies it by (1 + magnification); each result is rounded up and kept
// between the smallest and largest height of the settings.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <utility>

namespace vlm {

struct CoverGridShape {
    int count = 0;    // comics shown
    int columns = 1;  // >= 1
    int rows = 0;     // ceil(count / columns)
    QSize cellSize;

    friend bool operator==(const CoverGridShape&, const CoverGridShape&) = default;
};

class CoverGridLayout {
public:
    CoverGridLayout() = delete;

    static constexpr int kSpacing = 1;
    static constexpr double kCellWidthPerHeight = 0.6463414634146342;
    static constexpr int kHeightStep = 16;

    static QSize cellSizeForHeight(double height);
    static CoverGridShape shapeFor(int count, double width, QSize cellSize);

    // The whole grid: the cells and the spacing between them.
    static QSize contentSize(const CoverGridShape& shape);
    static QRect cellRect(const CoverGridShape& shape, int index);
    // The index of the cell under the point; -1 in the spacing, beside or
    // below the grid, and on the empty places after the last comic.
    static int indexAt(const CoverGridShape& shape, QPoint point);
    // The first and last index of the cells a rectangle touches (first >
    // last when it touches none).
    static std::pair<int, int> indexRangeIn(const CoverGridShape& shape, const QRect& rect);

    enum class Move { Left, Right, Up, Down };
    // The cell an arrow key moves to from `index`, or -1 when it moves to
    // none: left from the first column goes to the end of the row above,
    // right stops at the last column, up and down stop at the first and last
    // row; a move onto an empty place after the last comic is none.
    static int indexAfterMove(const CoverGridShape& shape, int index, Move move);

    // The height after one step of the size keys (+1 larger, -1 smaller).
    static int heightAfterStep(double height, int direction, double minHeight, double maxHeight);
    // The height after a pinch of `magnification` (0.5 makes it half as large again).
    static int heightAfterMagnification(double height, double magnification, double minHeight, double maxHeight);
};

}  // namespace vlm
