/*
 * Builds the library window and keeps its table, cover grid, browser, single cover and status
 * label in step with one ComicFilterChain. User input goes to the chain, and the chain's signals
 * come back through coalesced delayed calls that refresh the views. Two conditions hold those
 * refreshes back, a running import and a window zoom; importDidFinish and windowDidResize catch up
 * afterwards. Whether each pane is open is kept in flags of its own, which buttons, menus,
 * splitter drags and the saved layout all go through. Views come first, then the saved layout and
 * the observations, and the lists and commands last, because they use everything before them.
 */
#include "librarywindow/window/LibraryWindowController.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "library/ComicAppDelegate.h"
#include "library/ComicIndexer.h"
#include "library/Group.h"
#include "librarywindow/logic/BrowserColumnModel.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/ComicsTableModel.h"
#include "librarywindow/logic/CoverArtworkLoader.h"
#include "librarywindow/logic/GroupArrayController.h"
#include "librarywindow/views/SourceHeaderView.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/views/TSRMatrix.h"
#include "librarywindow/views/TSRThumbView.h"
#include "librarywindow/window/CoverGridController.h"
#include "librarywindow/window/LibraryWindowCommands.h"
#include "librarywindow/window/LibraryWindowLists.h"
#include "librarywindow/window/VLMAppWindow.h"
#include "platform/ArrayController.h"
#include "platform/DelayedCall.h"
#include "platform/KeyValue.h"
#include "platform/Localized.h"
#include "platform/ManagedObject.h"
#include "platform/OperationQueue.h"
#include "platform/UserDefaults.h"
#include "reader/logic/ComicDocumentController.h"
#include "reader/views/CentreClipView.h"
#include "reader/window/FullScreenWindow.h"

namespace vlm {

namespace {

// While an import runs, the window follows none of the changes it makes;
// it catches up when the import ends (importDidFinish).
bool importRunning() { return ComicIndexer::sharedInstance().isBusyFlag(); }

// The visible keys hold flags and the position keys hold pixels as floats.
// saveUserInterfacePositions writes them all; the restore reads the flags at once and the
// positions when the window is first shown.
const QString kLeftPanePosition = QStringLiteral("ui.main.leftpane.position");
const QString kComicCoverVisible = QStringLiteral("ui.main.comiccover.visible");
const QString kBrowserPaneVisible = QStringLiteral("ui.main.browserpane.visible");
const QString kBrowserPanePosition = QStringLiteral("ui.main.browserpane.position");
const QString kArtworkPaneVisible = QStringLiteral("ui.main.artworkpane.visible");
const QString kTablePaneVisible = QStringLiteral("ui.main.tablepane.visible");
const QString kArtworkPanePosition = QStringLiteral("ui.main.artworkpane.position");

// Names of pending delayed calls. A call is coalesced or cancelled by its name, so each kind of
// work needs one of its own.
const QString kDoArrangedObjectsChanged = QStringLiteral("_doArrangedObjectsChanged");
const QString kDoSelectionIndexChanged = QStringLiteral("_doSelectionIndexChanged");
const QString kDeactivateBrowserPane = QStringLiteral("deactivateBrowserPane");
const QString kDeactivateArtworkPane = QStringLiteral("deactivateArtworkPane");

// Pixel limits, used both as minimum and maximum sizes of the widgets and to clamp the saved
// positions; the two uses have to agree.
constexpr int kLeftMinimum = 200;
constexpr int kLeftMaximum = 400;
constexpr int kBrowserMaximum = 300;
constexpr int kPaneMinimum = 50;

}  // namespace

// The bare pointers are widgets owned by their Qt parents inside the window, so they dangle once
// window is reset. The grid is given the worker queue, which is declared before it and therefore
// destroyed after it.
struct LibraryWindowController::Widgets {
    std::unique_ptr<VLMAppWindow> window;
    OperationQueue workerQueue{QStringLiteral("worker")};
    std::unique_ptr<CoverGridController> grid;
    QLineEdit* searchField = nullptr;
    QWidget* scopeBar = nullptr;
    QButtonGroup* scopes = nullptr;
    QSplitter* bigSplit = nullptr;
    QSplitter* mainSplit = nullptr;
    QSplitter* tableArtworkSplit = nullptr;
    QWidget* groupPane = nullptr;
    QWidget* singleCoverPane = nullptr;
    TSRThumbView* singleCover = nullptr;
    QToolButton* openButton = nullptr;
    QWidget* browserPane = nullptr;
    // Index 0 to 2 is the column number that the chain uses too.
    QListView* columns[3] = {};
    SourceHeaderView* headers[3] = {};
    BrowserColumnModel* columnModels[3] = {};
    TSRAppWindowTableView* table = nullptr;
    CentreClipView* artworkPane = nullptr;
    QLabel* status = nullptr;
    QToolButton* listButton = nullptr;
    QToolButton* browserButton = nullptr;
    QToolButton* artworkButton = nullptr;
    QToolButton* coverButton = nullptr;
    // Ends a zoom that brings no resize.
    QTimer zoomTimeout;
};

LibraryWindowController::LibraryWindowController(ComicAppDelegate& delegate, ManagedObjectContext& context,
                                                 UserDefaults& layout, UserDefaultsController& values,
                                                 QObject* parent)
    : LibraryWindowController(delegate, context, layout, values, nullptr, parent) {}

// Takes a ready chain, or makes one over the context when given null. The model is built on
// *chain_, so the initialisation order of these two members matters.
LibraryWindowController::LibraryWindowController(ComicAppDelegate& delegate, ManagedObjectContext& context,
                                                 UserDefaults& layout, UserDefaultsController& values,
                                                 std::unique_ptr<ComicFilterChain> chain, QObject* parent)
    : QObject(parent),
      delegate_(delegate),
      context_(context),
      layout_(layout),
      values_(values),
      chain_(chain ? std::move(chain) : std::make_unique<ComicFilterChain>(context)),
      model_(std::make_unique<ComicsTableModel>(*chain_)),
      w_(std::make_unique<Widgets>()) {
    // The order of set-up: the worker queue and the grid, the word lists,
    // the window's views (browser, scope bar, panes, grid), the buttons, the
    // saved layout, then the observations; redraws start last.
    w_->grid = std::make_unique<CoverGridController>(w_->workerQueue, values_);
    delegate_.initialiseTokens();
    // Everything that follows uses the widgets, so they have to be built before the menus, the
    // layout and the observations.
    buildWindow();
    buildMenus();
    restoreUserInterfacePositions();
    updateButtons();
    initialiseNotifications();
    // Until now arrangedObjectsChanged and selectionIndexChanged returned at once, so nothing was
    // queued during the set-up. The label is therefore filled by hand on the next line.
    canRedrawThumbnails_ = true;
    updateComicsStatusLabel();
    FullScreenWindow::setLibraryWindowRaiser([this] { bringForward(); });
    // Made before the commands, whose constructor installs its import hooks on lists().
    lists_ = std::make_unique<LibraryWindowLists>(*this, context_);
    lists_->selectInitialGroup();
    commands_ = std::make_unique<LibraryWindowCommands>(*this, context_, values_,
                                                        ComicDocumentController::sharedDocumentController());
}

LibraryWindowController::~LibraryWindowController() {
    // The commands leave the window's views while those are still there.
    commands_.reset();
    // The raiser captures this window and would be called after its end.
    FullScreenWindow::setLibraryWindowRaiser({});
    // Pending calls capture this object as well, such as a pane's deactivation that is still
    // waiting for its delay.
    DelayedCall::cancelAll(this);
    w_->workerQueue.cancelAllOperations();
    // The grid's pane lives in the window; the window goes first.
    if (QWidget* pane = w_->grid->pane()) pane->setParent(nullptr);
    // Deletes all the widgets that the bare pointers name. The grid's pane was taken out just
    // before, so the window does not delete it while the grid still holds it.
    w_->window.reset();
}

// ---------------------------------------------------------------------------
// Building

void LibraryWindowController::buildWindow() {
    Widgets& w = *w_;
    w.window = std::make_unique<VLMAppWindow>();
    VLMAppWindow* window = w.window.get();
    window->setWindowTitle(L("Library"));
    window->resize(1024, 700);
    // Centred on the screen (where the window system lets a program place
    // its windows), never above or left of its free area.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        // On a free area 1920 wide starting at 0, the centre is 959 and a window of 1024 starts at
        // 447. On one 800 wide the sum gives 399 - 512 = -113, and the left edge, 0, is taken
        // instead.
        window->move(std::max(free.left(), free.center().x() - window->width() / 2),
                     std::max(free.top(), free.center().y() - window->height() / 2));
    }

