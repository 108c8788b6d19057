// The controller of the reading window of one open comic.
//
// It builds the window (the page canvas inside the reader scroll view, the
// pages drawer, the toolbar), keeps the page list (the comic's visible pages
// with the current page as its selection), groups the current page with its
// neighbour into a spread, moves between spreads and between comics, sizes
// the window, keeps its title and stores the reading state in the comic's
// records when the window closes.
//
// Invariants:
// - Until set-up is complete nothing is drawn and selection changes are
//   ignored; afterwards every change of the current page stores the position
//   and draws its spread.
// - The canvas never shows a spread that is not the current one: a change
//   of the page list that replaces the pages of the current spread (a page
//   hidden, shown or moved) draws again.
// - Moving the selection is the only way pages are turned; the redraw
//   follows from the selection change.
// - Manga order swaps next/previous (and first/last) only for on-screen
//   buttons; menus, keys, the canvas and the scroll view are never swapped.
// Main thread only. Made by the document's window maker; the document owns
// it and closes with its window.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>
#include <optional>

#include "platform/NotificationCenter.h"
#include "reader/logic/ComicDocument.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/logic/ComicPageList.h"
#include "reader/logic/ComicPageRange.h"
#include "reader/views/ComicCanvasView.h"
#include "reader/views/ZEPHScrollView.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QToolBar>


namespace vlm {

class ComicReadingNavigator;
class ComicReadingWindow;
class KeyValueCoding;
class ManagedObject;

class ComicWindowController : public QObject, public ComicDocumentWindow {
    Q_OBJECT
public:
    // Builds the window for the document's comic, runs the set-up and sizes
    // the window; it is shown by showWindow().
    explicit ComicWindowController(ComicDocument& document);
    ~ComicWindowController() override;

    // The window maker for ComicDocumentController::setWindowMaker.
    static ComicDocumentController::WindowMaker windowMaker();

    // The library's order of comics for every reading window; none: no
    // next or previous comic.
    static void setReadingNavigator(std::shared_ptr<ComicReadingNavigator> navigator);
    static std::shared_ptr<ComicReadingNavigator> readingNavigator();

    // ComicDocumentWindow.
    void showWindow() override;
    // Deferred work runs once the canvas has painted its first page (or,
    // when it never does, a moment after the window was shown); dropped
    // when the window closes first.
    void afterFirstPage(std::function<void()> work) override;
    bool hasShownFirstPage() const { return firstPageShown_; }

    ComicDocument& document() const { return document_; }
    ManagedObject* comicBook() const { return document_.comicBook(); }
    // The comic's reading state record.
    ManagedObject* docInfo() const;
    QMainWindow* window() const;
    ComicCanvasView* canvasView() const { return canvas_; }
    ZEPHScrollView* canvasScrollView() const { return scrollView_; }
    ComicPageList* pageList() const { return pageList_; }
    // The drawer's dock (its content is the pages drawer's) and the toolbar
    // (its items are the toolbar's).
    QDockWidget* pagesDrawer() const { return drawer_; }
    QToolBar* toolbar() const { return toolbar_; }
    bool isSetUpComplete() const { return wokenFromNib_; }

    // The spread of page `index` of the page list (kNoPageIndex: {0, 0}).
    PageRange pagesRangeForIndex(unsigned index) const;
    // The spread of the current page ({0, 0} without one).
    PageRange currentPageRange() const;
    bool canSelectNext() const;
    bool canSelectPrevious() const;
    // `sender`: what asked (a button on screen, a menu action, the canvas,
    // this controller, null). Only buttons are swapped in manga order.
    void doGoToNextPage(QObject* sender = nullptr);
    void doGoToPreviousPage(QObject* sender = nullptr);
    void doGoToFirstPage(QObject* sender = nullptr);
    void doGoToLastPage(QObject* sender = nullptr);
    bool isMangaFullScreenOSD(QObject* sender) const;

    void doGoToNextComic(QObject* sender = nullptr);
    void doGoToPreviousComic(QObject* sender = nullptr);
    bool nextComicExists() const;
    bool prevComicExists() const;
    // Opens `comic` in its own reading window, hands full screen over to it
    // and closes this window; nothing changes when the opening fails.
    void displayAnotherComic(ManagedObject* comic);

    // Hands the current spread to the canvas and redraws.
    void redrawDisplay();
    void refreshDisplay();
    // The current page, else the first of the list (null when it is empty).
    ManagedObject* selectedComicPage() const;

    void scrollPageDown();
    void scrollPageUp();
    void scrollPageLeft();
    void scrollPageRight();
    void zoomLiveStarted(QObject* sender = nullptr);
    void zoomLiveStopped(QObject* sender = nullptr);

    // The page part of the title ("Page 3 of 20", "Pages 2, 3 of 22").
    QString computeWindowTitlePagePosition();
    QString windowTitlePagePosition() const { return windowTitlePagePosition_; }
    QString windowTitleForDocumentDisplayName(const QString& displayName);
    void synchronizeWindowTitleWithDocumentName();
    // The document's name as the title shows it.
    QString displayName() const;

