// labels: reader
// The pages drawer inside a reading window: the table follows the page list,
// hiding, dropping and bookmarking through the drawer, the sheets, the
// window's bookmarks menus, dragged-out files and the cover announcement.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpinBox>

#include "PrivateHome.h"
#include "ReaderTestLibrary.h"
#include "ReadingWindowHarness.h"
#include "platform/ManagedObject.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "reader/window/ComicBookmarkSheet.h"
#include "reader/logic/ComicDocument.h"
#include "reader/window/ComicGoToSheet.h"
#include "reader/logic/ComicPageList.h"
#include "reader/window/ComicPagesDrawer.h"
#include "reader/logic/ComicPagesTableModel.h"
#include "reader/window/ComicWindowController.h"
#include "reader/window/ImageInfoWindowController.h"
#include "reader/window/InspectorPanel.h"
#include "reader/views/TSRThumbnailTableView.h"
#include "reader/views/ZEPHPullDownImageButton.h"
#include "support/TestSupport.h"

namespace vlm {
namespace {

// Registering at namespace scope happens before main, so the environment is set up ahead of the
// first test. GoogleTest owns and deletes the object; the pointer exists only to give the call a
// place to run.
[[maybe_unused]] testing::Environment* const privateHome = testing::AddGlobalTestEnvironment(new test::PrivateHome);

// Handling one event can post another, so a few rounds are run rather than one.
void processEvents() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QStringList titlesOf(const QMenu* menu) {
    QStringList titles;
    for (const QAction* action : menu->actions()) titles << action->text();
    return titles;
}

// A library, a six-page ZIP comic and its reading window.
class DrawerWindowTest : public testing::Test {
protected:
    // The observer comes before the window, so a cover announced while the comic opens would be
    // caught too.
    void SetUp() override {
        covers_ = NotificationCenter::defaultCenter().addObserver(
            ZEPHArtworkCoverThumbnailUpdated, nullptr, [this](const Notification& n) { announced_ << n.object; });
        window_ = harness_.openZipComic("Some Comic.cbz", 6);
        ASSERT_NE(window_, nullptr);
        drawer_ = ComicPagesDrawer::of(*window_);
        table_ = drawer_->pagesTableView();
    }
    // The callback captures this, so it must be gone before the fixture is destroyed. GoogleTest
    // calls TearDown even after a fatal failure in SetUp, and by then the token is already set.
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(covers_); }
    ComicPageList& list() const { return *window_->pageList(); }
    QStringList listNames() const {
        QStringList names;
        for (ManagedObject* page : list().arrangedObjects()) names << page->valueForKey("name").toString();
        return names;
    }

