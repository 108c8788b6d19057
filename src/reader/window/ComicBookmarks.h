// A comic's bookmarks and the menus that list them.
//
// A page has at most one bookmark ("Bookmark" records: name, page, owner =
// the comic's reading state). Adding a bookmark to a page that has one
// deletes the old record, so no record is ever left without its page. Every
// change sets the page's "displayOrder" to its own value, which drops the
// page's cached drawer label so that its row redraws with (or without) the
// bookmark mark.
//
// The bookmarks menus list the bookmarks of the visible pages in list order
// as "<row + 1> - <name>"; each item carries its row + 1 as its data (the
// tag) and goes to that row when chosen. A comic without bookmarks shows one
// disabled "No bookmarks" item. While a reading window is active, its menu
// bar holds a "Bookmarks" menu just before "Tools" (without "Tools" there is
// none).
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QMenu;
class QMenuBar;
class QObject;

namespace vlm {

class ManagedObject;

class ComicBookmarks {
public:
    ComicBookmarks() = delete;

    // The page's bookmark, or null.
    static ManagedObject* bookmarkOfPage(const ManagedObject* page);
    // A new bookmark named "Untitled" on the page, owned by its comic's
    // reading state; a bookmark the page had is deleted. Null when the page
    // belongs to no context.
    static ManagedObject* addBookmark(ManagedObject* page);
    // False (and nothing changes) when the page has no bookmark.
    static bool removeBookmark(ManagedObject* page);
    static void setBookmarkName(ManagedObject* bookmark, const QString& name);

    struct MenuEntry {
        QString title;
        int tag = 0;  // row + 1; 0 for the "No bookmarks" item
        bool enabled = true;
        friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
    };
    static QList<MenuEntry> bookmarksMenuEntries(const QList<ManagedObject*>& visiblePages);

    // Empties `menu` and fills it with the entries; choosing one calls
    // `goTo(tag)` (in `receiver`'s thread, never after `receiver` is gone).
    static void fillBookmarksMenu(QMenu* menu, const QList<MenuEntry>& entries, QObject* receiver,
                                  const std::function<void(int tag)>& goTo);

    // The menu bar's bookmarks menu, or null.
    static QMenu* bookmarksMenuInMenuBar(const QMenuBar* bar);
    // Replaces the menu bar's bookmarks menu by a new one (empty) just before
    // "Tools"; null, with any old one removed, when the bar has no "Tools".
    static QMenu* installBookmarksMenu(QMenuBar* bar);
    static void removeBookmarksMenu(QMenuBar* bar);

    // The row the go-to sheet selects for the number `k` among `count`
    // visible pages; absent when `k` is outside 1..count.
    static std::optional<int> rowForPageNumber(qint64 k, int count);
};

}  // namespace vlm
