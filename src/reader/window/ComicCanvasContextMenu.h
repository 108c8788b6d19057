// The canvas's contextual menu, built anew each time it is asked for: the
// comic's bookmarks (when there are any to offer), the items of the window's
// Go menu, a separator, the items of its View menu.
//
// The Go and View items are the window's own actions, not copies, so their
// check marks, titles and enabled states stay those of the menu bar and
// choosing one runs the same command.
#pragma once

class QMenu;
class QWidget;

namespace vlm {

class ComicCanvasContextMenu {
public:
    // `bookmarksMenu` (may be null) is taken over by the new menu.
    static QMenu* build(QMenu* bookmarksMenu, const QMenu* goMenu, const QMenu* viewMenu, QWidget* parent = nullptr);
};

}  // namespace vlm
