/*
 * Decides afresh at each press whether it rates the selection, so a press whose end never arrived
 * leaves nothing behind for the next.
 */
#include "librarywindow/logic/RatingPressState.h"

namespace vlm {

void RatingPressState::pressBegan(int row, bool inRatingColumn, const IndexSet& selectedRows) {
    const bool ratesSelection = inRatingColumn && row >= 0 && selectedRows.contains(row);
    editable_ = ratesSelection ? selectedRows : IndexSet();
    keepSelection_ = ratesSelection;
}

void RatingPressState::pressEnded() {
    editable_ = IndexSet();
    keepSelection_ = false;
}

}  // namespace vlm
