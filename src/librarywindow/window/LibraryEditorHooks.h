// What the info editors take from the library window: Previous and Next in
// the single editor step through the comics the window shows (its comics
// controller's arranged objects, by identity: none at either end or for a
// comic it does not show), and closing either editor re-sorts them. So the
// editor steps in the window's order whether it was opened from the window
// or from a reading window.
//
// The hooks are installed on the application's editors (or the ones given)
// while this object lives and emptied when it goes; the editors' other
// hooks (the persons word list, the progress session) stay as they were.
// Main thread only.
#pragma once

#include "librarywindow/logic/ComicInfoEditing.h"

namespace vlm {

class ComicInfoWindowController;
class MultiComicInfoWindowController;

class LibraryEditorHooks {
public:
    // The library window's order, as its comic commands answer it: the
    // neighbours of a comic and the re-sort.
    using Order = ComicInfoEditing::Hooks;

    explicit LibraryEditorHooks(Order order);
    LibraryEditorHooks(Order order, ComicInfoWindowController& single, MultiComicInfoWindowController& multi);
    ~LibraryEditorHooks();
    LibraryEditorHooks(const LibraryEditorHooks&) = delete;
    LibraryEditorHooks& operator=(const LibraryEditorHooks&) = delete;

private:
    void install(const Order& order);

    ComicInfoWindowController& single_;
    MultiComicInfoWindowController& multi_;
};

}  // namespace vlm
