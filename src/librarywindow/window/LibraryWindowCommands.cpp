/*
 * Connects the library window's table, cover grid, source list, menus and drag events to one
 * LibraryComicCommands object, and keeps that wiring in place for as long as this object lives.
 * The constructor hands the commands a set of hooks that read the window's chain and selection at
 * the moment of the call, then connects each source of requests to perform() or performRemoval().
 * Menu choices go through validate() first, while removals arrive with their rule already decided.
 * Drags over the window, the table and the grid are caught by an event filter and become imports.
 * Since many of the installed callbacks capture this object, the destructor takes them back before
 * the commands and helpers go.
 */
#include "librarywindow/window/LibraryWindowCommands.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include "library/ComicAppDelegate.h"
#include "library/ComicIndexer.h"
#include "library/FilePanels.h"
#include "library/ManualGroup.h"
#include "library/Prompter.h"
#include "librarywindow/logic/ComicDragPayload.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/CoverArtworkLoader.h"
#include "librarywindow/logic/DesktopServices.h"
#include "librarywindow/logic/LibraryComicCommands.h"
#include "librarywindow/logic/LibraryImports.h"
#include "librarywindow/logic/ShownComics.h"
#include "librarywindow/logic/VLMSourceListManager.h"
#include "librarywindow/views/ImportAccessoryView.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/views/TSRMatrix.h"
#include "librarywindow/window/ApplicationMenus.h"
#include "librarywindow/window/ComicInfoWindowController.h"
#include "librarywindow/window/CoverGridController.h"
#include "librarywindow/window/LibraryEditorHooks.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "librarywindow/window/LibraryWindowLists.h"
#include "librarywindow/window/MultiComicInfoWindowController.h"
#include "librarywindow/window/SharedPrompting.h"
#include "librarywindow/window/VLMAppWindow.h"
#include "platform/ArrayController.h"
#include "platform/KeyValue.h"
#include "platform/Localized.h"
#include "platform/ManagedObject.h"
#include "reader/window/ComicWindowController.h"
#include "reader/window/FullScreenWindow.h"

