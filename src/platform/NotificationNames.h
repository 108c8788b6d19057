// The names under which the program's objects announce events to each other.
//
// Each constant is the exact text posted and observed through the
// NotificationCenter, so a name written here and one typed elsewhere always
// agree. The identifiers are the names themselves.
#pragma once

namespace vlm {

// An archive found its file at a new path. Object: the archive; user info
// "old" and "new" (the previous and the new path). May be posted on a worker.
inline constexpr char ZEPHArchivePathChangedNotification[] = "ZEPHArchivePathChangedNotification";
// The reader stored a new cover thumbnail. Object: the comic record.
inline constexpr char ZEPHArtworkCoverThumbnailUpdated[] = "ZEPHArtworkCoverThumbnailUpdated";
// A page-loader job updated a page. Object: the comic record; user info "displayOrder".
inline constexpr char ZEPHBackgroundThumbnailLoaderUpdateNotification[] =
    "ZEPHBackgroundThumbnailLoaderUpdateNotification";

// The page canvas asks its reading window to turn or to toggle full screen. Object: the canvas.
inline constexpr char ComicCanvasNextPageCursorRectNotification[] =
    "ComicCanvasNextPageCursorRectNotification";
inline constexpr char ComicCanvasPreviousPageCursorRectNotification[] =
    "ComicCanvasPreviousPageCursorRectNotification";
inline constexpr char ComicCanvasDoubleClickNotification[] = "ComicCanvasDoubleClickNotification";

// The reader's scroll view was scrolled past an end of the page. Object: the scroll view.
inline constexpr char ZEPHScrollViewEndOfPageNotification[] = "ZEPHScrollViewEndOfPageNotification";
inline constexpr char ZEPHScrollViewStartOfPageNotification[] = "ZEPHScrollViewStartOfPageNotification";

// The source list tells the library window of a selection, a drop or an edit request.
inline constexpr char ZEPHGroupSelectionDidChangeNotification[] =
    "ZEPHGroupSelectionDidChangeNotification";
// Object: the list; user info "rowIndexes" and "willCreateNewList".
inline constexpr char ZEPHGroupAcceptedDropNotification[] = "ZEPHGroupAcceptedDropNotification";
// Object: the smart list to edit.
inline constexpr char ZEPHSmartGroupEditNotification[] = "ZEPHSmartGroupEditNotification";
// A header click set the comics table's sort order. Object: the table; the
// user info carries the clicked column.
inline constexpr char ZEPHTableViewDidClickTableColumnNotification[] =
    "ZEPHTableViewDidClickTableColumnNotification";

// Widget events. Qt widgets give these as signals; the widget layer posts them
// under these names where an object other than the widget's owner listens.
inline constexpr char NSTableViewColumnDidMoveNotification[] = "NSTableViewColumnDidMoveNotification";
inline constexpr char NSTableViewColumnDidResizeNotification[] =
    "NSTableViewColumnDidResizeNotification";
inline constexpr char NSWindowDidBecomeMainNotification[] = "NSWindowDidBecomeMainNotification";
inline constexpr char NSWindowDidResignMainNotification[] = "NSWindowDidResignMainNotification";
inline constexpr char NSSplitViewDidResizeSubviewsNotification[] =
    "NSSplitViewDidResizeSubviewsNotification";
inline constexpr char NSControlTextDidBeginEditingNotification[] =
    "NSControlTextDidBeginEditingNotification";

}  // namespace vlm
