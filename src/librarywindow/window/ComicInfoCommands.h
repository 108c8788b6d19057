// "Comic Info..." in every reading window: the comic info editor gets the
// window's comic and is shown.
//
// The reader knows nothing of the library window, so the command is given
// its handler from here, on each reading window as it is made: the window
// maker the application hands the document controller is wrapped so that
// every new reading window registers the handler on its commands, as the
// inspector panels do for theirs.
#pragma once

#include <functional>

#include "reader/logic/ComicDocumentController.h"

namespace vlm {

class ComicInfoWindowController;
class ComicViewCommands;
class ComicWindowController;

// The editor the command shows (the shared one unless a test names another).
using ComicInfoEditorProvider = std::function<ComicInfoWindowController&()>;

// Registers the handler on one reading window's commands.
void installComicInfoCommand(ComicViewCommands& commands, ComicWindowController& controller,
                             ComicInfoEditorProvider editor = {});
// `maker` (ComicWindowController::windowMaker()), with the handler
// registered on every reading window it makes.
ComicDocumentController::WindowMaker windowMakerWithComicInfo(ComicDocumentController::WindowMaker maker,
                                                              ComicInfoEditorProvider editor = {});

}  // namespace vlm