namespace vlm {

namespace {

using C = LibraryComicCommand;

// With no active window the cast gets null and yields null, so only an open modal dialog or an
// active full-screen window makes this true. It is asked anew for each command, because focus can
// change between two of them.
bool fullScreenOrModal() {
    return QApplication::activeModalWidget() || qobject_cast<FullScreenWindow*>(QApplication::activeWindow());
}

// The title is kept untranslated; buildComicsMenu passes it through L() when the item is made. An
// empty shortcut leaves the item without a key.
struct MenuItem {
    C command;
    const char* title;
    QKeySequence shortcut;
};

// The Comics menu, top to bottom; My Rating follows Mark as Unread.
const QList<MenuItem>& comicsMenuItems() {
    static const QList<MenuItem> items{
        {C::OpenComics, "Open", {}},
        {C::ShowComicInfoPanel, "Get Info", QKeySequence(Qt::CTRL | Qt::Key_I)},
        {C::ShowComicFile, "Show in Folder", {}},
        {C::ConvertComicToCBZ, "Convert to CBZ...", {}},
        {C::MarkComicsAsUnread, "Mark as Unread", {}},
        {C::SyncComicTags, "Sync Tags", {}},
        {C::ImportComicInfoXMLTags, "Import ComicInfo.xml", {}},
    };
    return items;
}

// Every value except RemoveComicsFromManualList, None included, gives the library wording, so a
// disabled Edit item still has a title.
QString removalTitle(ComicRemoval removal) {
    return removal == ComicRemoval::RemoveComicsFromManualList ? L("Remove from List") : L("Remove from Library...");
}

}  // namespace

// Holds the helpers that are passed to LibraryComicCommands. The header declares w_ before
// commands_, so these outlive the commands even without the explicit reset in the destructor.
struct LibraryWindowCommands::Wiring {
    SharedPrompter prompter;
    SharedFilePanels panels;
    FreedesktopFileManager fileManager;
    FreedesktopTrash trash;
    std::unique_ptr<ImportAccessoryView> accessory;
    // The menu bar owns this menu; the pointer turns null by itself if the window's bar is
    // destroyed first.
    QPointer<QMenu> comicsMenu;
    // Keyed by the command's integer value and not owning: the actions belong to their menus. A
    // command without an item in the Comics menu has no entry.
    QHash<int, QAction*> actions;
    // The grid's context menu: the table's, made again each time it opens.
    std::unique_ptr<QMenu> gridMenu;
    // Holds the menu whose actions gridMenu is showing. It has to live as long as those actions
    // can be chosen, so it is deleted at the next opening and not when the menu closes.
    QPointer<QMenu> gridMenuSource;
    // The Edit menu is the parent of this action, so the pointer may turn null before this object
    // is destroyed. It also tells installEditItems that the item is there already.
    QPointer<QAction> editRemove;
    ShownComics shown;
    // True from a request to open until the queued timer runs.
    bool openPending = false;
    std::unique_ptr<LibraryEditorHooks> editorHooks;
};

LibraryWindowCommands::LibraryWindowCommands(LibraryWindowController& window, ManagedObjectContext& context,
                                             UserDefaultsController& values, ComicDocumentController& documents,
                                             QObject* parent)
    : QObject(parent),
      window_(window),
      context_(context),
      values_(values),
      documents_(documents),
      w_(std::make_unique<Wiring>()) {
    // Made before the hooks, which carry a bare pointer to it.
    w_->accessory = std::make_unique<ImportAccessoryView>(values_);

    // The hooks ask the window at each call and store no comics, so a command works on the order
    // and selection of that moment.
    LibraryComicCommands::Hooks hooks;
    hooks.arrangedComics = [this] { return arrangedComics(); };
    hooks.selectedComics = [this] { return window_.oDatabaseTableView()->selectedComics(); };
    hooks.selectedGroup = [this] { return window_.chain().selectedGroup(); };
    hooks.refreshChain = [this] { window_.chain().sortComics(); };
    hooks.importFinished = [this] { window_.importDidFinish(); };
    hooks.redrawComicsTable = [this] {
        // The viewport is updated and not the table itself, because a scroll area paints its
        // contents on its viewport.
        window_.oDatabaseTableView()->viewport()->update();
        if (QWidget* grid = window_.coverGrid().pane()) grid->update();
    };
    hooks.showComicInfo = [this](ManagedObject* comic) { showComicInfo(comic); };
    hooks.showMultiComicInfo = [this](const QList<ManagedObject*>& comics) { showMultiComicInfo(comics); };
    hooks.importAccessoryView = w_->accessory.get();
    hooks.libraryFolder = window_.appDelegate().applicationSupportFolder();
    commands_ = std::make_unique<LibraryComicCommands>(context_, w_->prompter, w_->panels, w_->fileManager,
                                                       w_->trash, documents_, std::move(hooks));
    // The navigator is shared by all reading windows and is not tied to this object's lifetime, so
    // the destructor has to withdraw it.
    ComicWindowController::setReadingNavigator(commands_->readingNavigator());
    // The info editors step through the comics the window shows.
    w_->editorHooks = std::make_unique<LibraryEditorHooks>(LibraryEditorHooks::Order{
        [this](ManagedObject* comic) { return commands_->previousComicBookFor(comic); },
        [this](ManagedObject* comic) { return commands_->nextComicBookFor(comic); },
        [this] { window_.chain().sortComics(); }});

    // Opening.
    TSRAppWindowTableView* table = window_.oDatabaseTableView();
    connect(table, &TSRAppWindowTableView::rowDoubleClicked, this,
            [this](int row) { commands_->tableDoubleAction(row); });
    connect(&window_, &LibraryWindowController::openComicRequested, this,
            &LibraryWindowCommands::openFirstSelectedLater);
    connect(&window_.coverGrid(), &CoverGridController::openTriggered, this,
            [this](ManagedObject* comic) { commands_->openComics({comic}); });
    connect(&window_.chain().oComicsController(), &ArrayController::selectionIndexesChanged, this,
            &LibraryWindowCommands::selectionChanged);
    // The signal reports changes only; this call sets the cover's open button for the selection
    // that exists already.
    selectionChanged();

    // Removal, the context menus.
    const auto canClear = [this] { return commands_->canClearComics(); };
    // Both lambdas hold nothing but this object and are copied into the callbacks below. They ask
    // the commands at call time, and removalCommand turns the two answers into one ComicRemoval.
    const auto canRemove = [this] { return commands_->canRemoveComicsFromList(); };
    table->setRemovalQueries(canClear, canRemove);
    connect(table, &TSRAppWindowTableView::removeComicsRequested, this, &LibraryWindowCommands::performRemoval);
    connect(&window_.coverGrid(), &CoverGridController::deleteTriggered, this,
            [this, canClear, canRemove] { performRemoval(removalCommand(canClear, canRemove)); });
    table->setCommandHooks([this](LibraryComicCommand command) { return validate(command); },
                           [this](LibraryComicCommand command, int tag) { perform(command, tag); });
    // The grid keeps this one menu for good, and only its contents change. Filling it in
    // aboutToShow makes the items match the selection at the moment of the click.
    w_->gridMenu = std::make_unique<QMenu>();
    connect(w_->gridMenu.get(), &QMenu::aboutToShow, this, [this] {
        w_->gridMenu->clear();
        delete w_->gridMenuSource;
        QMenu* made = window_.oDatabaseTableView()->contextualMenu();
        // The grid's menu shares the actions and does not copy them, so the menu they come from is
        // kept.
        w_->gridMenuSource = made;
        if (made) w_->gridMenu->addActions(made->actions());
    });
    window_.coverGrid().setContextMenu(w_->gridMenu.get());
    // The list button pressed with Alt allows one removal from the library.
    connect(window_.oListButton(), &QAbstractButton::pressed, this, [this] {
        // Read on press because the click that follows reaches the window's doAddListButton, which
        // clears the Alt flag.
        if (window_.listButtonAlternateKeyFlag()) commands_->setListButtonAlternateKeyFlag(true);
    });

    buildComicsMenu();

    // Files dropped on a list of the source list go to the same imports.
    window_.lists().setImportHooks(
        [this] { return commands_->imports().isImportRunning() || ComicIndexer::sharedInstance().isBusyFlag(); },
        [this](const QStringList& paths, ManualGroup* list, int delayMs) {
            commands_->dropItemsFromPaths(paths, list, delayMs);
        });

    // Files dropped on the window. The table takes drags itself (to reorder
    // a reading list), and Qt gives a drag only to the first widget under
    // the pointer that takes drops: files dragged over the table or the grid
    // are caught on their way there.
    window_.window()->setAcceptDrops(true);
    // The same list is used to take the filters off in the destructor, so a new drop target
    // belongs in dropTargets() alone.
    for (QWidget* target : dropTargets()) target->installEventFilter(this);
}

// The table and the grid are named by their viewports because drag events over a scroll area go to
// its viewport.
QList<QWidget*> LibraryWindowCommands::dropTargets() const {
    return {window_.window(), window_.oDatabaseTableView()->viewport(),
            window_.coverGrid().oCoverArtworkMatrix()->viewport()};
}

// Runs while the window's views still exist: LibraryWindowController resets this object before its
// window. The views must let go of the menu, the hooks and the filter here, since they outlive
// this object.
LibraryWindowCommands::~LibraryWindowCommands() {
    // The editor hooks call commands_ for the previous and next comic, so they go before it does.
    w_->editorHooks.reset();
    // Cleared only if it is still this object's navigator, so one installed later by another owner
    // stays in place.
    if (ComicWindowController::readingNavigator() == commands_->readingNavigator())
        ComicWindowController::setReadingNavigator(nullptr);
    // The menu is owned by w_ and is about to be deleted.
    window_.coverGrid().setContextMenu(nullptr);
    window_.lists().setImportHooks({}, {});
    delete w_->gridMenuSource;
    // The Edit menu would otherwise keep the item after the code behind it has gone.
    if (w_->editRemove) delete w_->editRemove;
    for (QWidget* target : dropTargets())
        if (target) target->removeEventFilter(this);
    commands_.reset();
}

ImportAccessoryView* LibraryWindowCommands::importAccessoryView() const { return w_->accessory.get(); }
QMenu* LibraryWindowCommands::comicsMenu() const { return w_->comicsMenu; }
QMenu* LibraryWindowCommands::gridContextMenu() const { return w_->gridMenu.get(); }
// Gives null for a command that has no item in the Comics menu, such as OpenComic.
QAction* LibraryWindowCommands::action(LibraryComicCommand command) const {
    return w_->actions.value(int(command));
}

// Goes through the arranged objects, so the comics come filtered and in the sort order on display.
QList<ManagedObject*> LibraryWindowCommands::arrangedComics() const {
    return w_->shown.of(window_.chain().oComicsController().arrangedObjects());
}

// ---------------------------------------------------------------------------
// Commands

bool LibraryWindowCommands::validate(LibraryComicCommand command) const {
    return commands_->validateMenuItem(command, fullScreenOrModal());
}

// Validates again even when a menu did so before, because shortcuts reach items that
// enableComicsMenu has switched on regardless of the selection.
void LibraryWindowCommands::perform(LibraryComicCommand command, int tag) {
    if (!validate(command)) return;
    LibraryComicCommands& c = *commands_;
    switch (command) {
    case C::OpenComic: c.doOpenComic(); break;
    case C::OpenComics: c.doOpenComics(); break;
    case C::ShowComicInfoPanel: c.doShowComicInfoPanel(); break;
    case C::ClearComics:
        // Asking canClearComics uses up the list button's Alt permission, so it is asked once,
        // directly before the removal.
        if (c.canClearComics()) c.doClearComics();
        break;
    case C::ClearComicsFromManualList:
        if (c.canClearComics()) c.doClearComicsFromManualList();
        break;
    case C::RemoveComicsFromManualList: c.doRemoveComicsFromManualList(); break;
    case C::MarkComicsAsUnread: c.doMarkComicsAsUnread(); break;
    case C::SetMyRating: c.doSetMyRating(tag); break;
    case C::ShowComicFile: c.doShowComicFile(); break;
    case C::ConvertComicToCBZ: c.doConvertComicToCBZ(); break;
    case C::SyncComicTags: c.doSyncComicTags(); break;
    case C::ImportComicInfoXMLTags: c.doImportComicInfoXMLTags(); break;
    case C::SelectIndexingPathForImport: c.doSelectIndexingPathForImport(); break;
    }
}

// Checks the full-screen and modal state only. A caller must have settled the removal through the
// rule first; asking again here would find the Alt permission spent.
void LibraryWindowCommands::performRemoval(ComicRemoval removal) {
    if (fullScreenOrModal()) return;
    // The rule was asked already (it consumed the list button's Alt permission).
    switch (removal) {
    case ComicRemoval::None: break;
    case ComicRemoval::ClearComics: commands_->doClearComics(); break;
    case ComicRemoval::ClearComicsFromManualList: commands_->doClearComicsFromManualList(); break;
    case ComicRemoval::RemoveComicsFromManualList: commands_->doRemoveComicsFromManualList(); break;
    }
}

void LibraryWindowCommands::openFirstSelectedLater() {
    // After the key or the click that asked has been handled; repeats while
    // waiting open once.
    if (w_->openPending) return;
    // Three presses of Return before the event loop turns find the flag set after the first and so
    // open the comic once.
    w_->openPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the command runs, so that a request made while the comic is being opened
        // queues a new call and is not lost. The timer has this object as its context and does not
        // fire after its destruction.
        w_->openPending = false;
        perform(C::OpenComic);
    });
}

