// The library window and everything that wires it: the window half of the
// application delegate, next to the store half (ComicAppDelegate, which it
// holds and which knows nothing of windows).
//
// The window, top to bottom: the search field; the left column (the source
// list pane over the single cover pane) beside the right side (the scope
// bar over the column browser over the comics table and the cover grid);
// the bottom bar with the list button, the pane buttons and the status
// label. Three splitters divide the panes:
//   bigSplit             left column | right side; the left column keeps its
//                        width on every resize, 200 to 400 wide;
//   mainSplit            browser (at most 300 high, collapsible) over the rest;
//   tableArtworkSplit    table over cover grid, each at least 50 high unless
//                        collapsed.
// Whether a pane is shown is kept here as state, set by the buttons, by the
// saved layout and by a drag that collapses or reopens a pane; the layout
// is saved under "ui.main.*" when the window goes and set again (not
// toggled) when it is made.
//
// The filter chain feeds the table and the grid through one comics model and
// one selection model. Changes of the comics (their arrangement, order and
// selection) are handled at most once per 0.1 s, reading the selection when
// the handling runs; nothing of them is handled while a zoom is under way.
//
// Later work extends this class: the source list fills sourceListPane() and
// posts "ZEPHGroupSelectionDidChangeNotification"; the list commands answer
// addListRequested / addSmartListRequested; the table work replaces
// oDatabaseTableView(); the comic commands take openComicRequested; the
// application's life cycle calls saveUserInterfacePositions() at quit.
// Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "platform/NotificationCenter.h"

class QAbstractButton;
class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QListView;
class QSplitter;
class QToolButton;
class QWidget;

namespace vlm {

class ComicAppDelegate;
class ComicFilterChain;
class ComicsTableModel;
class Group;
class CoverGridController;
class LibraryWindowCommands;
class LibraryWindowLists;
class ManagedObjectContext;
class OperationQueue;
class SourceHeaderView;
class TSRAppWindowTableView;
class TSRThumbView;
class UserDefaults;
class UserDefaultsController;
class VLMAppWindow;

class LibraryWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr double kCoalescingDelay = 0.1;
    static constexpr double kCollapseDelay = 0.1;
    // A zoom whose resize never comes gives the redraws back after this.
    static constexpr int kZoomTimeoutMs = 1000;
    static constexpr int kSingleCoverHeight = 256;
    static constexpr int kBrowserShownHeight = 150;

    // `layout` keeps the pane layout ("ui.main.*"); `values` the settings the
    // cover grid reads.
    LibraryWindowController(ComicAppDelegate& delegate, ManagedObjectContext& context, UserDefaults& layout,
                            UserDefaultsController& values, QObject* parent = nullptr);
    // Over `chain` (none: a new one): a chain over `context` that shows the
    // library list as the window opens on it (LibraryReadingNavigator's).
    LibraryWindowController(ComicAppDelegate& delegate, ManagedObjectContext& context, UserDefaults& layout,
                            UserDefaultsController& values, std::unique_ptr<ComicFilterChain> chain,
                            QObject* parent = nullptr);
    ~LibraryWindowController() override;

    ComicAppDelegate& appDelegate() const { return delegate_; }
    VLMAppWindow* window() const;
    ComicFilterChain& chain() const;
    ComicsTableModel& comicsModel() const;
    QItemSelectionModel* selectionModel() const;
    CoverGridController& coverGrid() const;
    // The comic commands wired into this window.
    LibraryWindowCommands& windowCommands() const;

    // Shows the window and gives it the keyboard (also the reader's way back
    // from full screen).
    void showWindow();
    void bringForward();

    // --- Views --------------------------------------------------------------
    TSRAppWindowTableView* oDatabaseTableView() const;
    QWidget* sourceListPane() const;
    QLineEdit* oSearchField() const;
    QWidget* scopeBar() const;
    QAbstractButton* scopeButton(int index) const;
    QListView* browserColumnView(int column) const;
    SourceHeaderView* browserHeader(int column) const;
    TSRThumbView* singleCoverView() const;
    QAbstractButton* coverOpenButton() const;
    QLabel* comicsStatusLabel() const;
    QToolButton* oListButton() const;
    QAbstractButton* oBrowserButton() const;
    QAbstractButton* oArtworkButton() const;
    QAbstractButton* oSingleCoverButton() const;
    QSplitter* bigSplitView() const;
    QSplitter* mainSplitView() const;
    QSplitter* tableArtworkSplitView() const;

