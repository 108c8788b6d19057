/*
 * Keeps the thumbnail table of a reading window in step with the window's page list, and carries
 * out the page commands given there: hide, sort, move, drag out, bookmark and go to page. A row
 * picked in the table becomes the list's current page, and a change in the list is mirrored back
 * into the table; a shared flag stops the two from answering each other. Commands that change many
 * pages detach the list first, change the pages, reattach it and then restore the selection
 * through one common step. Bookmark and go-to sheets are opened without blocking, so their results
 * arrive in separate end methods.
 */
#include "reader/window/ComicPagesDrawer.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "library/TSRUtilities.h"
#include "platform/FileSystem.h"
#include "platform/Localized.h"
#include "platform/NotificationNames.h"
#include "platform/ManagedObject.h"
#include "platform/StandardFolders.h"
#include "reader/window/ComicBookmarkSheet.h"
#include "reader/window/ComicBookmarks.h"
#include "reader/window/ComicGoToSheet.h"
#include "reader/logic/ComicPageFiles.h"
#include "reader/logic/ComicPageList.h"
#include "reader/logic/ComicPageOrder.h"
#include "reader/logic/ComicPagesTableModel.h"
#include "reader/window/ComicWindowController.h"
#include "reader/window/ImageInfoWindowController.h"
#include "reader/window/InspectorPanel.h"
#include "reader/views/ZEPHPullDownImageButton.h"

