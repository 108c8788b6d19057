// The item roles the cover grid reads from the model of the comics it shows.
//
// Any list model serves (one column, one row per comic, in the order the
// grid shows them) when it answers ComicRecordRole with the comic record of
// the main context as an object value (objectValue(comic)). Tooltips show
// the comic's "title". A model with its own role numbers tells the grid
// which one to read (TSRMatrix::setComicRole).
#pragma once

#include <Qt>

namespace vlm {

enum CoverGridRole : int {
    ComicRecordRole = Qt::UserRole + 1,
};

}  // namespace vlm