    // --- Status label -------------------------------------------------------
    // "%1 %2" for fewer than two selected, else "%1 of %2 %3".
    static QString statusText(qsizetype shown, qsizetype selected);
    void updateComicsStatusLabel();

    // --- List button --------------------------------------------------------
    bool listButtonAlternateKeyFlag() const { return alternateKeyFlag_; }
    void observedFlagsChanged(Qt::KeyboardModifiers modifiers);
    // The list button: a smart list while Alt is held, else a list.
    void doAddListButton();

    // --- Lists ----------------------------------------------------------------
    // A list was chosen in the source list (null: the library list): the
    // search field empties and the chain shows the list.
    void userSelectedGroup(Group* list);

    // --- Search ---------------------------------------------------------------
    bool isScopeBarVisible() const;

    // --- Browser --------------------------------------------------------------
    void doToggleBrowser();
    bool isBrowserPaneCollapsed() const { return !browserShown_; }
    // Whether a window made with the saved `layout` opens with its browser
    // (and the browser's filter) in force.
    static bool browserPaneShownAtStart(const UserDefaults& layout);
    // An import ended: the status label, the single cover, the grid and the
    // genre column catch up with what it changed.
    void importDidFinish();

    // --- Panes ----------------------------------------------------------------
    void doToggleSingleComicCover();
    bool isComicCoverCollapsed() const { return !coverShown_; }
    void toggleArtworkThumbnails();
    bool isArtworkPaneCollapsed() const { return !artworkShown_; }
    bool isTablePaneCollapsed() const { return !tableShown_; }
    bool isArtworkPaneActive() const { return artworkActive_; }
    void saveUserInterfacePositions();

    // The source list, the list commands and the lists' table layouts.
    LibraryWindowLists& lists() const { return *lists_; }

    // The first selected comic's cover in the single cover view.
    void updateSingleComicCover();
    bool canRedrawThumbnails() const { return canRedrawThumbnails_; }

    // --- Life cycle -------------------------------------------------------------
    // The queue of the window's background jobs (covers and thumbnails),
    // stopped and waited for when the application ends.
    OperationQueue& workerQueue() const;

signals:
    void addListRequested();
    void addSmartListRequested();
    void addListFromSelectionRequested();
    void openComicRequested();
    // The 0.1 s handling of a change of the comics ran (tests, the grid work).
    void arrangedObjectsHandled();
    void selectionHandled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Widgets;
    void buildWindow();
    void buildMenus();
    void initialiseNotifications();
    void setAlternateKeyFlag(bool flag);
    void arrangedObjectsChanged();
    void selectionIndexChanged();
    void doArrangedObjectsChanged();
    void doSelectionIndexChanged();
    void redrawThumbnails();
    void windowZoomStarting();
    void windowDidResize();
    void searchFieldUpdated(const QString& text);
    void showScopeBar(bool show);
    void reloadBrowser();
    void browserSelectionChanged(int column);
    void showBrowserPane(bool show);
    void showArtworkPane(bool show);
    void activateArtworkPane();
    void deactivateArtworkPane();
    void splitterMoved(QSplitter* splitter);
    void updateButtons();
    void restoreUserInterfacePositions();
    void applySavedSizes();

    ComicAppDelegate& delegate_;
    ManagedObjectContext& context_;
    UserDefaults& layout_;
    UserDefaultsController& values_;
    std::unique_ptr<ComicFilterChain> chain_;
    std::unique_ptr<ComicsTableModel> model_;
    std::unique_ptr<Widgets> w_;
    ScopedObservers observers_;
    std::unique_ptr<LibraryWindowLists> lists_;

    bool alternateKeyFlag_ = false;
    bool canRedrawThumbnails_ = false;
    bool performingZoom_ = false;
    bool coverShown_ = false;
    bool browserShown_ = false;
    bool artworkShown_ = false;
    bool artworkActive_ = false;
    bool tableShown_ = true;
    bool sizesApplied_ = false;
    bool syncingBrowser_ = false;
    std::unique_ptr<LibraryWindowCommands> commands_;
};

}  // namespace vlm
