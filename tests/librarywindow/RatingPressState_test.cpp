// labels: librarywindow
#include <gtest/gtest.h>

#include "librarywindow/logic/RatingPressState.h"

namespace vlm {
namespace {

// Walks a RatingPressState through press and release and checks which rows may take a rating in
// between. The first test begins each press against the selection {1, 2, 5}, reads the answers
// while the press lasts, then calls pressEnded and reads them again. The second runs two presses
// on one object, so state left from the first would show in the second.
TEST(RatingPressState, APressRatesTheSelectionOnlyWhileItLasts) {
    const IndexSet selection{1, 2, 5};
    const struct {
        const char* name;
        int row;
        bool inRatingColumn;
        bool keeps;
        IndexSet editable;
    } cases[] = {
        {"selected row's rating", 2, true, true, selection},
        {"unselected row's rating", 3, true, false, {}},
        {"selected row, another column", 2, false, false, {}},
        {"no row", -1, true, false, {}},
    };
    for (const auto& c : cases) {
        RatingPressState state;
        state.pressBegan(c.row, c.inRatingColumn, selection);
        EXPECT_EQ(state.keepsSelection(), c.keeps) << c.name;
        EXPECT_EQ(state.editableRatingSet(), c.editable) << c.name;
        // Row 5 is never the pressed row, so it shows that a press on row 2 opens the whole
        // selection.
        EXPECT_EQ(state.canEditRow(5), c.editable.contains(5)) << c.name;
        EXPECT_FALSE(state.canEditRow(3)) << c.name;
        state.pressEnded();
        EXPECT_FALSE(state.keepsSelection()) << c.name;
        EXPECT_FALSE(state.canEditRow(5)) << c.name;
    }
}

TEST(RatingPressState, AnEarlierPressLeavesNothingBehind) {
    RatingPressState state;
    state.pressBegan(1, true, {1, 4});
    state.pressEnded();
    // The next press selects row 4 afresh: the old set does not let it rate,
    // and the selection change it makes is not swallowed.
    state.pressBegan(4, true, {7});
    EXPECT_FALSE(state.canEditRow(4));
    EXPECT_FALSE(state.keepsSelection());
}

}  // namespace
}  // namespace vlm