    auto* central = new QWidget(window);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Search field, at the top right.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(6, 4, 6, 4);
    top->addStretch(1);
    w.searchField = new QLineEdit(central);
    w.searchField->setObjectName(QStringLiteral("oSearchField"));
    w.searchField->setClearButtonEnabled(true);
    w.searchField->setPlaceholderText(L("Search"));
    w.searchField->setMinimumWidth(220);
    top->addWidget(w.searchField);
    outer->addLayout(top);

    w.bigSplit = new QSplitter(Qt::Horizontal, central);
    w.bigSplit->setObjectName(QStringLiteral("oBigSplitView"));
    outer->addWidget(w.bigSplit, 1);

    // Left column: the source list pane over the single cover pane.
    auto* left = new QWidget(w.bigSplit);
    // The limits sit on the widget itself, so dragging the splitter cannot pass them either.
    left->setMinimumWidth(kLeftMinimum);
    left->setMaximumWidth(kLeftMaximum);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto* groupPane = new QScrollArea(left);
    groupPane->setObjectName(QStringLiteral("_groupPane"));
    groupPane->setWidgetResizable(true);
    w.groupPane = groupPane;
    leftLayout->addWidget(groupPane, 1);
    w.singleCoverPane = new QWidget(left);
    w.singleCoverPane->setFixedHeight(kSingleCoverHeight);
    auto* coverLayout = new QVBoxLayout(w.singleCoverPane);
    coverLayout->setContentsMargins(0, 0, 0, 0);
    coverLayout->setSpacing(0);
    auto* coverHeader = new SourceHeaderView(w.singleCoverPane);
    coverHeader->setTitle(L("Cover"));
    coverHeader->setDrawTopBorderFlag(true);
    w.openButton = new QToolButton(coverHeader);
    w.openButton->setAutoRaise(true);
    w.openButton->setArrowType(Qt::RightArrow);
    w.openButton->setGeometry(3, 3, 12, 12);
    w.openButton->setToolTip(L("Open"));
    w.openButton->setEnabled(false);  // while no comic is selected
    // The button only announces the wish; LibraryWindowCommands listens and opens the first
    // selected comic.
    connect(w.openButton, &QToolButton::clicked, this, &LibraryWindowController::openComicRequested);
    w.singleCover = new TSRThumbView(w.singleCoverPane);
    w.singleCover->setBackgroundColor(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 1));
    w.singleCover->setDrawMissingBorder(true);
    w.singleCover->setMissingBorderThickness(5);
    w.singleCover->setMissingBorderMargin(5);
    w.singleCover->setDrawFrameBorder(false);
    w.singleCover->setDrawingMargin(2);
    w.singleCover->setTitle(L("Select Comic"));
    w.singleCover->setFocusPolicy(Qt::ClickFocus);
    coverHeader->setAssociatedView(w.singleCover);
    coverLayout->addWidget(coverHeader);
    coverLayout->addWidget(w.singleCover, 1);
    leftLayout->addWidget(w.singleCoverPane);
    // Starts hidden; doToggleSingleComicCover shows it, and the saved layout uses that same
    // method.
    w.singleCoverPane->hide();

    // Right side: the scope bar over the browser, the table and the grid.
    auto* right = new QWidget(w.bigSplit);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    w.scopeBar = new QWidget(right);
    w.scopeBar->setObjectName(QStringLiteral("scopeBar"));
    auto* scopeLayout = new QHBoxLayout(w.scopeBar);
    scopeLayout->setContentsMargins(6, 2, 6, 2);
    scopeLayout->addWidget(new QLabel(L("Search Filter:"), w.scopeBar));
    w.scopes = new QButtonGroup(this);
    w.scopes->setExclusive(true);
    int id = 0;
    for (const SearchScopeItem& item : searchScopeItems()) {
        auto* button = new QToolButton(w.scopeBar);
        button->setText(item.name);
        button->setCheckable(true);
        button->setAutoRaise(true);
        // The id is the position in searchScopeItems(), and the idClicked handler below looks the
        // scope up by it. Buttons and items must therefore stay in the same order.
        w.scopes->addButton(button, id++);
        scopeLayout->addWidget(button);
    }
    scopeLayout->addStretch(1);
    // idClicked comes from clicks only, so checking the first button here does not set the chain's
    // search scope.
    w.scopes->button(0)->setChecked(true);
    w.scopeBar->hide();
    rightLayout->addWidget(w.scopeBar);
    // The right side is never narrower than the scope bar, shown or not, so
    // its labels are never cut and showing it never widens the window.
    right->setMinimumWidth(w.scopeBar->sizeHint().width());

    w.mainSplit = new QSplitter(Qt::Vertical, right);
    w.mainSplit->setObjectName(QStringLiteral("_mainSplitView"));
    rightLayout->addWidget(w.mainSplit, 1);

    w.browserPane = new QWidget(w.mainSplit);
    w.browserPane->setMinimumHeight(kPaneMinimum);
    w.browserPane->setMaximumHeight(kBrowserMaximum);
    auto* browserLayout = new QHBoxLayout(w.browserPane);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    browserLayout->setSpacing(0);
    for (int c = 0; c < 3; ++c) {
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        w.headers[c] = new SourceHeaderView(w.browserPane);
        w.headers[c]->setTitle(chain_->browserTitleOfColumn(c));
        w.headers[c]->setDrawTopBorderFlag(true);
        w.headers[c]->setDrawRightBorderFlag(true);
        w.columns[c] = new QListView(w.browserPane);
        w.columns[c]->setMinimumWidth(100);
        w.columns[c]->setUniformItemSizes(true);
        w.columns[c]->setSelectionMode(QAbstractItemView::SingleSelection);
        w.columns[c]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The model belongs to this controller and not to the view, since setModel does not take
        // ownership.
        w.columnModels[c] = new BrowserColumnModel(*chain_, c, this);
        // Has to come before the connection below: setModel gives the view a new selection model,
        // and one fetched earlier would report nothing.
        w.columns[c]->setModel(w.columnModels[c]);
        w.headers[c]->setAssociatedView(w.columns[c]);
        connect(w.columns[c]->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, c] { browserSelectionChanged(c); });
        column->addWidget(w.headers[c]);
        column->addWidget(w.columns[c], 1);
        browserLayout->addLayout(column, 1);
    }
    w.mainSplit->addWidget(w.browserPane);

    w.tableArtworkSplit = new QSplitter(Qt::Vertical, w.mainSplit);
    w.tableArtworkSplit->setObjectName(QStringLiteral("tableArtworkSplitView"));
    w.table = new TSRAppWindowTableView(w.tableArtworkSplit);
    w.table->setObjectName(QStringLiteral("oDatabaseTableView"));
    w.table->setUserDefaultsController(&values_);
    w.table->setAutosaveName(QString::fromLatin1(TSRAppWindowTableView::kAutosaveName));
    w.table->setComicsModel(model_.get(), chain_.get());
    // Joins the cover's open button on one signal, so both open requests take the same path.
    connect(w.table, &TSRAppWindowTableView::openComicsRequested, this, &LibraryWindowController::openComicRequested);
    w.table->setMinimumHeight(kPaneMinimum);
    w.artworkPane = new CentreClipView(w.tableArtworkSplit);
    w.artworkPane->setObjectName(QStringLiteral("_artworkPane"));
    w.artworkPane->setAutoFillBackground(true);
    QPalette black = w.artworkPane->palette();
    // Shows only because the pane fills its background itself; the black surrounds the covers.
    black.setColor(QPalette::Window, Qt::black);
    w.artworkPane->setPalette(black);
    w.artworkPane->setMinimumHeight(kPaneMinimum);
    // Lets eventFilter see the pane's resizes and pass them on to the grid.
    w.artworkPane->installEventFilter(this);
    // The grid lays out neither while an import runs nor while its pane is
    // shut; what it held back runs at the import's end or when it opens.
    w.grid->oCoverArtworkMatrix()->setLayoutGate(
        [this] { return !importRunning() && !isArtworkPaneCollapsed(); });
    // The table is child 0 and the grid child 1. The browser and this splitter stand in mainSplit
    // in the same way, as do the left and right sides in bigSplit. The code that reads sizes() by
    // index relies on this order.
    w.tableArtworkSplit->addWidget(w.table);
    w.tableArtworkSplit->addWidget(w.artworkPane);
    w.mainSplit->addWidget(w.tableArtworkSplit);

    w.bigSplit->addWidget(left);
    w.bigSplit->addWidget(right);
    // The left column keeps its width when the window grows or shrinks.
    w.bigSplit->setStretchFactor(0, 0);
    w.bigSplit->setStretchFactor(1, 1);
    // Extra height goes to the table and the grid, while the browser keeps its own.
    w.mainSplit->setStretchFactor(0, 0);
    w.mainSplit->setStretchFactor(1, 1);
    // Only the browser, the table and the grid collapse.
    for (QSplitter* split : {w.bigSplit, w.mainSplit, w.tableArtworkSplit}) {
        split->setChildrenCollapsible(split != w.bigSplit);
        split->setCollapsible(0, split != w.bigSplit);
        // Both halves of the table and grid splitter may be dragged shut. In mainSplit only the
        // browser may, because its lower half holds the table and the grid together.
        split->setCollapsible(1, split == w.tableArtworkSplit);
        // The signal follows a moved handle and not a setSizes call, so code that opens or closes
        // a pane has to set the flags itself.
        connect(split, &QSplitter::splitterMoved, this, [this, split] { splitterMoved(split); });
    }
    // Both panes start shut, and restoreUserInterfacePositions opens those that were saved as
    // visible.
    w.browserPane->hide();
    w.artworkPane->hide();

    // The bottom bar: list button, pane buttons, status label.
    auto* bar = new QWidget(central);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 2, 6, 2);
    auto makeButton = [bar, barLayout](const QString& text, const QString& tip) {
        auto* button = new QToolButton(bar);
        button->setText(text);
        button->setToolTip(tip);
        button->setAutoRaise(true);
        barLayout->addWidget(button);
        return button;
    };
    w.listButton = makeButton(QStringLiteral("+"), L("New List (with Alt: New Smart List)"));
    w.listButton->setObjectName(QStringLiteral("oListButton"));
    connect(w.listButton, &QToolButton::clicked, this, &LibraryWindowController::doAddListButton);
    w.coverButton = makeButton(L("Cover"), L("Show or hide the cover"));
    // A checkable button flips its own state on a click. The slot ends in updateButtons, which
    // sets it from the pane's flag again.
    w.coverButton->setCheckable(true);
    connect(w.coverButton, &QToolButton::clicked, this, &LibraryWindowController::doToggleSingleComicCover);
    w.browserButton = makeButton(L("Browser"), L("Show or hide the browser"));
    w.browserButton->setCheckable(true);
    connect(w.browserButton, &QToolButton::clicked, this, &LibraryWindowController::doToggleBrowser);
    w.artworkButton = makeButton(L("Covers"), L("Show or hide the cover grid"));
    w.artworkButton->setCheckable(true);
    connect(w.artworkButton, &QToolButton::clicked, this, &LibraryWindowController::toggleArtworkThumbnails);
    w.status = new QLabel(bar);
    w.status->setAlignment(Qt::AlignCenter);
    barLayout->addWidget(w.status, 1);
    barLayout->addSpacing(3 * 32);
    outer->addWidget(bar);

    window->setCentralWidget(central);
    // Needed for the first Show event, when the saved sizes are applied.
    window->installEventFilter(this);

    // textChanged also reports changes made by code, which is why userSelectedGroup blocks the
    // field's signals while clearing it.
    connect(w.searchField, &QLineEdit::textChanged, this, &LibraryWindowController::searchFieldUpdated);
    connect(w.scopes, &QButtonGroup::idClicked, this,
            [this](int index) { chain_->setSearchScope(searchScopeItems().at(std::size_t(index)).scope); });
    connect(window, &VLMAppWindow::activeChanged, this, [this](bool active) {
        // Alt released in another window never reaches this one.
        if (!active) setAlternateKeyFlag(false);
    });
    connect(window, &VLMAppWindow::modifiersChanged, this, &LibraryWindowController::observedFlagsChanged);
    connect(window, &VLMAppWindow::zoomStarting, this, &LibraryWindowController::windowZoomStarting);
    connect(window, &VLMAppWindow::resized, this, &LibraryWindowController::windowDidResize);
    // The layout is read while the window is closing, when its splitters still have their sizes.
    connect(window, &VLMAppWindow::closing, this, &LibraryWindowController::saveUserInterfacePositions);
    w.zoomTimeout.setSingleShot(true);
    // The timer ends the zoom through the same method as a resize, so whichever comes first does
    // the work.
    connect(&w.zoomTimeout, &QTimer::timeout, this, &LibraryWindowController::windowDidResize);
}

