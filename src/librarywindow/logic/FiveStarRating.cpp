/*
 * Turns stored values and pointer positions into ratings from 0 to 5, and works out the squares
 * and marks that show them. The functions keep no state. ratingAtX and starSlots cut the same band
 * between the margins, so a change to that arithmetic in one must be matched in the other, or
 * clicks would miss the drawn stars.
 */
#include "librarywindow/logic/FiveStarRating.h"

#include <algorithm>
#include <cmath>

namespace vlm::FiveStarRating {

int ratingFromValue(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // Clamping happens in 64 bits, before the narrowing to int: 4294967297 gives 5, where
            // narrowing first would give 1.
            return int(std::clamp<qint64>(value.toLongLong(), 0, kMaximumRating));
        case QMetaType::Double:
        case QMetaType::Float: {
            const double number = value.toDouble();
            // NaN fails the comparison and gives 0, as negative infinity does.
            if (!std::isfinite(number)) return number > 0 ? kMaximumRating : 0;
            return int(std::clamp(std::trunc(number), 0.0, double(kMaximumRating)));
        }
        default:
            return 0;
    }
}

int compareRatings(int a, int b) { return a > b ? -1 : a < b ? 1 : 0; }

int ratingAtX(float x, float cellLeft, float cellWidth) {
    const float left = cellLeft + kMargin;
    const float right = cellLeft + cellWidth - kMargin;
    // Testing the right edge first settles cells of 12 points or less, whose edges meet or cross:
    // x gives 5 or 0 and the division below is not reached.
    if (x >= right) return kMaximumRating;
    if (x < left) return 0;
    // Here left <= x < right, so the band has a positive width.
    const int slot = int(std::floor((x - left) / (right - left) * float(kMaximumRating)));
    // With cellLeft 0 and cellWidth 112 the band is 6 to 106, so x = 50 gives 0.44 * 5 = 2.2, slot
    // 2, rating 3. The min covers rounding up to slot 5 close to the right edge.
    return std::min(slot + 1, kMaximumRating);
}

std::optional<int> ratingForPointer(PointerColumn column, float x, float cellLeft, float cellWidth, bool insideCell) {
    switch (column) {
        case PointerColumn::Outside: return std::nullopt;
        case PointerColumn::Left: return 0;
        case PointerColumn::Right: return kMaximumRating;
        case PointerColumn::Rating: break;
    }
    if (!insideCell) return std::nullopt;
    return ratingAtX(x, cellLeft, cellWidth);
}

QList<QRectF> starSlots(const QRectF& cell) {
    const float size = (float(cell.width()) - 2 * kMargin) / float(kMaximumRating);
    QList<QRectF> squares;
    // The negated test also catches a NaN width.
    if (!(size > 0)) return squares;
    const float top = float(cell.y()) + (float(cell.height()) - size) / 2;
    for (int i = 0; i < kMaximumRating; ++i)
        squares << QRectF(float(cell.x()) + kMargin + float(i) * size, top, size, size);
    return squares;
}

QList<SlotMark> slotMarks(int rating, bool highlighted) {
    QList<SlotMark> marks;
    // A highlighted row is marked even at rating 0, with five crosses.
    if (!highlighted && rating <= 0) return marks;
    for (int slot = 1; slot <= kMaximumRating; ++slot) {
        if (slot <= rating)
            marks << (highlighted ? SlotMark::HighlightedStar : SlotMark::Star);
        else
            marks << (highlighted ? SlotMark::Cross : SlotMark::Empty);
    }
    return marks;
}

}  // namespace vlm::FiveStarRating