void LibraryWindowCommands::selectionChanged() {
    window_.coverOpenButton()->setEnabled(window_.chain().oComicsController().selectionIndexes().count() > 0);
}

void LibraryWindowCommands::showComicInfo(ManagedObject* comic) {
    // One shared editor serves all comics; it is given its comic before it is shown.
    ComicInfoWindowController& editor = ComicInfoWindowController::sharedInstance();
    editor.setComicBook(comic);
    editor.showWindow();
}

void LibraryWindowCommands::showMultiComicInfo(const QList<ManagedObject*>& comics) {
    MultiComicInfoWindowController& editor = MultiComicInfoWindowController::sharedInstance();
    editor.setComicsBeingEdited(comics);
    editor.showWindow();
}

// ---------------------------------------------------------------------------
// Menus

void LibraryWindowCommands::buildComicsMenu() {
    QMenuBar* bar = window_.window()->menuBar();
    QMenu* menu = bar->addMenu(L("&Comics"));
    menu->setObjectName(QStringLiteral("comicsMenu"));
    w_->comicsMenu = menu;
    // Makes one item and records it in actions, where validateComicsMenu finds it. Items that are
    // added to the menu in another way are not validated.
    const auto add = [this, menu](C command, const QString& title, const QKeySequence& shortcut) {
        QAction* action = menu->addAction(title);
        action->setObjectName(libraryComicCommandIdentifier(command));
        action->setData(libraryComicCommandIdentifier(command));
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, [this, command] { perform(command); });
        w_->actions.insert(int(command), action);
        return action;
    };
    for (const MenuItem& item : comicsMenuItems()) {
        add(item.command, L(item.title), item.shortcut);
        if (item.command == C::MarkComicsAsUnread) {
            QMenu* rating = menu->addMenu(L("My Rating"));
            rating->setObjectName(QStringLiteral("ratingMenu"));
            for (int tag = 0; tag <= 5; ++tag) {
                // Repeats the star character tag times: tag 3 gives three stars. Tag 0 would give
                // an empty title, so it reads "None".
                QAction* star = rating->addAction(tag == 0 ? L("None") : QString(tag, QChar(0x2605)));
                star->setData(tag);
                connect(star, &QAction::triggered, this, [this, tag] { perform(C::SetMyRating, tag); });
            }
            // The submenu's own action stands for SetMyRating, so validating that one entry
            // enables or disables all six ratings together.
            w_->actions.insert(int(C::SetMyRating), rating->menuAction());
        }
        if (item.command == C::OpenComics || item.command == C::ConvertComicToCBZ) menu->addSeparator();
    }
    // The enabled states hold only while the menu is open: set here from the current selection,
    // and lifted again when it hides.
    connect(menu, &QMenu::aboutToShow, this, &LibraryWindowCommands::validateComicsMenu);
    // Between two openings the keys reach every item, which validates itself.
    connect(menu, &QMenu::aboutToHide, this, &LibraryWindowCommands::enableComicsMenu);
}

