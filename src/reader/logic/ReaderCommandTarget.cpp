/*
 * Maps each reader command to its selector name through a switch over the enumeration; the strings
 * are literals, so the caller never frees them.
 */
#include "reader/logic/ReaderCommandTarget.h"

namespace vlm {

const char* readerCommandName(ReaderCommand command) {
    switch (command) {
        // The four scroll names carry no colon, unlike the rest: in selector spelling a colon
        // stands for an argument, here the sender.
        case ReaderCommand::ScrollPageUp: return "scrollPageUp";
        case ReaderCommand::ScrollPageDown: return "scrollPageDown";
        case ReaderCommand::ScrollPageLeft: return "scrollPageLeft";
        case ReaderCommand::ScrollPageRight: return "scrollPageRight";
        case ReaderCommand::GoToNextPage: return "doGoToNextPage:";
        case ReaderCommand::GoToPreviousPage: return "doGoToPreviousPage:";
        case ReaderCommand::GoToFirstPage: return "doGoToFirstPage:";
        case ReaderCommand::GoToLastPage: return "doGoToLastPage:";
        case ReaderCommand::GoToNextComic: return "doGoToNextComic:";
        case ReaderCommand::GoToPreviousComic: return "doGoToPreviousComic:";
        case ReaderCommand::ToggleFullScreen: return "myToggleFullScreen:";
        case ReaderCommand::TogglePageMode: return "doTogglePageMode:";
        case ReaderCommand::ToggleScaleMode: return "doToggleScaleMode:";
        case ReaderCommand::RotateLeft: return "doRotateLeft:";
        case ReaderCommand::RotateRight: return "doRotateRight:";
        case ReaderCommand::ZoomIn: return "doZoomIn:";
        case ReaderCommand::ZoomOut: return "doZoomOut:";
        case ReaderCommand::ToggleMagnifyingLens: return "doToggleMagnifyingLens:";
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets compilers
    // warn when a new command has no name.
    return "";
}

}  // namespace vlm