// The items either send the signals that the list button sends too, or call the slots of the pane
// buttons, so both ways keep the same flags.
void LibraryWindowController::buildMenus() {
    VLMAppWindow* window = w_->window.get();
    QMenu* file = window->menuBar()->addMenu(L("&File"));
    QAction* newList = file->addAction(L("New List"));
    newList->setShortcut(QKeySequence::New);
    connect(newList, &QAction::triggered, this, &LibraryWindowController::addListRequested);
    // Many window managers take Alt+click: the smart list has its own item.
    QAction* newSmartList = file->addAction(L("New Smart List..."));
    newSmartList->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
    connect(newSmartList, &QAction::triggered, this, &LibraryWindowController::addSmartListRequested);
    QAction* fromSelection = file->addAction(L("New List from Selection"));
    fromSelection->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    connect(fromSelection, &QAction::triggered, this, &LibraryWindowController::addListFromSelectionRequested);
    QMenu* view = window->menuBar()->addMenu(L("&View"));
    QAction* find = view->addAction(L("Find"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        w_->searchField->setFocus(Qt::ShortcutFocusReason);
        // Selects the old search text, so that typing replaces it.
        w_->searchField->selectAll();
    });
    connect(view->addAction(L("Show or Hide Cover")), &QAction::triggered, this,
            &LibraryWindowController::doToggleSingleComicCover);
    connect(view->addAction(L("Show or Hide Browser")), &QAction::triggered, this,
            &LibraryWindowController::doToggleBrowser);
    connect(view->addAction(L("Show or Hide Cover Grid")), &QAction::triggered, this,
            &LibraryWindowController::toggleArtworkThumbnails);
}

