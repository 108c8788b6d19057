// What the full-screen inputs drive: the remote's buttons, the motion sensor
// and the on-screen display's controls talk to the full-screen window only
// through this interface, so they are built and tested without a window.
//
// The full-screen window implements it by forwarding each command, with the
// sender unchanged, to the reading window controller it currently shows; the
// sender matters, because the controller swaps next and previous for the
// display's buttons in manga page mode and for no other sender.
#pragma once

class QObject;

namespace vlm {

class KeyValueCoding;

enum class ReaderCommand {
    ScrollPageUp,
    ScrollPageDown,
    ScrollPageLeft,
    ScrollPageRight,
    GoToNextPage,
    GoToPreviousPage,
    GoToFirstPage,
    GoToLastPage,
    GoToNextComic,
    GoToPreviousComic,
    ToggleFullScreen,
    TogglePageMode,
    ToggleScaleMode,
    RotateLeft,
    RotateRight,
    ZoomIn,
    ZoomOut,
    ToggleMagnifyingLens,
};

// The selector name of a command as the reading window controller knows it
// ("doGoToNextPage:", "scrollPageUp", ...).
const char* readerCommandName(ReaderCommand command);

class ReaderCommandTarget {
public:
    virtual ~ReaderCommandTarget() = default;
    // Runs the command on the reading window controller shown now; nothing
    // when none is shown.
    virtual void performReaderCommand(ReaderCommand command, QObject* sender) = 0;
    // The shown comic's reading state ("comicBook.docInfo" through the
    // reading window's document); null when no document is shown.
    virtual KeyValueCoding* readerDocInfo() const = 0;
};

}  // namespace vlm
