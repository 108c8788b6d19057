/*
 * Fills the comic-order slots of the two info editors on construction and empties them on
 * destruction, both through install. It holds references, so both editors must outlive it.
 */
#include "librarywindow/window/LibraryEditorHooks.h"

#include "librarywindow/window/ComicInfoWindowController.h"
#include "librarywindow/window/MultiComicInfoWindowController.h"

namespace vlm {

LibraryEditorHooks::LibraryEditorHooks(Order order)
    : LibraryEditorHooks(std::move(order), ComicInfoWindowController::sharedInstance(),
                         MultiComicInfoWindowController::sharedInstance()) {}

LibraryEditorHooks::LibraryEditorHooks(Order order, ComicInfoWindowController& single,
                                       MultiComicInfoWindowController& multi)
    : single_(single), multi_(multi) {
    install(order);
}

// An empty Order holds empty functions, so the editors keep no callback into the window that
// supplied the order.
LibraryEditorHooks::~LibraryEditorHooks() { install({}); }

void LibraryEditorHooks::install(const Order& order) {
    // setHooks takes a whole set, so each editor's present hooks are copied and only the order's
    // slots are changed.
    ComicInfoWindowController::Hooks single = single_.hooks();
    single.previousComicBookFor = order.previousComicBookFor;
    single.nextComicBookFor = order.nextComicBookFor;
    single.sortComics = order.sortComics;
    single_.setHooks(std::move(single));
    MultiComicInfoWindowController::Hooks multi = multi_.hooks();
    multi.sortComics = order.sortComics;
    multi_.setHooks(std::move(multi));
}

}  // namespace vlm