// Called after the layout has been restored, so activating the browser during the restore does not
// reach these slots. That is why the restore fills the columns itself.
void LibraryWindowController::initialiseNotifications() {
    ArrayController& comics = chain_->oComicsController();
    connect(&comics, &ArrayController::arrangedObjectsChanged, this, &LibraryWindowController::arrangedObjectsChanged);
    // A new sort order moves the comics without changing which are shown, yet the grid needs the
    // same redraw, so both signals share one slot.
    connect(&comics, &ArrayController::sortDescriptorsChanged, this, &LibraryWindowController::arrangedObjectsChanged);
    connect(&comics, &ArrayController::selectionIndexesChanged, this, &LibraryWindowController::selectionIndexChanged);
    connect(chain_.get(), &ComicFilterChain::browserColumnsChanged, this, &LibraryWindowController::reloadBrowser);
    connect(chain_.get(), &ComicFilterChain::displayOrdersChanged, model_.get(), &ComicsTableModel::displayOrdersChanged);
    connect(w_->grid.get(), &CoverGridController::selectedCoverUpdated, this,
            &LibraryWindowController::updateSingleComicCover);
    // The source list posts the chosen list in the user info.
    observers_.add(QStringLiteral("ZEPHGroupSelectionDidChangeNotification"), nullptr,
                   [this](const Notification& notice) {
                       userSelectedGroup(GroupArrayController::groupOfNotification(notice.userInfo));
                   });
}