    test::ReadingWindowHarness harness_;
    ObserverToken covers_{};
    // Addresses of the announcing objects, compared only by identity.
    QList<const void*> announced_;
    ComicWindowController* window_ = nullptr;
    ComicPagesDrawer* drawer_ = nullptr;
    TSRThumbnailTableView* table_ = nullptr;
};

TEST_F(DrawerWindowTest, TheDrawerShowsThePageListAndSharesItsSelection) {
    EXPECT_TRUE(window_->pagesDrawer()->widget()->isAncestorOf(table_));
    EXPECT_EQ(ComicPagesDrawer::of(*window_), drawer_) << "one drawer per window";
    EXPECT_EQ(table_->pagesModel()->pages(), list().arrangedObjects());

    // The selection is checked in both directions: a change in the list must reach the table, then
    // a change in the table must reach the list.
    list().setSelectionIndex(3);
    EXPECT_EQ(table_->selectedRows(), IndexSet({3}));
    table_->setCurrentIndex(table_->pagesModel()->index(1));  // as a click does
    EXPECT_EQ(list().selectionIndex(), 1);
    EXPECT_EQ(table_->selectedRows(), IndexSet({1}));
}

TEST_F(DrawerWindowTest, HidingSelectedRowsKeepsAListedCurrentPage) {
    // Row 3 is both selected and current, so the current page itself gets hidden. With p2 and p4
    // gone, the first hidden row, 1, holds p3.
    table_->selectRows({1, 3}, 3);
    list().setSelectionIndex(3);
    // Attached after the selection is set, so it counts signals from the hide alone.
    QSignalSpy rebuilt(&list(), &ComicPageList::arrangedObjectsChanged);
    drawer_->doHideComicPages();
    EXPECT_EQ(rebuilt.count(), 1) << "the window follows once, not once a page";
    EXPECT_EQ(listNames(), (QStringList{"p1.png", "p3.png", "p5.png", "p6.png"}));
    QList<int> orders;
    for (ManagedObject* page : list().arrangedObjects()) orders << page->valueForKey("displayOrder").toInt();
    EXPECT_EQ(orders, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(list().selectionIndex(), 1) << "the page after the first hidden one";
    EXPECT_EQ(table_->pagesModel()->rowCount(), 4);

    // These four rows are all that is left. The call returns with the alert still open, so the
    // checks can go on and the test closes the alert itself.
    table_->selectRows(IndexSet::fromRange(0, 4));
    drawer_->doHideComicPages();
    EXPECT_EQ(list().count(), 4) << "hiding every page is refused";
    EXPECT_EQ(list().selectionIndex(), 1);
    ASSERT_NE(drawer_->hideAllAlert(), nullptr);
    EXPECT_EQ(drawer_->hideAllAlert()->text(), "Hiding all pages is not possible");
    drawer_->hideAllAlert()->close();
}

TEST_F(DrawerWindowTest, ADropReordersAndRendersTheNewCover) {
    EXPECT_TRUE(announced_.isEmpty()) << "the cover waits for the first page on screen";
    window_->showWindow();
    QElapsedTimer waited;
    waited.start();
    // The wait ends after about five seconds, so a first page that does not appear leads to the
    // assertion below instead of a hang.
    while (!window_->hasShownFirstPage() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(announced_, QList<const void*>{window_->comicBook()}) << "the cover is rendered after the first page";
    ManagedObject* reading = list().at(2);
    list().setSelectionIndex(2);
    // The caller owns the drag data, and acceptDrop gets a plain pointer to it. Row 4 is p5, and
    // dropping it at gap 0 pushes the page being read from row 2 to row 3, so the selection has to
    // follow the page, not the row.
    std::unique_ptr<QMimeData> drag(table_->mimeDataForRows({4}));
    EXPECT_TRUE(table_->acceptDrop(drag.get(), 0));
    EXPECT_EQ(listNames(), (QStringList{"p5.png", "p1.png", "p2.png", "p3.png", "p4.png", "p6.png"}));
    EXPECT_EQ(list().selectedObject(), reading) << "the page being read stays current";
    EXPECT_EQ(announced_.size(), 2) << "a new first page, a new cover";

    // Gap 5 is counted with p1 and p2 still in place; without them it becomes 3, after p5, p3 and
    // p4.
    std::unique_ptr<QMimeData> within(table_->mimeDataForRows({1, 2}));
    EXPECT_TRUE(table_->acceptDrop(within.get(), 5));
    EXPECT_EQ(listNames(), (QStringList{"p5.png", "p3.png", "p4.png", "p1.png", "p2.png", "p6.png"}));
    EXPECT_EQ(announced_.size(), 2) << "the first page stayed";

    // A drag whose rows are gone changes nothing, the current page included.
    list().setSelectionIndex(4);
    // The comic has six pages, so row 40 matches none of them.
    std::unique_ptr<QMimeData> stale(table_->mimeDataForRows({40}));
    EXPECT_FALSE(table_->acceptDrop(stale.get(), 0));
    EXPECT_EQ(listNames(), (QStringList{"p5.png", "p3.png", "p4.png", "p1.png", "p2.png", "p6.png"}));
    EXPECT_EQ(list().selectionIndex(), 4);
}

TEST_F(DrawerWindowTest, BookmarksThroughTheSheetAndTheMenus) {
    // The reading window's own menu bar has "Tools", so "Bookmarks" sits just before it.
    const auto titles = [this] {
        QStringList out;
        for (QAction* item : window_->window()->menuBar()->actions()) out << item->text();
        return out;
    };
    ASSERT_TRUE(titles().contains("Tools"));
    EXPECT_EQ(titles().indexOf("Bookmarks") + 1, titles().indexOf("Tools"));
    // Selection index 2 shows up as 3 in the bookmark titles, which count pages from one.
    list().setSelectionIndex(2);
    EXPECT_FALSE(drawer_->bookmarkExists());
    drawer_->doAddBookmark();
    ASSERT_NE(drawer_->bookmarkSheet(), nullptr);
    EXPECT_EQ(drawer_->bookmarkSheet()->nameField()->text(), "Untitled");
    drawer_->bookmarkSheet()->nameField()->setText("Big fight");
    drawer_->bookmarkSheet()->accept();
    processEvents();
    EXPECT_TRUE(drawer_->bookmarkExists());

    QMenu* menu = nullptr;
    for (QAction* item : window_->window()->menuBar()->actions())
        if (item->text() == "Bookmarks") menu = item->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titlesOf(menu), QStringList{"3 - Big fight"});
    EXPECT_EQ(titlesOf(drawer_->bookmarksButton()->menu()), QStringList{"3 - Big fight"});

    // Moves off the bookmarked page first; otherwise the selection would be 2 already and the
    // trigger would prove nothing.
    list().setSelectionIndex(0);
    menu->actions()[0]->trigger();
    EXPECT_EQ(list().selectionIndex(), 2);

    drawer_->doRemoveBookmark();
    EXPECT_FALSE(drawer_->bookmarkExists());
    // With no bookmark left the menu still gets one entry, disabled so that it cannot be chosen.
    EXPECT_EQ(titlesOf(drawer_->bookmarksButton()->menu()), QStringList{"No bookmarks"});
    EXPECT_FALSE(drawer_->bookmarksButton()->menu()->actions()[0]->isEnabled());
}

TEST_F(DrawerWindowTest, GoToPageSheet) {
    struct {
        int number;
        int row;
    } const cases[] = {{5, 4}, {1, 0}, {6, 5}};
    for (const auto& c : cases) {
        // Starting at row 2 prefills the field with 3, and none of the targets is 3, so an accept
        // that does nothing is noticed.
        list().setSelectionIndex(2);
        drawer_->doGoToPage();
        ASSERT_NE(drawer_->goToSheet(), nullptr);
        EXPECT_EQ(drawer_->goToSheet()->pageField()->value(), 3);
        EXPECT_EQ(drawer_->goToSheet()->pageField()->maximum(), 6);
        drawer_->goToSheet()->pageField()->setValue(c.number);
        drawer_->goToSheet()->accept();
        processEvents();
        EXPECT_EQ(list().selectionIndex(), c.row) << c.number;
    }
    // The last case left row 5 current, and the cancel check relies on that: the 1 entered here
    // would lead to row 0 if it were applied.
    drawer_->doGoToPage();
    drawer_->goToSheet()->pageField()->setValue(1);
    drawer_->cancelGotoSheet();
    processEvents();
    EXPECT_EQ(list().selectionIndex(), 5) << "cancel changes nothing";
}

TEST_F(DrawerWindowTest, DraggedOutPagesBecomeFilesNamedAfterTheComic) {
    // Rows 2 and 3 become pages 3 and 4. The URLs have to point at real, filled files by the time
    // they are read, since the sizes are checked on disk.
    std::unique_ptr<QMimeData> drag(table_->mimeDataForRows({2, 3}));
    const QList<QUrl> urls = drag->urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(QFileInfo(urls[0].toLocalFile()).fileName(), "Some Comic.cbz - Page 3.png");
    EXPECT_EQ(QFileInfo(urls[1].toLocalFile()).fileName(), "Some Comic.cbz - Page 4.png");
    for (const QUrl& url : urls) EXPECT_GT(QFileInfo(url.toLocalFile()).size(), 0);
}

TEST_F(DrawerWindowTest, TheInfoPanelShowsAPagesPropertiesWhenTheyArrive) {
    window_->showWindow();
    QApplication::setActiveWindow(window_->window());
    ComicDocument::waitForClosedDocuments();
    processEvents();
    // A platform may not activate the window when asked; the main window then does not match, and
    // the test is skipped rather than failed.
    if (InspectorPanel::currentMainWindow() != window_->window()) GTEST_SKIP() << "no active window on this platform";
    auto& panel = ImageInfoWindowController::sharedInstance();
    panel.show();
    ManagedObject* page = list().at(1);
    page->setValueForKey("imageProperties", QVariantMap{{"PixelWidth", 5}});
    panel.setComicPage(page);
    const auto shownKeys = [&] {
        QStringList keys;
        for (const QVariant& node : panel.tree()) keys << node.toMap().value("key").toString();
        return keys;
    };
    ASSERT_EQ(shownKeys(), QStringList{"Pixel Width"});
    // The new value alone does not change what the panel shows: it appears only after a
    // notification carrying this page's number. Row 1 has displayOrder 2, so 3 is ignored and 2
    // refreshes.
    page->setValueForKey("imageProperties", QVariantMap{{"PixelHeight", 7}});
    const auto post = [&](int displayOrder) {
        NotificationCenter::defaultCenter().post(ZEPHBackgroundThumbnailLoaderUpdateNotification, window_->comicBook(),
                                                 {{"displayOrder", displayOrder}});
    };
    post(3);
    EXPECT_EQ(shownKeys(), QStringList{"Pixel Width"}) << "another page's data";
    post(2);
    EXPECT_EQ(shownKeys(), QStringList{"Pixel Height"});
    // The panel is a shared instance that outlives this test, so it lets go of the page before the
    // fixture is taken down.
    panel.setComicPage(nullptr);
    panel.hide();
}

}  // namespace
}  // namespace vlm
