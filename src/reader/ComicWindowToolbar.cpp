// The reading window's side of the toolbar. The toolbar fills these in.
#include "reader/ComicWindowController.h"

namespace vlm {

void ComicWindowController::updateToolbarItemsForPageMode() {}

void ComicWindowController::updateTBScaleFactorTextField() {}

void ComicWindowController::updateTBGotoPageField() {}

}  // namespace vlm