// ---------------------------------------------------------------------------
// Accessors

VLMAppWindow* LibraryWindowController::window() const { return w_->window.get(); }
ComicFilterChain& LibraryWindowController::chain() const { return *chain_; }
ComicsTableModel& LibraryWindowController::comicsModel() const { return *model_; }
QItemSelectionModel* LibraryWindowController::selectionModel() const { return model_->selectionModel(); }
CoverGridController& LibraryWindowController::coverGrid() const { return *w_->grid; }
// Valid from the last step of the constructor to the first step of the destructor; outside that
// span there is no object behind the pointer.
LibraryWindowCommands& LibraryWindowController::windowCommands() const { return *commands_; }
OperationQueue& LibraryWindowController::workerQueue() const { return w_->workerQueue; }
TSRAppWindowTableView* LibraryWindowController::oDatabaseTableView() const { return w_->table; }
QWidget* LibraryWindowController::sourceListPane() const { return w_->groupPane; }
QLineEdit* LibraryWindowController::oSearchField() const { return w_->searchField; }
QWidget* LibraryWindowController::scopeBar() const { return w_->scopeBar; }
// The index is the id given in buildWindow; an unknown one gives null.
QAbstractButton* LibraryWindowController::scopeButton(int index) const { return w_->scopes->button(index); }
// The column must be 0, 1 or 2.
QListView* LibraryWindowController::browserColumnView(int column) const { return w_->columns[column]; }
SourceHeaderView* LibraryWindowController::browserHeader(int column) const { return w_->headers[column]; }
TSRThumbView* LibraryWindowController::singleCoverView() const { return w_->singleCover; }
QAbstractButton* LibraryWindowController::coverOpenButton() const { return w_->openButton; }
QLabel* LibraryWindowController::comicsStatusLabel() const { return w_->status; }
QToolButton* LibraryWindowController::oListButton() const { return w_->listButton; }
QAbstractButton* LibraryWindowController::oBrowserButton() const { return w_->browserButton; }
QAbstractButton* LibraryWindowController::oArtworkButton() const { return w_->artworkButton; }
QAbstractButton* LibraryWindowController::oSingleCoverButton() const { return w_->coverButton; }
QSplitter* LibraryWindowController::bigSplitView() const { return w_->bigSplit; }
QSplitter* LibraryWindowController::mainSplitView() const { return w_->mainSplit; }
QSplitter* LibraryWindowController::tableArtworkSplitView() const { return w_->tableArtworkSplit; }

void LibraryWindowController::showWindow() {
    // The first show sends the Show event in which eventFilter applies the saved sizes.
    w_->window->show();
    bringForward();
}

// Also called by the full-screen window through the raiser set in the constructor. It does not
// show a hidden window.
void LibraryWindowController::bringForward() {
    w_->window->raise();
    w_->window->activateWindow();
}

// ---------------------------------------------------------------------------
// Status label, list button

QString LibraryWindowController::statusText(qsizetype shown, qsizetype selected) {
    const QString noun = shown == 1 ? L("comic") : L("comics");
    // One selected comic is not worth a mention: 12 shown and 1 selected gives "12 comics", while
    // 3 selected gives "3 of 12 comics". The noun follows the number shown, so an empty list reads
    // "0 comics".
    if (selected < 2) return QStringLiteral("%1 %2").arg(shown).arg(noun);
    return L("%1 of %2 %3").arg(selected).arg(shown).arg(noun);
}

void LibraryWindowController::updateComicsStatusLabel() {
    ArrayController& comics = chain_->oComicsController();
    w_->status->setText(statusText(comics.count(), comics.selectionIndexes().count()));
}

void LibraryWindowController::observedFlagsChanged(Qt::KeyboardModifiers modifiers) {
    setAlternateKeyFlag(modifiers.testFlag(Qt::AltModifier));
}

// The one place that changes the flag, so the button's sign always matches what a click would do.
void LibraryWindowController::setAlternateKeyFlag(bool flag) {
    alternateKeyFlag_ = flag;
    w_->listButton->setText(flag ? QStringLiteral("\u2699") : QStringLiteral("+"));
}

void LibraryWindowController::doAddListButton() {
    if (alternateKeyFlag_) {
        // Back to the plain state before the signal goes out, so receivers find the button reset
        // and a second click asks for an ordinary list.
        setAlternateKeyFlag(false);
        emit addSmartListRequested();
    } else {
        emit addListRequested();
    }
}

// ---------------------------------------------------------------------------
// Changes of the comics

