// Shared fixtures of the library-window table tests.
#pragma once

#include <QList>
#include <QStringList>

#include "librarywindow/logic/TableColumnConfiguration.h"

namespace vlm::test {

// The columns of a comics-like table: two permanent ones first, a rating
// column with a maximum, two columns hidden by default.
//   status(16, fixed) title(200) series(120) volume(60) rating(80, 32..80) readCount(50) numPages(50)
QList<TableColumn> comicLikeColumns();
inline const QStringList kComicLikeHidden{"readCount", "numPages"};
inline const QStringList kComicLikePermanent{"status", "title"};

}  // namespace vlm::test
