// The pages drawer of one reading window: the thumbnails table with its
// menu and bookmarks placard, the bookmark and go-to sheets, the window's
// "Bookmarks" menu, and the cover thumbnail.
//
// The page list stays the one source of the current page: the table shows
// the list's pages and mirrors its selection, and a row the user picks
// becomes the list's selection. The table may hold more rows selected (for
// hiding several pages, dragging several); the list's current page is then
// the row the user last picked. After every change of order or visibility
// the list is rearranged and its selection put on a page that is listed.
//
// The drawer is a child of its window controller and lives as long as it.
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <optional>

#include "platform/IndexSet.h"
#include "platform/NotificationCenter.h"
#include "reader/logic/ComicCoverThumbnail.h"
#include "reader/views/TSRThumbnailTableView.h"

class QAbstractButton;
class QAction;
class QMenu;
class QMessageBox;

namespace vlm {

class ComicBookmarkSheet;
class ComicGoToSheet;
class ComicPageList;
class ComicWindowController;
class ManagedObject;
class ZEPHPullDownImageButton;

class ComicPagesDrawer : public QObject, private TSRThumbnailTableView::Delegate {
    Q_OBJECT
public:
    // The controller's drawer, made (and put into its dock) on first use.
    static ComicPagesDrawer* of(ComicWindowController& controller);

    TSRThumbnailTableView* pagesTableView() const { return table_; }
    ZEPHPullDownImageButton* bookmarksButton() const { return placardButton_; }
    QMenu* pagesMenu() const { return pagesMenu_; }

    void doHideComicPages();
    void sortComicPagesByName();
    void doAddBookmark();
    void doEditBookmark();
    void doRemoveBookmark();
    void doGoToBookmark(int tag);
    void doGoToPage();
    bool bookmarkExists() const;

    void updateCoverThumbnail();
    void updateBookmarksMainMenu();
    void thumbnailsUpdated();

    // A menu of the bookmarks of the visible pages (the caller owns it).
    QMenu* bookmarksMenu(QWidget* parent = nullptr);

    // The sheets while they are open (null otherwise), and their endings.
    ComicBookmarkSheet* bookmarkSheet() const;
    ComicGoToSheet* goToSheet() const;
    QMessageBox* hideAllAlert() const;
    void endEditBookmarkSheet();
    void endGotoSheet();
    void cancelGotoSheet();

private:
    explicit ComicPagesDrawer(ComicWindowController& controller);

    bool acceptDrop(const IndexSet& rows, int row) override;
    QList<QUrl> promisedFilesForRows(const IndexSet& rows) override;

    ComicPageList& pageList() const;
    void buildMenu();
    void pagesDidChange();
    void listSelectionDidChange();
    void tableSelectionDidChange();
    void applyResult(std::optional<int> currentRow);
    IndexSet rowsToActOn() const;
    void openBookmarkSheet(ManagedObject* bookmark);
    void validateMenu();
    void refreshImageInfoPanel(int displayOrder);

    ComicWindowController& controller_;
    TSRThumbnailTableView* table_ = nullptr;
    ZEPHPullDownImageButton* placardButton_ = nullptr;
    QMenu* pagesMenu_ = nullptr;
    QMenu* placardMenu_ = nullptr;
    QAction* editBookmarkAction_ = nullptr;
    QAction* removeBookmarkAction_ = nullptr;
    QPointer<ComicBookmarkSheet> bookmarkSheet_;
    QPointer<ComicGoToSheet> goToSheet_;
    QPointer<QMessageBox> hideAlert_;
    QVariant editedBookmark_;  // the record the sheet names, kept alive while it is open
    ComicCoverThumbnail cover_;
    ScopedObservers observers_;
    bool syncing_ = false;
};

}  // namespace vlm
