// labels: librarywindow
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "librarywindow/logic/FiveStarRating.h"
#include "support/QtPrinters.h"

namespace vlm {
namespace {

using namespace FiveStarRating;

// Numbers are clamped to 0 to 5 and fractions are cut off, so 2.7 gives 2. The wide integer is
// 2^40, whose low 32 bits are all zero: narrowing it before clamping would give 0 instead of 5.
// Text and flags do not count as numbers.
TEST(FiveStarRating, ValuesBecomeRatings) {
    const struct {
        const char* name;
        QVariant value;
        int rating;
    } cases[] = {
        {"in range", 3, 3},
        {"above", 7, 5},
        {"below", -2, 0},
        {"wide integer", qint64(1) << 40, 5},
        {"fraction", 2.7, 2},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
        {"infinite", std::numeric_limits<double>::infinity(), 5},
        {"text", QString("3"), 0},
        {"nothing", QVariant(), 0},
        {"flag", true, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ratingFromValue(c.value), c.rating) << c.name;
}

// The comparison is reversed against the usual one: a negative result means that the first rating
// is the higher.
TEST(FiveStarRating, HigherRatingsSortFirst) {
    EXPECT_LT(compareRatings(4, 2), 0);
    EXPECT_GT(compareRatings(1, 5), 0);
    EXPECT_EQ(compareRatings(3, 3), 0);
}

// x is relative to the cell's left edge, which stands at 100.
TEST(FiveStarRating, PointerPositionsAtTheCellEdges) {
    // At width 92, x = 22 gives (22 - 6) / 16 = 1, the second square. In narrow cells the start of
    // the right margin decides: at width 8 it lies at 8 - 6 = 2, so 1.99 gives 0 and 2 gives 5. At
    // width 13 the band is 1 point wide and each square 0.2.
    const struct {
        float width;
        float x;
        int rating;
    } cases[] = {
        // A 92-point cell: margins of 6, squares of 16.
        {92, 0, 0},      {92, 5.99f, 0}, {92, 6, 1},   {92, 21.99f, 1}, {92, 22, 2},
        {92, 69.99f, 4}, {92, 70, 5},    {92, 85.99f, 5}, {92, 86, 5},  {92, 91.99f, 5},
        // Narrow cells: no band between the margins, so left of it 0, else 5.
        {12, 5.99f, 0},  {12, 6, 5},     {8, 1.99f, 0}, {8, 2, 5},      {0, 0, 5},
        // Just wide enough for a band.
        {13, 6.1f, 1},   {13, 6.9f, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ratingAtX(100 + c.x, 100, c.width), c.rating) << "width " << c.width << " at " << c.x;
}

// Left and right of the column the position does not matter. Inside it the last argument decides
// whether there is a rating at all: with true, x = 130 is 30 into the cell, and (30 - 6) / 16 =
// 1.5 means the second square.
TEST(FiveStarRating, PointerOutsideTheRatingColumn) {
    EXPECT_EQ(ratingForPointer(PointerColumn::Left, 0, 100, 92, false), 0);
    EXPECT_EQ(ratingForPointer(PointerColumn::Right, 500, 100, 92, false), 5);
    EXPECT_EQ(ratingForPointer(PointerColumn::Outside, 120, 100, 92, false), std::nullopt);
    EXPECT_EQ(ratingForPointer(PointerColumn::Rating, 120, 100, 92, false), std::nullopt);
    EXPECT_EQ(ratingForPointer(PointerColumn::Rating, 130, 100, 92, true), 2);
}

TEST(FiveStarRating, SlotsOfACell) {
    const QList<QRectF> squares = starSlots(QRectF(10, 5, 92, 20));
    ASSERT_EQ(squares.size(), 5);
    // The left edge is 10 + 6, and the square is centred in the height: 5 + (20 - 16) / 2 = 7.
    EXPECT_EQ(squares[0], QRectF(16, 7, 16, 16));
    EXPECT_EQ(squares[4], QRectF(80, 7, 16, 16));
    // Too narrow for a slot of positive size: nothing.
    EXPECT_TRUE(starSlots(QRectF(0, 0, 12, 20)).isEmpty());
    EXPECT_TRUE(starSlots(QRectF(0, 0, 3, 20)).isEmpty());
    EXPECT_TRUE(starSlots(QRectF(0, 0, -5, 20)).isEmpty());
    ASSERT_EQ(starSlots(QRectF(0, 0, 13, 20)).size(), 5);
    // One point remains between the margins, (13 - 12) / 5 = 0.2 for each slot.
    EXPECT_FLOAT_EQ(float(starSlots(QRectF(0, 0, 13, 20))[0].width()), 0.2f);
}

// An unhighlighted rating of 0 gives an empty list, not five Empty marks; other unhighlighted
// ratings are padded to five.
TEST(FiveStarRating, WhatTheSlotsShow) {
    using M = SlotMark;
    const struct {
        int rating;
        bool highlighted;
        QList<SlotMark> marks;
    } cases[] = {
        {0, false, {}},
        {0, true, {M::Cross, M::Cross, M::Cross, M::Cross, M::Cross}},
        {3, true, {M::HighlightedStar, M::HighlightedStar, M::HighlightedStar, M::Cross, M::Cross}},
        {3, false, {M::Star, M::Star, M::Star, M::Empty, M::Empty}},
        {5, false, {M::Star, M::Star, M::Star, M::Star, M::Star}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slotMarks(c.rating, c.highlighted), c.marks) << c.rating << (c.highlighted ? " highlighted" : "");
}

}  // namespace
}  // namespace vlm