    // Stores what closing keeps; always allows the close.
    bool windowShouldClose();
    // Closes the window as its close button does (the document closes too).
    void performClose();

    // Window events, reported by the window.
    void windowDidResize();
    void windowShouldZoom();
    void windowDidBecomeMain();
    void windowDidResignMain();

    // Full screen (filled in by the full-screen window).
    void myToggleFullScreen(QObject* sender = nullptr);
    void enableFullScreen();
    // Whether the canvas scroll view is in another window than this one.
    bool isCanvasInFullScreenWindow() const;
    // Takes the scroll view back into this window, shows the window and
    // (queued) gives back the viewing modes full screen saved.
    void restoreWindowContent();
    void resetToOldViewingMode();
    // The full-screen window closed: content back, and the application has
    // no full-screen window any more.
    void fullScreenDidClose();
    // The reading window controller whose canvas a window shows, if any
    // (its own reading window or the full-screen window).
    static ComicWindowController* controllerForWindow(const QWidget* window);
    // The pages drawer, bookmarks and cover thumbnail.
    void updateCoverThumbnail();
    void updateBookmarksMainMenu();
    void thumbnailsUpdated();
    // The toolbar.
    void updateToolbarItemsForPageMode();
    void updateTBScaleFactorTextField();
    void updateTBGotoPageField();

    // The frame text stored in the record: "{{x, y}, {w, h}}" (content area,
    // top-left screen coordinates); none when the text is no rectangle.
    static QString stringFromRect(const QRect& rect);
    static std::optional<QRect> rectFromString(const QString& text);
    // The content rectangle the window opens with; `available` is the main
    // screen's usable area, `screens` every screen's, `frame` the record's
    // stored frame text. `centre` says whether to centre the window.
    struct Placement {
        QRect content;
        bool centre = false;
        bool fromStoredFrame = false;
    };
    static Placement windowPlacement(int windowSizeMode, bool rememberViewingOptions, bool drawerOpen,
                                     const QString& storedFrame, const QRect& available,
                                     const QList<QRect>& screens);

signals:
    // The spread on the canvas changed (after redrawDisplay()); toolbar
    // items and on-screen controls revalidate on it.
    void displayRedrawn();
    // The current page changed (the image-information panel follows it).
    void selectedPageChanged(ManagedObject* page);
    // The window is closing; the reading state has been stored.
    void windowWillClose();
    // The canvas has painted its first page.
    void firstPageShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void awakeFromNib();
    void windowDidLoad();
    void selectStartPage();
    void copyViewingDefaults();
    void observeNotifications();
    void observeRecords();
    void stopObserving();
    void selectionDidChange();
    void arrangedObjectsDidChange();
    QList<ManagedObject*> currentSpreadPages() const;
    void applyBackgroundColor();
    void runFirstPageWork();
    void fitFrameToScreen();
    // Reads the next spread's pages and decodes them, off the main thread,
    // at the size the current spread was drawn at.
    void prefetchNextSpread();
    ComicCanvasPage canvasPageFor(ManagedObject* page);
    std::optional<QByteArray> pageData(ManagedObject* page);
    QVariant info(const char* key) const;
    unsigned pageMode() const;
    unsigned visibleCount() const { return unsigned(pageList_->count()); }

    ComicDocument& document_;
    std::weak_ptr<ComicDocument> documentHold_;
    std::shared_ptr<KeyValueCoding> docInfoHold_;
    std::shared_ptr<KeyValueCoding> comicHold_;
    std::unique_ptr<ComicReadingWindow> window_;
    // Guarded: full screen may move the scroll view into another window.
    QPointer<ZEPHScrollView> scrollView_;
    QPointer<ComicCanvasView> canvas_;
    QPointer<QDockWidget> drawer_;
    QPointer<QToolBar> toolbar_;
    ComicPageList* pageList_ = nullptr;
    ScopedObservers observers_;
    QString windowTitlePagePosition_;
    // The pages last handed to the canvas, so a list change that replaces
    // them is noticed.
    QList<ManagedObject*> drawnPages_;
    // The next spread's pages, read (and being decoded) ahead of their turn.
    struct Prefetched {
        ManagedObject* page;
        ComicCanvasPage image;
    };
    std::vector<Prefetched> prefetched_;
    std::vector<std::function<void()>> firstPageWork_;
    bool firstPageShown_ = false;
    bool shownOnce_ = false;
    bool placedFromStoredFrame_ = false;
    bool centredOnScreen_ = false;
    bool wokenFromNib_ = false;
    bool isWindowPerformingZoom_ = false;
    bool observingRecords_ = false;
    bool closed_ = false;
    // Full screen: the viewing modes saved on entering with the motion
    // sensor on (invalid otherwise), and whether the window closes with it.
    QVariant oldPageMode_;
    QVariant oldScaleMode_;
    QVariant oldScaleFactor_;
    bool closingInFullScreen_ = false;
};

}  // namespace vlm