void LibraryWindowCommands::validateComicsMenu() {
    for (auto it = w_->actions.begin(); it != w_->actions.end(); ++it)
        it.value()->setEnabled(validate(C(it.key())));
}

// A disabled QAction does not answer its shortcut. If an item stayed disabled from the last
// opening, its key would be dead even after a suitable comic had been selected; perform() still
// refuses what may not run.
void LibraryWindowCommands::enableComicsMenu() {
    for (QAction* action : std::as_const(w_->actions)) action->setEnabled(true);
}

void LibraryWindowCommands::installEditItems() {
    QMenuBar* bar = window_.window()->menuBar();
    QAction* before = ApplicationMenus::editInsertionPoint(bar);
    QMenu* edit = ApplicationMenus::menuIn(bar, QStringLiteral("editMenu"));
    // Without the application menus there is nowhere to insert, and a second call finds editRemove
    // set and adds nothing.
    if (!before || !edit || w_->editRemove) return;
    auto* remove = new QAction(removalTitle(ComicRemoval::ClearComics), edit);
    remove->setObjectName(QStringLiteral("removeComics"));
    edit->insertAction(before, remove);
    w_->editRemove = remove;
    // Choosing the item asks the consuming queries, unlike the opening of the menu below, and
    // passes the answer straight to performRemoval.
    connect(remove, &QAction::triggered, this, [this] {
        performRemoval(removalCommand([this] { return commands_->canClearComics(); },
                                      [this] { return commands_->canRemoveComicsFromList(); }));
    });
    connect(edit, &QMenu::aboutToShow, this, [this] {
        if (!w_->editRemove) return;
        // Asked without consuming the list button's Alt permission.
        const LibraryComicState state = commands_->state(fullScreenOrModal());
        // Applies the rules to a state taken just now, so opening the menu only sets the title and
        // the enabled flag.
        const ComicRemoval removal = removalRule(LibraryComicRules::canClearComics(state),
                                                 LibraryComicRules::canRemoveComicsFromList(state));
        w_->editRemove->setText(removalTitle(removal));
        w_->editRemove->setEnabled(removal != ComicRemoval::None && state.selectedCount > 0 &&
                                   !state.fullScreenOrModal);
    });
}

