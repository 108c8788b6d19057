// The reading window's side of the pages drawer, the bookmarks and the cover
// thumbnail. The pages drawer fills these in.
#include "reader/ComicWindowController.h"

namespace vlm {

void ComicWindowController::updateCoverThumbnail() {}

void ComicWindowController::updateBookmarksMainMenu() {}

void ComicWindowController::thumbnailsUpdated() {}

}  // namespace vlm
