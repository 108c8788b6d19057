/*
 * Connects the source list, the list commands and the comics table. The constructor builds the
 * model, its manager and the view, then connects the window's requests, the table's column and
 * sort signals and the group notices to the methods below. Work flows two ways: a selected list
 * sets up the table through applyTableLayoutOfGroup(), and user changes in the table are written
 * back to the selected list by the two update methods. Those writes run under an undo pause, so
 * they leave no undo steps.
 */
#include "librarywindow/window/LibraryWindowLists.h"

#include <QGuiApplication>
#include <QScrollArea>
#include <cstdio>

#include "library/Group.h"
#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "librarywindow/logic/ComicDisplayOrders.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/GroupArrayController.h"
#include "librarywindow/logic/LibraryImports.h"
#include "librarywindow/logic/StatusColumnLayout.h"
#include "librarywindow/logic/UndoSteps.h"
#include "librarywindow/logic/VLMSourceListManager.h"
#include "librarywindow/views/TSRAppWindowTableView.h"
#include "librarywindow/views/VLMSourceList.h"
#include "librarywindow/window/LibraryWindowCommands.h"
#include "librarywindow/window/LibraryWindowController.h"
#include "librarywindow/window/VLMAppWindow.h"
#include "platform/ManagedObjectContext.h"
#include "platform/NotificationNames.h"

