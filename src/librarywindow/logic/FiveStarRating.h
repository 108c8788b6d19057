// The arithmetic of the five-star rating control: values to ratings, a
// pointer position to a rating, and where the star slots of a cell go.
//
// Coordinates are those of the hosting view (x to the right, y down); a cell
// is a rectangle of that view. A cell keeps kMargin points free at both
// sides; the band between the margins is cut into five equal slots for the
// ratings 1 to 5, the left margin means 0 and the right margin 5. The
// positions are taken in single precision, as the drawing is.
#pragma once

#include <QList>
#include <QRectF>
#include <QVariant>
#include <optional>

namespace vlm::FiveStarRating {

inline constexpr int kMaximumRating = 5;
inline constexpr float kMargin = 6.0f;

// The shown rating for a value: a number's integer value clamped to 0..5;
// anything else (nothing, text, several selected values) gives 0.
int ratingFromValue(const QVariant& value);

// The order of two rating cells: negative (ascending) when `a` is the higher
// rating, so that an ascending sort puts the highest ratings first.
int compareRatings(int a, int b);

// The rating for a pointer at x inside a cell [cellLeft, cellLeft + cellWidth).
int ratingAtX(float x, float cellLeft, float cellWidth);

// Where the pointer is, seen from the rating column.
enum class PointerColumn {
    Outside,  // over no column or no row
    Left,     // a column left of the rating column
    Rating,   // the rating column
    Right,    // a column right of it
};
// The rating while the pointer is held down at x; none leaves the rating as
// it was (outside every column or row, or in the rating column but outside
// its cell).
std::optional<int> ratingForPointer(PointerColumn column, float x, float cellLeft, float cellWidth, bool insideCell);

// The square slots of a cell, left to right; none when the cell is too
// narrow to give them a positive size (12 points or less).
QList<QRectF> starSlots(const QRectF& cell);

enum class SlotMark { Empty, Star, HighlightedStar, Cross };
// What each of the five slots shows; empty when nothing is drawn at all (a
// rating of 0 in a row that is not highlighted).
QList<SlotMark> slotMarks(int rating, bool highlighted);

}  // namespace vlm::FiveStarRating
