// The reading window's side of the pages drawer, the bookmarks and the cover
// thumbnail: each goes to the window's pages drawer (ComicPagesDrawer).
#include "reader/window/ComicPagesDrawer.h"
#include "reader/window/ComicWindowController.h"

namespace vlm {

void ComicWindowController::updateCoverThumbnail() {
    ComicPagesDrawer::of(*this)->updateCoverThumbnail();
}

void ComicWindowController::updateBookmarksMainMenu() {
    ComicPagesDrawer::of(*this)->updateBookmarksMainMenu();
}

void ComicWindowController::thumbnailsUpdated() {
    ComicPagesDrawer::of(*this)->thumbnailsUpdated();
}

}  // namespace vlm
