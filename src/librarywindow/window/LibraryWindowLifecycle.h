// The library window's part in the application's life cycle, beside the
// window itself (LibraryWindowController): what the way out asks of it, and
// the items it adds to the application's Edit menu.
//
// - The commit before the save at quit (install()): an info panel
//   that is up ends as its buttons would: the single comic's editor as with
//   OK (its edits are the comic's already; the field being typed in is taken
//   too), the editor of several comics as with Cancel (only its OK applies
//   anything). Then every cell editor open in one of the window's item views
//   stores its value as if it had lost the focus (the comics table's rename
//   of a title, volume or issue, a list's name), and a rename still waiting
//   for its delay is dropped (nothing was typed yet). The search field holds
//   no data; its pending filter pass does not matter to the save.
// - The worker queue (covers, thumbnails) goes to the wait at will-terminate,
//   which suspends it; it is dropped with the window at the end of the run,
//   and a job asked for after the wait is never started. The pane layout is
//   stored then too.
// - Edit > Select All, after Undo and Redo and before the application's
//   Preferences: the text of the window's focused text field, else every
//   comic the table shows. Undo and Redo act on the main context's undo
//   manager, which is the window's.
// Main thread only.
#pragma once

#include <functional>

#include "librarywindow/window/ApplicationController.h"

namespace vlm {

class LibraryWindowController;

class LibraryWindowLifecycle {
public:
    static bool commitEditing(LibraryWindowController& library);
    // The info panels that are up end their edits and close.
    static void closeInfoPanels();
    // Fills the application's hooks for the library window's commit and its
    // worker queue; `library` answers the window once it has been made (none
    // before: nothing to commit or wait for). The pane layout's hook is the
    // window's saveUserInterfacePositions().
    static void install(ApplicationController::LibraryWindow& hooks,
                        std::function<LibraryWindowController*()> library);
    // The window's own Edit items; call once the application menus are in
    // its menu bar. False when they are not.
    static bool installEditItems(LibraryWindowController& library);
    static void selectAll(LibraryWindowController& library);
};

}  // namespace vlm
