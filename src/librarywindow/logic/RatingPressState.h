// What one press in the comics table's rating column may do.
//
// A press on a selected row's rating changes the rating of every selected
// comic, so the rows selected at the press become the editable set and the
// table keeps its selection for as long as the button is held (the press
// would otherwise narrow the selection to the pressed row). Both hold for
// that press only: they are set when it begins and cleared when it ends, so
// no earlier press can swallow a later selection change or let a later drag
// rate rows that were selected before. A press on a row that was not
// selected only selects it and rates nothing.
#pragma once

#include "platform/IndexSet.h"

namespace vlm {

class RatingPressState {
public:
    // A press at `row` (-1: no row); `inRatingColumn` when it is in the
    // rating column; `selectedRows` the selection before the press.
    void pressBegan(int row, bool inRatingColumn, const IndexSet& selectedRows);
    void pressEnded();

    // While true the table makes no selection change.
    bool keepsSelection() const { return keepSelection_; }
    // canEditFiveStarRatingAtPoint for the row under the point.
    bool canEditRow(int row) const { return row >= 0 && editable_.contains(row); }
    const IndexSet& editableRatingSet() const { return editable_; }

private:
    IndexSet editable_;
    bool keepSelection_ = false;
};

}  // namespace vlm