namespace vlm {

namespace {

// kTitle and kStatus are column identifiers; kIdentifier is the key under which a column's map
// holds its identifier.
const QString kTitle = QStringLiteral("title");
const QString kStatus = QStringLiteral("status");
const QString kIdentifier = QStringLiteral("identifier");

// Keeps the order of the values but drops those that hold no record, so the result can be shorter
// than the input.
QList<ManagedObject*> records(const QVariantList& values) {
    QList<ManagedObject*> out;
    out.reserve(values.size());
    for (const QVariant& v : values)
        if (auto* record = objectFromValue<ManagedObject>(v)) out.push_back(record);
    return out;
}

// A stored layout without the title column gets it back in second place.
QVariantList withTitleColumn(QVariantList columns, const TSRAppWindowTableView& table) {
    for (const QVariant& column : columns)
        if (column.toMap().value(kIdentifier).toString() == kTitle) return columns;
    // The title's definition comes from the table's own columns; if they have none either, the
    // layout goes back as it was stored.
    for (const QVariant& column : table.awakeFromNibTableColumns())
        if (column.toMap().value(kIdentifier).toString() == kTitle) {
            // The index is clamped for an empty layout: with no columns the title goes in at 0,
            // otherwise at 1, so status, issue becomes status, title, issue.
            columns.insert(std::min<qsizetype>(1, columns.size()), column);
            break;
        }
    return columns;
}

}  // namespace

// The manager takes a reference to the group controller, so groups_ has to be built before
// manager_.
LibraryWindowLists::LibraryWindowLists(LibraryWindowController& window, ManagedObjectContext& context,
                                       QObject* parent)
    : QObject(parent),
      window_(window),
      context_(context),
      groups_(std::make_unique<GroupArrayController>(context)),
      manager_(std::make_unique<VLMSourceListManager>(*groups_)) {
    ComicFilterChain& chain = window_.chain();
    VLMSourceListManager::Hooks hooks;
    // Runs when the manager asks, so it reads the selection of that moment. It hands out object
    // IDs instead of record pointers, and holds the chain by reference, so the window's chain must
    // outlive the manager.
    hooks.selectedComics = [&chain] {
        QVector<ManagedObjectID> ids;
        for (ManagedObject* comic : records(chain.oComicsController().selectedObjects()))
            ids.push_back(comic->objectID());
        return ids;
    };
    hooks.tableColumns = [this] { return interfaceDefinitionColumns(); };
    // Files dropped on a list go to the window's import: the window's commands
    // install those hooks (setImportHooks) once they exist.
    manager_->setHooks(std::move(hooks));

    // Made without a parent: the pane takes it over just below, through setWidget() or
    // setParent(). sourceList_ is a QPointer and turns null if the pane deletes the view first.
    sourceList_ = new VLMSourceList;
    sourceList_->setManager(manager_.get());
    if (auto* pane = qobject_cast<QScrollArea*>(window_.sourceListPane())) {
        pane->setFrameShape(QFrame::NoFrame);
        pane->setWidget(sourceList_);
    } else {
        sourceList_->setParent(window_.sourceListPane());
    }
    // An empty run picks the default for the platform. This call also creates editing_, which both
    // smart-list commands dereference without a check.
    setEditorRun({});

    connect(&window_, &LibraryWindowController::addListRequested, this, [this] { doAddList(); });
    connect(&window_, &LibraryWindowController::addListFromSelectionRequested, this,
            [this] { doAddListFromSelection(); });
    connect(&window_, &LibraryWindowController::addSmartListRequested, this, [this] { doAddSmartList(); });
    TSRAppWindowTableView* table = window_.oDatabaseTableView();
    connect(table, &CTXTableView::columnMoved, this, &LibraryWindowLists::updateTableColumnsOfSelectedGroup);
    connect(table, &CTXTableView::columnResized, this, &LibraryWindowLists::updateTableColumnsOfSelectedGroup);
    connect(table, &TSRAppWindowTableView::sortClicked, this,
            &LibraryWindowLists::updateSortDescriptorsOfSelectedGroup);

    // The window controller applies the list to the chain first (it observes
    // the notice from before this object was made).
    observers_.add(QString::fromLatin1(ZEPHGroupSelectionDidChangeNotification), nullptr,
                   [this](const Notification& notice) {
                       applyTableLayoutOfGroup(GroupArrayController::groupOfNotification(notice.userInfo));
                   });
    // The cast gives null for a group that is not a smart list, and userEditSmartGroup() answers
    // null with false.
    observers_.add(QString::fromLatin1(ZEPHSmartGroupEditNotification), nullptr, [this](const Notification& notice) {
        userEditSmartGroup(dynamic_cast<SmartGroup*>(GroupArrayController::groupOfNotification(notice.userInfo)));
    });

    // A list names its action by one of these selectors; performActionOfGroup() looks it up when
    // the list's layout is applied.
    registerAction(QStringLiteral("doToggleBrowser:"), [this] { window_.doToggleBrowser(); });
    registerAction(QStringLiteral("toggleArtworkThumbnails:"), [this] { window_.toggleArtworkThumbnails(); });
    registerAction(QStringLiteral("doToggleSingleComicCover:"), [this] { window_.doToggleSingleComicCover(); });
}

// Members are destroyed after this body, so manager_ and groups_ still exist while the view is
// deleted. If the pane has deleted the view already, the pointer is null and the delete does
// nothing.
LibraryWindowLists::~LibraryWindowLists() {
    // The view goes before the model it shows.
    delete sourceList_.data();
}

void LibraryWindowLists::setEditorRun(SmartGroupEditing::EditorRun run) {
    // On the offscreen platform nobody could answer a modal editor: it is
    // cancelled at once, as alerts are declined there.
    if (!run && QGuiApplication::platformName() == QLatin1String("offscreen"))
        run = [](SmartGroupEditor&) {
            std::fputs("The smart-list editor is not shown on the offscreen platform: cancelled.\n", stderr);
            return 0;
        };
    editing_ = std::make_unique<SmartGroupEditing>(context_, window_.window(), std::move(run));
}

// Sets two hooks in place, so the selection and column hooks from the constructor stay as they
// are.
void LibraryWindowLists::setImportHooks(std::function<bool()> importRunning,
                                        std::function<void(const QStringList&, ManualGroup*, int)> importPathsLater) {
    manager_->hooks().importRunning = std::move(importRunning);
    manager_->hooks().importPathsLater = std::move(importPathsLater);
}

// ---------------------------------------------------------------------------
// Commands

ManualGroup* LibraryWindowLists::doAddList() {
    ManualGroup* list = GroupCommands(context_).doAddList(interfaceDefinitionColumns());
    if (list) manager_->selectAndEditGroup(list);
    return list;
}

// The selected comics are read before the new list is selected, because selecting a list applies
// it to the chain they come from.
ManualGroup* LibraryWindowLists::doAddListFromSelection() {
    const QList<ManagedObject*> selected = records(window_.chain().oComicsController().selectedObjects());
    ManualGroup* list = GroupCommands(context_).doAddListFromSelection(selected, interfaceDefinitionColumns());
    if (list) manager_->selectAndEditGroup(list);
    return list;
}

// Null when the editing step gives no list, for instance after a cancel; rows, focus and selection
// are then left alone.
SmartGroup* LibraryWindowLists::doAddSmartList() {
    SmartGroup* list = editing_->doAddSmartList(interfaceDefinitionColumns());
    if (!list) return nullptr;
    manager_->reloadGroups();
    sourceList_->setFocus(Qt::OtherFocusReason);
    manager_->selectGroup(list);  // the selection applies it
    return list;
}

// Returns false, with nothing reloaded, for null, for a default list and when the editor does not
// accept the rules.
bool LibraryWindowLists::userEditSmartGroup(SmartGroup* group) {
    if (!group || group->isDefault() || !editing_->userEditSmartGroup(*group)) return false;
    manager_->reloadGroups();
    sourceList_->setFocus(Qt::OtherFocusReason);
    if (manager_->selectedGroup() != group) {
        manager_->selectGroup(group);  // the selection applies it
    } else {
        // The list is selected already, so both parts of what a selection does, filter and table
        // layout, are run directly.
        window_.chain().applyPredicateFromGroup(group);
        applyTableLayoutOfGroup(group);
    }
    return true;
}

// Skips headings and rows without a group; if no row has the library priority, nothing is
// selected.
void LibraryWindowLists::selectInitialGroup() {
    // The window shows the whole library from the start; the library list's
    // row is selected for it without asking the window to show it again.
    for (const SourceListRow& row : manager_->rows())
        if (!row.isHeading() && row.group && row.group->priority() == Group::kLibraryPriority) {
            manager_->selectGroupQuietly(row.group);
            window_.chain().applyPredicateFromGroup(row.group);
            applyTableLayoutOfGroup(row.group);
            return;
        }
}

// ---------------------------------------------------------------------------
// The table and the selected list

GroupCommands::Columns LibraryWindowLists::interfaceDefinitionColumns() const {
    // The same definitions serve new lists, lists without a stored layout and the return of a
    // missing title column.
    return window_.oDatabaseTableView()->awakeFromNibTableColumns();
}

// With a null list the columns stay as they are, but the status column is still set for it and no
// action runs.
void LibraryWindowLists::applyTableLayoutOfGroup(Group* list) {
    TSRAppWindowTableView* table = window_.oDatabaseTableView();
    if (list) {
        // The pause ends with this block, so the list's action below runs with undo registration
        // as it was before.
        const UndoRegistrationPause noUndo(context_);
        // A missing layout and an empty one are treated alike. A title put back goes to the table
        // only; the list's stored columns are not rewritten here.
        const auto stored = list->tableColumns();
        if (stored && !stored->isEmpty())
            table->setTableColumns(withTitleColumn(*stored, *table));
        else
            list->setTableColumns(interfaceDefinitionColumns());
    }
    table->setStatusColumnLayout(StatusColumnLayout::forGroup(list));
    performActionOfGroup(list);
}

// Stores the whole layout after a move or a resize, whichever column changed; with no list
// selected nothing is stored.
void LibraryWindowLists::updateTableColumnsOfSelectedGroup() {
    Group* list = manager_->selectedGroup();
    if (!list) return;
    const UndoRegistrationPause noUndo(context_);
    list->setTableColumns(window_.oDatabaseTableView()->tableColumns());
}

void LibraryWindowLists::updateSortDescriptorsOfSelectedGroup(const QString& clickedIdentifier) {
    Group* list = manager_->selectedGroup();
    if (!list) return;
    ComicFilterChain& chain = window_.chain();
    ArrayController& comics = chain.oComicsController();
    const UndoRegistrationPause noUndo(context_);
    list->setSortDescriptors(comics.sortDescriptors());
    // Lists not ordered by hand need only the stored sort descriptors; the steps below change the
    // comics' places in the list.
    if (!StatusColumnLayout::isOrderedByHand(list)) return;
    if (clickedIdentifier == kStatus) {
        // Reversing changes the order data but not what the table shows, so the chain has to sort
        // again afterwards.
        ComicDisplayOrders::reverseDisplayOrderForGroup(list, records(comics.arrangedObjects()));
        chain.sortComics();
    } else {
        // The order now shown becomes the list's own: comics shown as C, A, B get rising numbers
        // in that sequence.
        chain.setIncreasingDisplayOrderForComics(comics.arrangedObjects());
    }
}

// Registering a selector a second time replaces its action.
void LibraryWindowLists::registerAction(const QString& selector, std::function<void()> action) {
    Group::registerKnownAction(selector);
    actions_.insert(selector, std::move(action));
}

// A null list, a list without a selector, an unregistered selector and an empty function all end
// here without effect.
void LibraryWindowLists::performActionOfGroup(Group* list) {
    const auto selector = list ? list->actionSelector() : std::nullopt;
    if (!selector) return;
    if (const auto it = actions_.constFind(*selector); it != actions_.constEnd() && *it) (*it)();
}

}  // namespace vlm
