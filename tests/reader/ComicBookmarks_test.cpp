// labels: reader
// Adding, replacing and removing bookmarks, and the menus that list them.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "DrawerLibrary.h"
#include "platform/FetchRequest.h"
#include "platform/ManagedObject.h"
#include "reader/window/ComicBookmarks.h"

namespace vlm {
namespace {

using Entry = ComicBookmarks::MenuEntry;

// Adds, replaces and removes bookmarks on pages of a comic made afresh for each test, then checks
// how the remaining ones become menu entries, actions and a menu in the menu bar. The page and the
// comic's docInfo both lead to a bookmark, so the tests look from both sides after a change. Menu
// entries are computed from the visible pages first and put into a menu separately, which lets the
// menu tests run without a library.
TEST(ComicBookmarksTest, AddingGivesAnUntitledBookmarkOwnedByTheComic) {
    test::DrawerLibrary library;
    ManagedObject* comic = library.makeComic(3);
    ManagedObject* page = test::pageNamed(comic, "p2.jpg");
    ManagedObject* bookmark = ComicBookmarks::addBookmark(page);
    ASSERT_NE(bookmark, nullptr);
    EXPECT_EQ(bookmark->valueForKey("name").toString(), "Untitled");
    EXPECT_EQ(ComicBookmarks::bookmarkOfPage(page), bookmark);
    EXPECT_EQ(bookmark->objectForKey("page"), page);
    EXPECT_EQ(bookmark->objectForKey("owner"), comic->objectForKey("docInfo"));
    EXPECT_EQ(comic->objectForKey("docInfo")->objectsForKey("bookmarks").size(), 1u);
}

TEST(ComicBookmarksTest, AddingToABookmarkedPageReplacesTheOldBookmark) {
    test::DrawerLibrary library;
    ManagedObject* comic = library.makeComic(3);
    ManagedObject* page = test::pageNamed(comic, "p2.jpg");
    ManagedObject* old = ComicBookmarks::addBookmark(page);
    ComicBookmarks::setBookmarkName(old, "Old");
    ManagedObject* replacement = ComicBookmarks::addBookmark(page);
    ASSERT_NE(replacement, old);
    // Either state counts as gone: marked as deleted, or already out of its context.
    EXPECT_TRUE(old->isDeleted() || !old->managedObjectContext());
    EXPECT_EQ(ComicBookmarks::bookmarkOfPage(page), replacement);
    const auto owned = comic->objectForKey("docInfo")->objectsForKey("bookmarks");
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_EQ(owned[0], replacement);
    // Counting stored bookmarks after a save also catches an old one that lost its page and owner
    // but was never deleted.
    ASSERT_TRUE(library.context().save());
    EXPECT_EQ(library.context().countForFetchRequest(FetchRequest("Bookmark")), 1);
}

TEST(ComicBookmarksTest, Removing) {
    test::DrawerLibrary library;
    ManagedObject* comic = library.makeComic(3);
    ManagedObject* page = test::pageNamed(comic, "p1.jpg");
    // The result tells whether there was a bookmark to remove, so a bare page, a second removal
    // and a null page all give false.
    EXPECT_FALSE(ComicBookmarks::removeBookmark(page));
    ComicBookmarks::addBookmark(page);
    EXPECT_TRUE(ComicBookmarks::removeBookmark(page));
    EXPECT_EQ(ComicBookmarks::bookmarkOfPage(page), nullptr);
    EXPECT_TRUE(comic->objectForKey("docInfo")->objectsForKey("bookmarks").empty());
    EXPECT_FALSE(ComicBookmarks::removeBookmark(page));
    EXPECT_FALSE(ComicBookmarks::removeBookmark(nullptr));
}

TEST(ComicBookmarksTest, MenuEntries) {
    struct Case {
        const char* what;
        QStringList bookmarked;
        QStringList hidden;
        // Each entry holds a title, a tag and whether it can be chosen. The number is the page's
        // one-based place among the visible pages, not the one in its file name: with p1 hidden,
        // p3 becomes 2 and p7 becomes 6.
        QList<Entry> entries;
    } const cases[] = {
        {"none", {}, {}, {{"No bookmarks", 0, false}}},
        {"pages 3 and 7", {"p3.jpg", "p7.jpg"}, {}, {{"3 - Untitled", 3, true}, {"7 - Untitled", 7, true}}},
        {"numbered by list position", {"p3.jpg", "p7.jpg"}, {"p1.jpg"},
         {{"2 - Untitled", 2, true}, {"6 - Untitled", 6, true}}},
        {"only on a hidden page", {"p4.jpg"}, {"p4.jpg"}, {{"No bookmarks", 0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::DrawerLibrary library;
        ManagedObject* comic = library.makeComic(8);
        for (const QString& name : c.bookmarked) ComicBookmarks::addBookmark(test::pageNamed(comic, name));
        // Hiding comes after bookmarking, so the bookmark on p4 exists and is left out only
        // because its page is hidden.
        for (const QString& name : c.hidden) test::pageNamed(comic, name)->setValueForKey("isHidden", true);
        EXPECT_EQ(ComicBookmarks::bookmarksMenuEntries(test::visiblePages(comic)), c.entries);
    }
}

TEST(ComicBookmarksTest, ChoosingAnItemGoesToItsRow) {
    QMenu menu;
    // Filling must clear the menu first; otherwise this action would make the count below three.
    menu.addAction("stale");
    QList<int> chosen;
    ComicBookmarks::fillBookmarksMenu(&menu, {{"3 - Untitled", 3, true}, {"7 - Named", 7, true}}, &menu,
                                      [&](int tag) { chosen << tag; });
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[1]->text(), "7 - Named");
    EXPECT_EQ(menu.actions()[1]->data().toInt(), 7);
    menu.actions()[1]->trigger();
    EXPECT_EQ(chosen, QList<int>{7});

    // Refilling the same menu drops both earlier items and leaves one disabled placeholder.
    ComicBookmarks::fillBookmarksMenu(&menu, {{"No bookmarks", 0, false}}, &menu, [&](int tag) { chosen << tag; });
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
}

QStringList menuTitles(const QMenuBar& bar) {
    QStringList titles;
    for (QAction* action : bar.actions()) titles << action->text();
    return titles;
}

// The Bookmarks menu goes directly before Tools, which is found even though its title carries a
// mnemonic ampersand.
TEST(ComicBookmarksTest, MenuBarPlacement) {
    QMenuBar bar;
    bar.addMenu("File");
    bar.addMenu("View");
    EXPECT_EQ(ComicBookmarks::installBookmarksMenu(&bar), nullptr) << "no Tools menu, no Bookmarks menu";
    EXPECT_EQ(menuTitles(bar), (QStringList{"File", "View"}));

    bar.addMenu("&Tools");
    bar.addMenu("Help");
    QMenu* menu = ComicBookmarks::installBookmarksMenu(&bar);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTitles(bar), (QStringList{"File", "View", "Bookmarks", "&Tools", "Help"}));
    EXPECT_EQ(ComicBookmarks::bookmarksMenuInMenuBar(&bar), menu);
    // Installing again still returns a menu, but the bar keeps a single Bookmarks title.
    EXPECT_NE(ComicBookmarks::installBookmarksMenu(&bar), nullptr);
    EXPECT_EQ(menuTitles(bar), (QStringList{"File", "View", "Bookmarks", "&Tools", "Help"})) << "never two";

    ComicBookmarks::removeBookmarksMenu(&bar);
    EXPECT_EQ(menuTitles(bar), (QStringList{"File", "View", "&Tools", "Help"}));
    EXPECT_EQ(ComicBookmarks::bookmarksMenuInMenuBar(&bar), nullptr);
}

// Page numbers count from one and rows from zero, so with 5 pages, 5 gives row 4 while 0 and 6
// give no row.
TEST(ComicBookmarksTest, GoToPageNumbers) {
    struct {
        qint64 k;
        int count;
        std::optional<int> row;
    } const cases[] = {{1, 5, 0}, {5, 5, 4}, {0, 5, std::nullopt}, {6, 5, std::nullopt}, {-3, 5, std::nullopt},
                       {1, 0, std::nullopt}, {qint64(1) << 40, 5, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(ComicBookmarks::rowForPageNumber(c.k, c.count), c.row) << c.k;
}

}  // namespace
}  // namespace vlm