namespace vlm {

namespace {

const QString kDisplayOrder = QStringLiteral("displayOrder");
// The table shows labels 128 pixels wide beside its scroll bar.
constexpr int kDrawerWidth = 168;
// Folders of files written for drags out of the drawer outlive the drag
// (the destination copies from them) but not the next drag an hour later.
constexpr qint64 kDragFolderLifetimeSecs = 3600;

QString dragFoldersRoot() {
    return cacheFolder() + QStringLiteral("/Dragged Pages");
}

// Hiding, sorting and moving change many pages at once. The page list would
// rebuild itself (and the window redraw) after each single change, which
// takes long for a long comic; detached, it follows once, at the end, and
// the caller puts its selection back.
class DetachedPageList {
public:
    // The comic is remembered before it is taken away, since the destructor needs it to reattach.
    // Signals are blocked only inside this constructor, so the table isn't emptied for a moment;
    // the reattachment in the destructor is free to signal.
    explicit DetachedPageList(ComicPageList& list) : list_(list), comic_(list.comic()) {
        const QSignalBlocker quiet(&list_);
        list_.setComic(nullptr);
    }
    ~DetachedPageList() { list_.setComic(comic_); }
    // A copy would reattach the comic a second time, possibly in the middle of another change.
    DetachedPageList(const DetachedPageList&) = delete;
    DetachedPageList& operator=(const DetachedPageList&) = delete;

private:
    ComicPageList& list_;
    ManagedObject* comic_;
};

// Deletes the drag folders last modified more than an hour ago: at 11:05 a folder from 10:00 goes
// and one from 10:30 stays. Symbolic links are left out of the listing, and a missing root folder
// simply lists nothing.
void removeOldDragFolders() {
    QDir root(dragFoldersRoot());
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-kDragFolderLifetimeSecs);
    for (const QFileInfo& folder : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        if (folder.lastModified().toUTC() < limit) QDir(folder.absoluteFilePath()).removeRecursively();
}

}  // namespace

// The drawer is a direct child of its controller, which therefore owns it and serves as the place
// to look it up. The first call creates it and later calls return the same one.
ComicPagesDrawer* ComicPagesDrawer::of(ComicWindowController& controller) {
    if (auto* drawer = controller.findChild<ComicPagesDrawer*>(QString(), Qt::FindDirectChildrenOnly)) return drawer;
    return new ComicPagesDrawer(controller);
}

ComicPagesDrawer::ComicPagesDrawer(ComicWindowController& controller) : QObject(&controller), controller_(controller) {
    table_ = new TSRThumbnailTableView;
    table_->setObjectName(QStringLiteral("PagesTableView"));
    table_->setDelegate(this);
    table_->pagesModel()->setThumbnailRequest([this](ManagedObject* page) {
        controller_.document().getThumbnailForPage(page);
    });

    placardButton_ = new ZEPHPullDownImageButton;
    placardButton_->setObjectName(QStringLiteral("BookmarksPlacardButton"));
    table_->setPlacardSide(0);
    table_->setPlacard(placardButton_);

    if (QDockWidget* dock = controller_.pagesDrawer()) {
        // A dock widget doesn't delete the widget it held when it is given another, so the old
        // content is kept here and deleted after the exchange.
        QWidget* old = dock->widget();
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(table_);
        content->setFixedWidth(kDrawerWidth);
        dock->setWidget(content);
        delete old;
    }

    // Needs the table and the placard button to exist already, because the two menus are made as
    // their children.
    buildMenu();
    connect(table_, &TSRThumbnailTableView::rowsSelected, this, &ComicPagesDrawer::tableSelectionDidChange);
    connect(&pageList(), &ComicPageList::arrangedObjectsChanged, this, &ComicPagesDrawer::pagesDidChange);
    connect(&pageList(), &ComicPageList::selectionChanged, this, &ComicPagesDrawer::listSelectionDidChange);
    // The list may have been filled before the connections above were made, so the table is loaded
    // once by hand.
    pagesDidChange();
    // A page's properties arrive with its thumbnail; the image-information
    // panel shows them when it shows that page.
    if (ManagedObject* comic = controller_.comicBook())
        observers_.add(QString::fromLatin1(ZEPHBackgroundThumbnailLoaderUpdateNotification), comic,
                       [this](const Notification& n) {
                           refreshImageInfoPanel(n.userInfo.value(kDisplayOrder).toInt());
                       });
}

ComicBookmarkSheet* ComicPagesDrawer::bookmarkSheet() const { return bookmarkSheet_; }
ComicGoToSheet* ComicPagesDrawer::goToSheet() const { return goToSheet_; }
QMessageBox* ComicPagesDrawer::hideAllAlert() const { return hideAlert_; }

// Dereferenced without a check: the controller must have its page list before the drawer is
// created.
ComicPageList& ComicPagesDrawer::pageList() const {
    return *controller_.pageList();
}

void ComicPagesDrawer::buildMenu() {
    pagesMenu_ = new QMenu(table_);
    // The command name is only stored as the action's data; a click runs the connected method.
    const auto add = [this](const QString& title, const char* command, void (ComicPagesDrawer::*fn)()) {
        QAction* action = pagesMenu_->addAction(title);
        action->setData(QString::fromLatin1(command));
        connect(action, &QAction::triggered, this, fn);
        return action;
    };
    add(L("Hide Pages"), "doHideComicPages:", &ComicPagesDrawer::doHideComicPages);
    add(L("Sort Pages by Name"), "sortComicPagesByName:", &ComicPagesDrawer::sortComicPagesByName);
    pagesMenu_->addSeparator();
    add(L("Add Bookmark"), "doAddBookmark:", &ComicPagesDrawer::doAddBookmark);
    editBookmarkAction_ = add(L("Edit Bookmark…"), "doEditBookmark:", &ComicPagesDrawer::doEditBookmark);
    removeBookmarkAction_ = add(L("Remove Bookmark"), "doRemoveBookmark:", &ComicPagesDrawer::doRemoveBookmark);
    pagesMenu_->addSeparator();
    add(L("Go to Page…"), "doGoToPage:", &ComicPagesDrawer::doGoToPage);
    connect(pagesMenu_, &QMenu::aboutToShow, this, &ComicPagesDrawer::validateMenu);
    table_->setTableMenu(pagesMenu_);

    placardMenu_ = new QMenu(placardButton_);
    placardButton_->setMenu(placardMenu_);
}

// Runs each time the menu is about to show, so editing and removing are enabled only while the
// current page has a bookmark.
void ComicPagesDrawer::validateMenu() {
    const bool exists = bookmarkExists();
    editBookmarkAction_->setEnabled(exists);
    removeBookmarkAction_->setEnabled(exists);
}

// --- the page list and the table --------------------------------------------

void ComicPagesDrawer::pagesDidChange() {
    // The pages go in before the selection, because row numbers refer to the new arrangement.
    table_->pagesModel()->setPages(pageList().arrangedObjects());
    listSelectionDidChange();
}

void ComicPagesDrawer::listSelectionDidChange() {
    if (syncing_) return;
    const std::optional<int> current = pageList().selectionIndex();
    IndexSet rows = table_->selectedRows();
    // Several rows picked in the table stay picked while the current page
    // is one of them.
    if (!current || !rows.contains(*current)) rows = current ? IndexSet{*current} : IndexSet{};
    // Selecting rows makes the table report a selection, which would come back as a new current
    // page; the flag makes that report return at once.
    syncing_ = true;
    table_->selectRows(rows, current);
    syncing_ = false;
}

// Turns a table selection, which may hold several rows, into the single current page of the list.
// The row last touched wins if it is still selected. With rows 2 and 5 selected and 5 touched
// last, page row 5 becomes current; if that touch deselected 5, the first remaining row, 2, is
// taken.
void ComicPagesDrawer::tableSelectionDidChange() {
    if (syncing_) return;
    const IndexSet rows = table_->selectedRows();
    if (rows.isEmpty()) return;  // the list always keeps a current page
    const QModelIndex picked = table_->currentIndex();
    const int row = picked.isValid() && rows.contains(picked.row()) ? picked.row() : int(rows.first());
    syncing_ = true;
    pageList().setSelectionIndex(row);
    syncing_ = false;
}

// The selected rows, or the current page's row when the table has no selection; empty only if
// there is no current page either.
IndexSet ComicPagesDrawer::rowsToActOn() const {
    IndexSet rows = table_->selectedRows();
    if (rows.isEmpty())
        if (const auto current = pageList().selectionIndex()) rows.add(*current);
    return rows;
}

// The common last step of hiding, sorting and moving. It must run after the list is attached
// again, since a detached list has no rows to select. The table ends with just the current row
// selected, so a selection of several rows isn't kept.
void ComicPagesDrawer::applyResult(std::optional<int> currentRow) {
    // The list follows its pages by itself; rearranging once more makes sure
    // it has, and the table follows the list.
    pageList().rearrange();
    pageList().setSelectionIndex(currentRow);
    syncing_ = true;
    table_->selectRows(currentRow ? IndexSet{*currentRow} : IndexSet{}, currentRow);
    syncing_ = false;
    controller_.redrawDisplay();
}

// --- order and visibility ---------------------------------------------------

void ComicPagesDrawer::doHideComicPages() {
    // Copied while the list is still attached; the row numbers below index this arrangement.
    const QList<ManagedObject*> visible = pageList().arrangedObjects();
    const IndexSet rows = rowsToActOn();
    ComicPageOrder::Result result;
    // Decided before anything is touched, so a refused or empty request neither detaches the list
    // nor redraws the window.
    const ComicPageOrder::HideOutcome outcome = ComicPageOrder::hideOutcome(int(visible.size()), rows);
    if (outcome == ComicPageOrder::HideOutcome::Hidden) {
        // Lives only in this block: the list is attached again before the result is applied below.
        const DetachedPageList detached(pageList());
        ComicPageOrder::hidePages(visible, rows, &result);
    }
    switch (outcome) {
        case ComicPageOrder::HideOutcome::NothingSelected:
            return;
        case ComicPageOrder::HideOutcome::AllPagesRefused:
            if (!hideAlert_) {
                hideAlert_ = new QMessageBox(QMessageBox::Information, L("Hiding all pages is not possible"), QString(),
                                             QMessageBox::Ok, controller_.window());
                hideAlert_->setText(L("Hiding all pages is not possible"));
                hideAlert_->setWindowModality(Qt::WindowModal);
                hideAlert_->setAttribute(Qt::WA_DeleteOnClose);
            }
            // The box deletes itself on closing; asking again while it is open shows the same box
            // instead of stacking a second one.
            hideAlert_->open();
            return;
        case ComicPageOrder::HideOutcome::Hidden:
            applyResult(result.currentRow);
            return;
    }
}

void ComicPagesDrawer::sortComicPagesByName() {
    ManagedObject* comic = controller_.comicBook();
    if (!comic) return;
    // Read before detaching, because the selection belongs to the attached list.
    ManagedObject* current = pageList().selectedObject();
    std::optional<ComicPageOrder::Result> result;
    {
        const DetachedPageList detached(pageList());
        // Sorting takes all pages of the comic, not just the visible ones as moving does, so
        // hidden pages get their place in the order too.
        result = ComicPageOrder::sortPagesByName(comic->objectsForKey(QStringLiteral("pages")), current);
    }
    applyResult(result->currentRow);
    // Another page may now come first, and the cover is taken from the first row.
    updateCoverThumbnail();
}

// Moves the given rows to the drop position and tells the table whether the drop was taken.
bool ComicPagesDrawer::acceptDrop(const IndexSet& rows, int row) {
    const QList<ManagedObject*> visible = pageList().arrangedObjects();
    ManagedObject* current = pageList().selectedObject();
    std::optional<ComicPageOrder::Result> result;
    {
        const DetachedPageList detached(pageList());
        result = ComicPageOrder::movePages(visible, rows, row, current);
    }
    if (!result) {
        // Even a refused move has detached and reattached the list, so the page that was current
        // is selected again.
        applyResult(visible.isEmpty() ? std::nullopt : std::optional<int>(visible.indexOf(current)));
        return false;
    }
    applyResult(result->currentRow);
    updateCoverThumbnail();
    return true;
}

// Writes the dragged pages as files and returns their URLs. The result is empty without an
// archive, without a page for any of the rows, or when the folder can't be made.
QList<QUrl> ComicPagesDrawer::promisedFilesForRows(const IndexSet& rows) {
    const ZEPHArchivePtr& archive = controller_.document().archive();
    if (!archive) return {};
    QList<ComicPageFiles::Page> pages;
    for (qint64 row : rows.toList())
        if (ManagedObject* page = pageList().at(int(row)))
            pages.append({page->valueForKey(QStringLiteral("name")).toString(), page->valueForKey(kDisplayOrder).toInt()});
    if (pages.isEmpty()) return {};
    removeOldDragFolders();
    // Each drag gets a folder of its own, so equal file names from two drags don't overwrite each
    // other while a destination may still be copying.
    const QString folder = dragFoldersRoot() + QLatin1Char('/') + TSRUtilities::uuidString();
    if (!QDir().mkpath(folder)) return {};
    QStringList paths;
    ComicPageFiles::writePageFiles(folder, controller_.document().fileURL(), pages, *archive, &paths);
    QList<QUrl> urls;
    // Built from the paths the writer reports, not from the pages asked for.
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    return urls;
}

// --- bookmarks --------------------------------------------------------------

bool ComicPagesDrawer::bookmarkExists() const {
    return ComicBookmarks::bookmarkOfPage(pageList().selectedObject()) != nullptr;
}

// The bookmark exists before its sheet opens, and the table and menus show it at once. Cancelling
// the sheet therefore leaves it in place with the name it was given on creation.
void ComicPagesDrawer::doAddBookmark() {
    ManagedObject* page = pageList().selectedObject();
    if (!page) return;
    ManagedObject* bookmark = ComicBookmarks::addBookmark(page);
    if (!bookmark) return;
    table_->pagesModel()->refreshAll();
    updateBookmarksMainMenu();
    openBookmarkSheet(bookmark);
}

void ComicPagesDrawer::doEditBookmark() {
    if (ManagedObject* bookmark = ComicBookmarks::bookmarkOfPage(pageList().selectedObject()))
        openBookmarkSheet(bookmark);
}

void ComicPagesDrawer::doRemoveBookmark() {
    if (ComicBookmarks::removeBookmark(pageList().selectedObject())) table_->pagesModel()->refreshAll();
    updateBookmarksMainMenu();
}

void ComicPagesDrawer::openBookmarkSheet(ManagedObject* bookmark) {
    // Must come before the next line: closing an open sheet emits finished, whose handler clears
    // the edited bookmark and would wipe a newly stored one.
    if (bookmarkSheet_) bookmarkSheet_->close();
    editedBookmark_ = bookmark->selfValue();
    bookmarkSheet_ = new ComicBookmarkSheet(controller_.window(),
                                            bookmark->valueForKey(QStringLiteral("name")).toString());
    bookmarkSheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(bookmarkSheet_, &QDialog::accepted, this, &ComicPagesDrawer::endEditBookmarkSheet);
    // Emitted for acceptance and cancellation alike, so the reference doesn't outlast its sheet.
    connect(bookmarkSheet_, &QDialog::finished, this, [this] { editedBookmark_ = QVariant(); });
    bookmarkSheet_->open();
}

void ComicPagesDrawer::endEditBookmarkSheet() {
    if (!bookmarkSheet_) return;
    auto* bookmark = dynamic_cast<ManagedObject*>(objectFromValue(editedBookmark_));
    // The sheet doesn't block the program, so the bookmark may have been removed while it was
    // open; the name is then dropped.
    if (bookmark && bookmark->managedObjectContext() && !bookmark->isDeleted())
        ComicBookmarks::setBookmarkName(bookmark, bookmarkSheet_->name());
    editedBookmark_ = QVariant();
    // An accepted dialog is already hidden here; this closes it when the method is called
    // directly.
    if (bookmarkSheet_->isVisible()) bookmarkSheet_->close();
    updateBookmarksMainMenu();
}

// Tags count from 1, rows from 0: tag 1 selects row 0. A tag of 0 or beyond the page count, as
// from a menu filled before pages were hidden, does nothing.
void ComicPagesDrawer::doGoToBookmark(int tag) {
    if (tag >= 1 && tag <= pageList().count()) pageList().setSelectionIndex(tag - 1);
}

QMenu* ComicPagesDrawer::bookmarksMenu(QWidget* parent) {
    auto* menu = new QMenu(L("Bookmarks"), parent);
    ComicBookmarks::fillBookmarksMenu(menu, ComicBookmarks::bookmarksMenuEntries(pageList().arrangedObjects()), this,
                                      [this](int tag) { doGoToBookmark(tag); });
    return menu;
}

// Fills the menu bar's menu and the placard's menu from the same entries, so both offer the same
// bookmarks. Entries are gathered from the visible pages, and the placard is filled even if the
// window has no menu bar.
void ComicPagesDrawer::updateBookmarksMainMenu() {
    const QList<ComicBookmarks::MenuEntry> entries = ComicBookmarks::bookmarksMenuEntries(pageList().arrangedObjects());
    const auto goTo = [this](int tag) { doGoToBookmark(tag); };
    // Each reading window has its own menu bar; its "Bookmarks" menu sits
    // just before "Tools" when the window has one.
    if (QMainWindow* window = controller_.window(); window && window->menuBar()) {
        QMenuBar* bar = window->menuBar();
        QMenu* menu = ComicBookmarks::bookmarksMenuInMenuBar(bar);
        if (!menu) menu = ComicBookmarks::installBookmarksMenu(bar);
        ComicBookmarks::fillBookmarksMenu(menu, entries, this, goTo);
    }
    ComicBookmarks::fillBookmarksMenu(placardMenu_, entries, this, goTo);
}

// --- go to page -------------------------------------------------------------

void ComicPagesDrawer::doGoToPage() {
    const int n = pageList().count();
    if (n == 0) return;
    if (goToSheet_) goToSheet_->close();
    // The sheet counts from 1: current row 4 is shown as 5, and no current page as 1.
    goToSheet_ = new ComicGoToSheet(controller_.window(), pageList().selectionIndex().value_or(0) + 1, n);
    goToSheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(goToSheet_, &QDialog::accepted, this, &ComicPagesDrawer::endGotoSheet);
    goToSheet_->open();
}

void ComicPagesDrawer::endGotoSheet() {
    if (!goToSheet_) return;
    // The count is read again, since pages may have been hidden while the sheet was open; a number
    // without a row leaves the current page alone.
    if (const auto row = ComicBookmarks::rowForPageNumber(goToSheet_->pageNumber(), pageList().count()))
        pageList().setSelectionIndex(*row);
    if (goToSheet_->isVisible()) goToSheet_->close();
}

void ComicPagesDrawer::cancelGotoSheet() {
    if (goToSheet_) goToSheet_->reject();
}

// --- thumbnails and the cover -----------------------------------------------

void ComicPagesDrawer::thumbnailsUpdated() {
    // The label cache remakes only the rows whose thumbnail changed.
    table_->pagesModel()->refreshAll();
    updateCoverThumbnail();
}

// Refreshes the image-information panel if it shows the page with this display order. The number
// doesn't tell comics apart, as two open comics can both have a page 3, so nothing happens unless
// this drawer's window is the current main window.
void ComicPagesDrawer::refreshImageInfoPanel(int displayOrder) {
    if (!controller_.window() || InspectorPanel::currentMainWindow() != controller_.window()) return;
    // Only a panel that exists: a thumbnail never makes one.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* panel = qobject_cast<ImageInfoWindowController*>(widget);
        if (!panel || !panel->isVisible()) continue;
        const auto* page = dynamic_cast<const ManagedObject*>(panel->comicPage());
        if (page && page->valueForKey(kDisplayOrder).toInt() == displayOrder) panel->refresh();
    }
}

// Offers the first visible page as the cover, so it is called after sorting, moving and thumbnail
// updates. Without an archive there is no image data to read and the cover stays as it is.
void ComicPagesDrawer::updateCoverThumbnail() {
    const ZEPHArchivePtr archive = controller_.document().archive();
    if (!archive) return;
    // The function holds its own copy of the archive pointer and so doesn't depend on the local
    // variable.
    cover_.update(controller_.comicBook(), pageList().at(0), [archive](const ManagedObject* page) {
        return TSRUtilities::getDataForComicPage(page, *archive);
    });
}

}  // namespace vlm