void LibraryWindowController::arrangedObjectsChanged() {
    // A change dropped here is not lost: windowDidResize asks again after a zoom, and
    // importDidFinish brings the label, the cover, the grid and the browser up to date after an
    // import.
    if (!canRedrawThumbnails_ || importRunning()) return;
    // One pending call per operation; the selection is read when it runs.
    DelayedCall::performCoalesced(this, kDoArrangedObjectsChanged, {}, kCoalescingDelay,
                                  [this] { doArrangedObjectsChanged(); });
}

void LibraryWindowController::selectionIndexChanged() {
    if (!canRedrawThumbnails_ || importRunning()) return;
    // Uses a name of its own, so a pending selection call does not replace a pending one for the
    // arranged comics. Moving quickly through ten rows ends in one update of the cover.
    DelayedCall::performCoalesced(this, kDoSelectionIndexChanged, {}, kCoalescingDelay,
                                  [this] { doSelectionIndexChanged(); });
}

void LibraryWindowController::doArrangedObjectsChanged() {
    // A call made before the import began waits for its end.
    if (importRunning()) return;
    // The label and the grid come first, so that receivers of the signal find the window up to
    // date.
    updateComicsStatusLabel();
    redrawThumbnails();
    emit arrangedObjectsHandled();
}

void LibraryWindowController::doSelectionIndexChanged() {
    // As with the arranged comics, a call queued before the import began must not run in the
    // middle of it.
    if (importRunning()) return;
    updateComicsStatusLabel();
    updateSingleComicCover();
    emit selectionHandled();
}

void LibraryWindowController::redrawThumbnails() {
    // While the grid is inactive its pane is not in the clip view and has nothing to redraw.
    if (artworkActive_) w_->grid->pane()->update();
}

void LibraryWindowController::updateSingleComicCover() {
    // With several comics selected, the first one gives the cover. With none, the empty bytes are
    // passed on too, so the view is told that the earlier cover no longer applies.
    const QVariantList selected = chain_->oComicsController().selectedObjects();
    QByteArray bytes;
    if (!selected.isEmpty())
        bytes = valueForKeyPath(selected.front(), QStringLiteral("coverThumbnail.data")).toByteArray();
    w_->singleCover->setJPEGImageData(bytes);
}

void LibraryWindowController::windowZoomStarting() {
    // Stops both change slots from queueing work until windowDidResize turns them on again.
    canRedrawThumbnails_ = false;
    performingZoom_ = true;
    // Not every zoom resizes (a maximised window of the screen's size).
    w_->zoomTimeout.start(kZoomTimeoutMs);
}

void LibraryWindowController::windowDidResize() {
    // Ordinary resizes end here; only the first one after a zoom began, or the timeout, goes
    // further.
    if (!performingZoom_) return;
    w_->zoomTimeout.stop();
    performingZoom_ = false;
    // Must be true before the two slots below are called, or they would return without queueing
    // anything.
    canRedrawThumbnails_ = true;
    redrawThumbnails();
    // What changed while the redraws were off.
    arrangedObjectsChanged();
    selectionIndexChanged();
}

// ---------------------------------------------------------------------------
// Lists and search

void LibraryWindowController::userSelectedGroup(Group* list) {
    {
        // Clearing would otherwise run searchFieldUpdated and make the chain search the old list
        // just before it is replaced. The braces end the blocking right after, so later typing is
        // heard again.
        const QSignalBlocker quiet(w_->searchField);
        w_->searchField->clear();
    }
    // Done by hand because the blocked signal did not reach searchFieldUpdated.
    showScopeBar(false);
    // An open browser is closed through the toggle, which also deactivates its filter in the chain
    // before the new list is chosen.
    if (!isBrowserPaneCollapsed()) doToggleBrowser();
    chain_->userSelectedGroup(list);
}

void LibraryWindowController::searchFieldUpdated(const QString& text) {
    showScopeBar(!text.isEmpty());
    chain_->setSearchText(text);
}

void LibraryWindowController::showScopeBar(bool show) { w_->scopeBar->setVisible(show); }

// isHidden tells whether the bar itself was hidden. isVisible would also be false while the whole
// window is not on screen.
bool LibraryWindowController::isScopeBarVisible() const { return !w_->scopeBar->isHidden(); }

// ---------------------------------------------------------------------------
// Browser

