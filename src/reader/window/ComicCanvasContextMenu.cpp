/*
 * Joins the bookmarks submenu and the shared Go and View actions into one new menu.
 */
#include "reader/window/ComicCanvasContextMenu.h"

#include <QAction>
#include <QMenu>

#include "platform/Localized.h"
#include "reader/window/ComicDocumentToolbar.h"

namespace vlm {

QMenu* ComicCanvasContextMenu::build(QMenu* bookmarksMenu, const QMenu* goMenu, const QMenu* viewMenu,
                                     QWidget* parent) {
    auto* menu = new QMenu(parent);
    if (bookmarksMenu) {
        // The new parent is set before the empty check, so an unused menu is still deleted with
        // the new one. Passing the window flags keeps it a popup, since setParent alone would
        // reset them.
        bookmarksMenu->setParent(menu, bookmarksMenu->windowFlags());
        if (!bookmarksMenu->actions().isEmpty()) {
            bookmarksMenu->setTitle(L("Bookmarks"));
            bookmarksMenu->setIcon(ComicDocumentToolbar::toolbarImage("bookmark_small"));
            menu->addMenu(bookmarksMenu);
            menu->addSeparator();
        }
    }
    if (goMenu) menu->addActions(goMenu->actions());
    menu->addSeparator();
    if (viewMenu) menu->addActions(viewMenu->actions());
    return menu;
}

}  // namespace vlm
