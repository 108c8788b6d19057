/*
 * Keeps the bookmark records of pages and turns them into menu items. Records change through the
 * managed object context: a change is made, the context processes it, and then the page's label is
 * dropped so that its row draws again. For the menus, bookmarksMenuEntries makes plain entries
 * from the visible pages and fillBookmarksMenu turns those into actions. The class holds no state;
 * a menu in the bar is found again by its object name or title.
 */
#include "reader/window/ComicBookmarks.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "platform/Localized.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {

namespace {

const QString kBookmark = QStringLiteral("bookmark");
const QString kDisplayOrder = QStringLiteral("displayOrder");
const char kBookmarksMenuName[] = "Bookmarks";
const char kToolsMenuName[] = "Tools";

// Drops the page's cached label: setting the order, even to its own value,
// makes the row draw again.
void touchLabel(ManagedObject* page) {
    page->setValueForKey(kDisplayOrder, page->valueForKey(kDisplayOrder));
}

// Removes the mnemonic marks, so that "&Tools" compares equal to "Tools".
QString plainTitle(const QAction* action) {
    QString title = action->text();
    return title.remove(QLatin1Char('&'));
}

// A top-level menu of the bar, found by the name we give our menus or by
// its (localized) title.
QAction* menuBarItem(const QMenuBar* bar, const char* name) {
    if (!bar) return nullptr;
    for (QAction* action : bar->actions()) {
        if (!action->menu()) continue;
        if (action->objectName() == QLatin1String(name) || action->menu()->objectName() == QLatin1String(name) ||
            plainTitle(action) == L(name))
            return action;
    }
    return nullptr;
}

}  // namespace

ManagedObject* ComicBookmarks::bookmarkOfPage(const ManagedObject* page) {
    return page ? page->objectForKey(kBookmark) : nullptr;
}

ManagedObject* ComicBookmarks::addBookmark(ManagedObject* page) {
    ManagedObjectContext* context = page ? page->managedObjectContext() : nullptr;
    if (!context) return nullptr;
    // One bookmark per page: the old record would otherwise stay in the
    // comic's bookmarks without a page.
    if (ManagedObject* old = bookmarkOfPage(page)) context->deleteObject(old);

    ManagedObject* bookmark = context->insertNewObject(QStringLiteral("Bookmark"));
    if (!bookmark) return nullptr;
    bookmark->setValueForKey(QStringLiteral("name"), L("Untitled"));
    bookmark->setValueForKey(QStringLiteral("page"), page->selfValue());
    const ManagedObject* book = page->objectForKey(QStringLiteral("book"));
    if (ManagedObject* info = book ? book->objectForKey(QStringLiteral("docInfo")) : nullptr)
        info->addObject(QStringLiteral("bookmarks"), bookmark);
    // The context settles the new relations before the label is dropped, so the redraw comes after
    // the change.
    context->processPendingChanges();
    touchLabel(page);
    return bookmark;
}

bool ComicBookmarks::removeBookmark(ManagedObject* page) {
    ManagedObject* bookmark = bookmarkOfPage(page);
    // The context is taken from the bookmark before the deletion; a page without a bookmark, or a
    // null page, ends at the check below.
    ManagedObjectContext* context = bookmark ? bookmark->managedObjectContext() : nullptr;
    if (!context) return false;
    context->deleteObject(bookmark);
    context->processPendingChanges();
    touchLabel(page);
    return true;
}

void ComicBookmarks::setBookmarkName(ManagedObject* bookmark, const QString& name) {
    if (bookmark) bookmark->setValueForKey(QStringLiteral("name"), name);
}

QList<ComicBookmarks::MenuEntry> ComicBookmarks::bookmarksMenuEntries(const QList<ManagedObject*>& visiblePages) {
    QList<MenuEntry> entries;
    for (qsizetype row = 0; row < visiblePages.size(); ++row) {
        const ManagedObject* bookmark = bookmarkOfPage(visiblePages[row]);
        if (!bookmark) continue;
        const QString name = bookmark->valueForKey(QStringLiteral("name")).toString();
        // Numbers follow the position in the given list: a bookmark "Cover" on the fifth visible
        // page has row 4, title "5 - Cover" and tag 5.
        entries.append({QStringLiteral("%1 - %2").arg(row + 1).arg(name), int(row + 1), true});
    }
    if (entries.isEmpty()) entries.append({L("No bookmarks"), 0, false});
    return entries;
}

void ComicBookmarks::fillBookmarksMenu(QMenu* menu, const QList<MenuEntry>& entries, QObject* receiver,
                                       const std::function<void(int tag)>& goTo) {
    if (!menu) return;
    menu->clear();
    for (const MenuEntry& entry : entries) {
        QAction* action = menu->addAction(entry.title);
        action->setData(entry.tag);
        action->setEnabled(entry.enabled);
        if (!entry.enabled || !goTo) continue;
        const int tag = entry.tag;
        // The receiver is the connection's context, so its destruction ends the connection;
        // without one the action itself serves. The tag is copied, since the entry does not
        // outlive the loop.
        QObject::connect(action, &QAction::triggered, receiver ? receiver : action, [goTo, tag] { goTo(tag); });
    }
}

QMenu* ComicBookmarks::bookmarksMenuInMenuBar(const QMenuBar* bar) {
    QAction* item = menuBarItem(bar, kBookmarksMenuName);
    return item ? item->menu() : nullptr;
}

QMenu* ComicBookmarks::installBookmarksMenu(QMenuBar* bar) {
    // The old menu is removed before the search for "Tools", so a bar without "Tools" ends up with
    // no bookmarks menu.
    removeBookmarksMenu(bar);
    QAction* tools = menuBarItem(bar, kToolsMenuName);
    if (!tools) return nullptr;
    auto* menu = new QMenu(L("Bookmarks"), bar);
    menu->setObjectName(QLatin1String(kBookmarksMenuName));
    // The name on the action and the menu lets menuBarItem find them whatever the title's
    // language.
    menu->menuAction()->setObjectName(QLatin1String(kBookmarksMenuName));
    bar->insertMenu(tools, menu);
    return menu;
}

void ComicBookmarks::removeBookmarksMenu(QMenuBar* bar) {
    // Runs until no match is left. Taking the action off the bar at once is what ends the loop,
    // since the menu itself is deleted later, when control returns to the event loop. A menu with
    // another parent is detached but not deleted.
    while (QAction* item = menuBarItem(bar, kBookmarksMenuName)) {
        QMenu* menu = item->menu();
        bar->removeAction(item);
        if (menu && menu->parent() == bar) menu->deleteLater();
    }
}

std::optional<int> ComicBookmarks::rowForPageNumber(qint64 k, int count) {
    // The range is checked in 64 bits before the narrowing to int. With a count of 10, 1 gives row
    // 0 and 10 gives row 9, while 0 and 11 give nothing.
    if (k < 1 || k > count) return std::nullopt;
    return int(k - 1);
}

}  // namespace vlm