void LibraryWindowController::reloadBrowser() {
    // importDidFinish calls this again once the import is over.
    if (importRunning()) return;
    // Selecting rows below fires browserSelectionChanged. The flag makes it return, so the chain
    // is not sent its own selection back as if the user had chosen it.
    syncingBrowser_ = true;
    for (int c = 0; c < 3; ++c) {
        w_->columnModels[c]->reload();
        const int row = chain_->browserSelectedRow(c);
        QItemSelectionModel* selection = w_->columns[c]->selectionModel();
        // A row outside the model gives an invalid index, which clears the column's selection. A
        // row that is selected already is left alone, so the view's current item does not move.
        const QModelIndex index = w_->columnModels[c]->index(row, 0);
        if (!index.isValid())
            selection->clearSelection();
        else if (!selection->isSelected(index))
            selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    syncingBrowser_ = false;
}

void LibraryWindowController::browserSelectionChanged(int column) {
    if (syncingBrowser_) return;
    // Nothing selected lifts the column's choice. Otherwise the chain is told only of a row that
    // differs from its own, which saves filtering the comics again for the same choice.
    const QModelIndexList rows = w_->columns[column]->selectionModel()->selectedIndexes();
    if (rows.isEmpty())
        chain_->browserDeselectColumn(column);
    else if (rows.front().row() != chain_->browserSelectedRow(column))
        chain_->browserSelectRow(column, rows.front().row());
}

void LibraryWindowController::doToggleBrowser() {
    if (isBrowserPaneCollapsed()) {
        // Activated before it is shown, so the columns have their contents when the pane appears.
        chain_->activateBrowserPane();
        showBrowserPane(true);
    } else {
        // Hidden, the browser's filter would narrow the comics unseen.
        chain_->deactivateBrowserPane();
        showBrowserPane(false);
    }
    updateButtons();
}

void LibraryWindowController::showBrowserPane(bool show) {
    // A drag may have left a deactivation waiting. It is dropped, because the callers settle the
    // chain's state themselves.
    DelayedCall::cancel(this, kDeactivateBrowserPane);
    browserShown_ = show;
    w_->browserPane->setVisible(show);
    if (show) {
        QList<int> sizes = w_->mainSplit->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // A pane that was dragged shut would come back with next to no height, so anything below
        // 50 gets the standard height. A larger one from before is kept. The lower part never gets
        // a negative size in a small window.
        if (sizes.value(0) < kPaneMinimum) w_->mainSplit->setSizes({kBrowserShownHeight, std::max(0, total - kBrowserShownHeight)});
    }
}

// Called by the commands' importFinished hook. The indexer's busy flag has to be down by then:
// reloadBrowser returns while it is up, and the grid's layout gate stays shut.
void LibraryWindowController::importDidFinish() {
    // The grid laid nothing out while the import ran: once now.
    w_->grid->oCoverArtworkMatrix()->layOutHeldBack();
    // The label and the single cover were left as they were.
    updateComicsStatusLabel();
    updateSingleComicCover();
    // The columns follow the search link; an import may have added records
    // to them that no change of it announced.
    if (chain_->browserVisibleFlag()) chain_->oComicLibraryController().rearrangeObjects();
    // Their reloads were held back.
    reloadBrowser();
}

// ---------------------------------------------------------------------------
// Panes

void LibraryWindowController::doToggleSingleComicCover() {
    // The flag is flipped first, and the pane, the cover and the button then follow it.
    coverShown_ = !coverShown_;
    w_->singleCoverPane->setVisible(coverShown_);
    if (coverShown_) updateSingleComicCover();
    updateButtons();
}

void LibraryWindowController::toggleArtworkThumbnails() {
    if (isArtworkPaneCollapsed()) {
        // The pane is opened before the grid moves in, because activateArtworkPane gives the grid
        // the size of the clip view. Closing hides the pane first and then empties it.
        showArtworkPane(true);
        activateArtworkPane();
    } else {
        showArtworkPane(false);
        deactivateArtworkPane();
    }
    updateButtons();
}

void LibraryWindowController::showArtworkPane(bool show) {
    // A deactivation left by an earlier drag would otherwise empty the pane shortly after it had
    // been opened again.
    DelayedCall::cancel(this, kDeactivateArtworkPane);
    artworkShown_ = show;
    w_->artworkPane->setVisible(show);
    if (show) {
        tableShown_ = true;
        const QList<int> sizes = w_->tableArtworkSplit->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // Opening always shares the height evenly: 601 becomes 300 and 301, so no pixel is lost to
        // the division. Saved sizes are applied later and replace this.
        w_->tableArtworkSplit->setSizes({total / 2, total - total / 2});
    } else {
        // The table takes the whole height again.
        tableShown_ = true;
        // With the grid hidden the table must be in sight, or the lower part of the window would
        // be empty.
        w_->table->show();
    }
}

void LibraryWindowController::activateArtworkPane() {
    // artworkActive_ tells whether the grid holds the model, and artworkShown_ whether its pane is
    // open. They differ between a drag that shuts the pane and the delayed deactivation.
    if (artworkActive_) {
        // Dragged open again before it went: what the grid held back while
        // its pane was shut is laid out now.
        w_->grid->oCoverArtworkMatrix()->layOutHeldBack();
        return;
    }
    artworkActive_ = true;
    QWidget* pane = w_->grid->pane();
    w_->artworkPane->setDocumentView(pane);
    pane->resize(w_->artworkPane->size());
    // The grid gets the table's model together with its selection model, so a comic selected in
    // one is selected in the other.
    w_->grid->setModel(model_.get(), model_->selectionModel());
    // The first selected comic in sight, as in the table.
    int first = -1;
    // The ranges come in no fixed order, so the smallest top is looked for: rows 7 to 9 and 2 to 3
    // give row 2. -1 means that nothing is selected, and the grid is not scrolled.
    for (const QItemSelectionRange& range : model_->selectionModel()->selection())
        if (first < 0 || range.top() < first) first = range.top();
    if (first >= 0) w_->grid->oCoverArtworkMatrix()->scrollTo(model_->index(first, 0));
    redrawThumbnails();
}

void LibraryWindowController::deactivateArtworkPane() {
    if (!artworkActive_) return;
    // Cleared first, so neither redrawThumbnails nor the resize filter touches the pane while it
    // is being taken down.
    artworkActive_ = false;
    // Work still queued for the grid is dropped before the grid loses its model.
    w_->workerQueue.cancelAllOperations();
    w_->grid->setModel(nullptr);
    // The grid's pane stays the controller's; the clip view shows nothing.
    w_->artworkPane->takeDocumentView();
}

// Runs for every step of a drag and acts only when a pane passes between shut and open. A size of
// 0 means shut.
void LibraryWindowController::splitterMoved(QSplitter* splitter) {
    const QList<int> sizes = splitter->sizes();
    if (splitter == w_->mainSplit) {
        const bool open = sizes.value(0) > 0;
        // Nothing changed for the browser, so the flags and the buttons are right already.
        if (open == browserShown_) return;
        browserShown_ = open;
        if (open) {
            // Dragged open again: the pending deactivation goes, and a browser
            // deactivated meanwhile is filled again.
            DelayedCall::cancel(this, kDeactivateBrowserPane);
            chain_->activateBrowserPane();
        } else {
            // Waits, because a drag may touch the edge and come back. The flag is read again when
            // the call runs, so a browser that has been reopened keeps its filter.
            DelayedCall::perform(this, kDeactivateBrowserPane, {}, kCollapseDelay, [this] {
                if (!browserShown_) chain_->deactivateBrowserPane();
            });
        }
    } else if (splitter == w_->tableArtworkSplit) {
        // The table needs no activation; its flag only records the state for the saved layout.
        tableShown_ = sizes.value(0) > 0;
        const bool open = sizes.value(1) > 0;
        if (open != artworkShown_) {
            artworkShown_ = open;
            if (open) {
                DelayedCall::cancel(this, kDeactivateArtworkPane);
                activateArtworkPane();
            } else {
                // Delayed like the browser's deactivation. If the pane is opened again in time,
                // activateArtworkPane finds the grid still active and lays out only what was held
                // back.
                DelayedCall::perform(this, kDeactivateArtworkPane, {}, kCollapseDelay, [this] {
                    if (!artworkShown_) deactivateArtworkPane();
                });
            }
        }
    }
    updateButtons();
}

// The flags decide, and the buttons merely show them; every path that opens or closes a pane ends
// here.
void LibraryWindowController::updateButtons() {
    w_->coverButton->setChecked(coverShown_);
    w_->browserButton->setChecked(browserShown_);
    w_->artworkButton->setChecked(artworkShown_);
}

bool LibraryWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == w_->artworkPane && event->type() == QEvent::Resize && artworkActive_)
        w_->grid->pane()->resize(w_->artworkPane->size());
    // The splitters have no real sizes before the window is shown. Only the first Show counts,
    // since applying the saved sizes at a later one would undo what the user has dragged since.
    // The event goes on to its receiver in either case.
    if (watched == w_->window.get() && event->type() == QEvent::Show && !sizesApplied_) applySavedSizes();
    return QObject::eventFilter(watched, event);
}