// The window function is called when Import is chosen and not when the handler is installed, so
// installing does not create a library window.
void installImportCommand(ApplicationMenus& menus, std::function<LibraryWindowCommands&()> window) {
    menus.setHandler(ApplicationAction::Import,
                     [window] { window().perform(LibraryComicCommand::SelectIndexingPathForImport); });
    // Leaves the window function alone: validating the item must not bring a library window into
    // being.
    menus.setValidator(ApplicationAction::Import, [](QAction*) { return !fullScreenOrModal(); });
}

// ---------------------------------------------------------------------------
// Drops

bool LibraryWindowCommands::acceptsDrag(const QMimeData* data) const {
    // Comics dragged out of this library are in it already.
    if (data && data->hasFormat(QString::fromLatin1(ComicDragPayload::kComicBookDragType))) return false;
    return commands_->draggingEntered(!VLMSourceListManager::localPaths(data).isEmpty());
}

// Asks again on the drop, because an import may have started since the drag entered.
bool LibraryWindowCommands::dropFiles(const QMimeData* data) {
    if (!acceptsDrag(data)) return false;
    return commands_->performDragOperation(VLMSourceListManager::localPaths(data));
}

// Sees the drag events of the window and of both viewports before they do. Taking one returns true
// and ends its way; breaking out of the switch leaves it to the watched widget.
bool LibraryWindowCommands::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // A drag that enters or moves is a QDragMoveEvent, itself a QDropEvent.
        auto* drop = static_cast<QDropEvent*>(event);
        // Over a view, only files are the window's; the rest is the view's own.
        const QMimeData* data = drop->mimeData();
        // A table row dragged to a new place in a reading list carries the comic type and so
        // passes on to the table. For the window itself there is no such exception, and
        // acceptsDrag gives the answer.
        if (watched != window_.window() &&
            (VLMSourceListManager::localPaths(data).isEmpty() ||
             data->hasFormat(QString::fromLatin1(ComicDragPayload::kComicBookDragType))))
            break;
        // Entering and moving only ask whether the files would be taken; the drop alone starts the
        // import.
        const bool taken = event->type() == QEvent::Drop ? dropFiles(data) : acceptsDrag(data);
        if (taken) {
            // Reported as a copy whatever the source proposed, so a file manager does not treat
            // its files as moved away.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        // Handled even when refused, so the view underneath does not give the drag an answer of
        // its own.
        return true;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vlm
