/*
 * Computes the grid's geometry with plain arithmetic and no stored state. A shape is derived once
 * from the count, width and cell size, and the other grid functions take that shape, so drawing,
 * hit testing and key moves agree as long as they are given the same one. They share one pitch,
 * the cell size plus the spacing. The height functions stand apart and yield the height from which
 * a new cell size is made.
 */
#include "librarywindow/logic/CoverGridLayout.h"

#include <algorithm>
#include <cmath>

namespace vlm {

namespace {

int clampedCeil(double value, double minHeight, double maxHeight) {
    // The upper bound is raised to at least the lower one because std::clamp is undefined for
    // reversed bounds. Rounding up comes last, so a maximum of 200.5 can give 201.
    return int(std::ceil(std::clamp(value, minHeight, std::max(minHeight, maxHeight))));
}

}  // namespace

QSize CoverGridLayout::cellSizeForHeight(double height) {
    return QSize(int(std::floor(height * kCellWidthPerHeight)), int(std::floor(height)));
}

CoverGridShape CoverGridLayout::shapeFor(int count, double width, QSize cellSize) {
    CoverGridShape shape;
    shape.count = std::max(0, count);
    shape.cellSize = cellSize;
    const int pitch = cellSize.width() + kSpacing;
    // The spacing after the last column counts too: cells 82 wide have a pitch of 83, so a width
    // of 500 gives 6 columns, and two columns need 166.
    const double fit = pitch > 0 && width > 0 ? std::floor(width / pitch) : 0;
    shape.columns = int(std::clamp(fit, 1.0, double(1 << 20)));
    // Division rounded up: 13 comics in 6 columns give 18 / 6 = 3 rows.
    shape.rows = (shape.count + shape.columns - 1) / shape.columns;
    return shape;
}

QSize CoverGridLayout::contentSize(const CoverGridShape& s) {
    if (s.count == 0) return {0, 0};
    return QSize(s.columns * (s.cellSize.width() + kSpacing) - kSpacing,
                 s.rows * (s.cellSize.height() + kSpacing) - kSpacing);
}

QRect CoverGridLayout::cellRect(const CoverGridShape& s, int index) {
    if (index < 0 || index >= s.count) return {};
    const int row = index / s.columns, column = index % s.columns;
    return QRect(QPoint(column * (s.cellSize.width() + kSpacing), row * (s.cellSize.height() + kSpacing)),
                 s.cellSize);
}

int CoverGridLayout::indexAt(const CoverGridShape& s, QPoint p) {
    const int pitchX = s.cellSize.width() + kSpacing, pitchY = s.cellSize.height() + kSpacing;
    if (s.count == 0 || p.x() < 0 || p.y() < 0 || pitchX <= 0 || pitchY <= 0) return -1;
    const int column = p.x() / pitchX, row = p.y() / pitchY;
    // The remainder is the offset within one pitch; with cells 82 wide, x = 82 leaves 82 and so
    // lies in the spacing.
    if (column >= s.columns || p.x() % pitchX >= s.cellSize.width() || p.y() % pitchY >= s.cellSize.height())
        return -1;
    const qint64 index = qint64(row) * s.columns + column;
    return index < s.count ? int(index) : -1;
}

// Only the vertical extent counts, and whole rows are returned. For 13 comics in 6 columns with a
// row pitch of 129, a rectangle from y 130 to 300 covers rows 1 and 2 and gives 6 to 12.
std::pair<int, int> CoverGridLayout::indexRangeIn(const CoverGridShape& s, const QRect& rect) {
    const int pitchY = s.cellSize.height() + kSpacing;
    if (s.count == 0 || pitchY <= 0 || rect.isEmpty() || rect.bottom() < 0) return {0, -1};
    const int firstRow = std::max(0, rect.top()) / pitchY;
    const int lastRow = std::min(s.rows - 1, rect.bottom() / pitchY);
    if (firstRow > lastRow) return {0, -1};
    const qint64 last = std::min<qint64>(qint64(lastRow + 1) * s.columns, s.count) - 1;
    return {firstRow * s.columns, int(last)};
}

int CoverGridLayout::indexAfterMove(const CoverGridShape& s, int index, Move move) {
    if (index < 0 || index >= s.count) return -1;
    const int column = index % s.columns;
    qint64 target = -1;
    switch (move) {
        case Move::Left: target = index - 1; break;  // from the first column: the end of the row above
        case Move::Right: target = column + 1 < s.columns ? index + 1 : -1; break;
        case Move::Up: target = qint64(index) - s.columns; break;
        case Move::Down: target = qint64(index) + s.columns; break;
    }
    // Drops targets outside the comics: with 13 comics in 6 columns, Down from 6 reaches 12, but
    // from 7 it would reach 13 and gives -1.
    return target >= 0 && target < s.count ? int(target) : -1;
}

int CoverGridLayout::heightAfterStep(double height, int direction, double minHeight, double maxHeight) {
    return clampedCeil(height + (direction > 0 ? kHeightStep : -kHeightStep), minHeight, maxHeight);
}

int CoverGridLayout::heightAfterMagnification(double height, double magnification, double minHeight,
                                              double maxHeight) {
    return clampedCeil((magnification + 1) * height, minHeight, maxHeight);
}

}  // namespace vlm