// Flags and sizes are saved separately. A pane without height is saved as 0, and applySavedSizes
// replaces that by a default size where the pane is to be open.
void LibraryWindowController::saveUserInterfacePositions() {
    const QList<int> big = w_->bigSplit->sizes();
    const QList<int> main = w_->mainSplit->sizes();
    const QList<int> tableArtwork = w_->tableArtworkSplit->sizes();
    layout_.setValue(kComicCoverVisible, !isComicCoverCollapsed());
    layout_.setValue(kBrowserPaneVisible, !isBrowserPaneCollapsed());
    layout_.setValue(kArtworkPaneVisible, !isArtworkPaneCollapsed());
    layout_.setValue(kTablePaneVisible, !isTablePaneCollapsed());
    layout_.setValue(kArtworkPanePosition, float(tableArtwork.value(0)));
    layout_.setValue(kBrowserPanePosition, float(main.value(0)));
    layout_.setValue(kLeftPanePosition, float(big.value(0)));
    // Written out at once, since the window is closing.
    layout_.synchronize();
}

bool LibraryWindowController::browserPaneShownAtStart(const UserDefaults& layout) {
    return layout.value(kBrowserPaneVisible).toBool();
}

void LibraryWindowController::restoreUserInterfacePositions() {
    // The saved state is set, never toggled, so nothing the user does later
    // is undone; the sizes follow once the window has its own.
    if (layout_.value(kComicCoverVisible).toBool()) doToggleSingleComicCover();
    if (browserPaneShownAtStart(layout_)) {
        chain_->activateBrowserPane();
        // The columns' changes are not observed yet: they are shown here.
        reloadBrowser();
        // Gives the pane a usable height for now; applySavedSizes sets the saved one.
        showBrowserPane(true);
    }
    if (layout_.value(kArtworkPaneVisible).toBool()) {
        showArtworkPane(true);
        activateArtworkPane();
        // Must follow showArtworkPane, which marks the table as shown. applySavedSizes then gives
        // the table no height and the grid all of it.
        if (!layout_.value(kTablePaneVisible).toBool()) tableShown_ = false;
    }
    // A window that is visible already sends no first Show event, so the sizes are applied here.
    if (w_->window->isVisible()) applySavedSizes();
}

void LibraryWindowController::applySavedSizes() {
    // Set first, so a Show event does not apply the sizes a second time.
    sizesApplied_ = true;
    const int left = int(layout_.value(kLeftPanePosition).toFloat());
    const QList<int> big = w_->bigSplit->sizes();
    const int width = big.value(0) + big.value(1);
    // 0 stands for no saved width and gives 200; a saved 120 is raised to 200, 650 is cut to 400,
    // and 260 stays.
    const int leftWidth = std::clamp(left == 0 ? kLeftMinimum : left, kLeftMinimum, kLeftMaximum);
    w_->bigSplit->setSizes({leftWidth, std::max(0, width - leftWidth)});
    if (browserShown_) {
        const QList<int> main = w_->mainSplit->sizes();
        const int total = main.value(0) + main.value(1);
        int height = int(layout_.value(kBrowserPanePosition).toFloat());
        // A height of 0 or less gives the standard one. Others are kept between 50 and 300, the
        // limits of the pane itself: 20 becomes 50 and 900 becomes 300.
        height = std::clamp(height <= 0 ? kBrowserShownHeight : height, kPaneMinimum, kBrowserMaximum);
        w_->mainSplit->setSizes({height, std::max(0, total - height)});
    }
    if (artworkShown_) {
        const QList<int> sizes = w_->tableArtworkSplit->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // There are three cases. A table that was shut gets 0 and the grid takes everything. A
        // shown table without a saved height shares evenly with the grid. Otherwise the saved
        // height holds: 250 of 600 leaves 350 for the grid.
        const int table = tableShown_ ? int(layout_.value(kArtworkPanePosition).toFloat()) : 0;
        if (tableShown_ && table <= 0)
            w_->tableArtworkSplit->setSizes({total / 2, total - total / 2});
        else
            w_->tableArtworkSplit->setSizes({table, std::max(0, total - table)});
    }
}

}  // namespace vlm
