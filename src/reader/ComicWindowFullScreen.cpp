// The reading window's side of full screen. The full-screen window fills
// these in; until it does a reading window stays in its own window.
#include "reader/ComicWindowController.h"

namespace vlm {

void ComicWindowController::myToggleFullScreen(QObject*) {}

void ComicWindowController::enableFullScreen() {}

}  // namespace vlm
