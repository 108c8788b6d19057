// Invariants:
// - rows_ and items_ describe the same tree: rows_ lists the headings and
//   list nodes depth first, as the view shows them.
// - shown_ is the list whose selection was posted last, while its record
//   lives; the selection model selects its row whenever it has one.
#include "librarywindow/logic/VLMSourceListManager.h"

#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "library/Group.h"
#include "library/ManualGroup.h"
#include "librarywindow/logic/ComicDragPayload.h"
#include "librarywindow/logic/GroupArrayController.h"
#include "librarywindow/logic/SourceListDrops.h"
#include "platform/ManagedObjectContext.h"
#include "platform/NotificationNames.h"

namespace vlm {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// One list among the inserted, updated or deleted objects is enough. Changes that touch only other
// records, such as comics, therefore schedule no rebuild.
bool mentionsGroup(const Notification& notice) {
    for (const char* key : {InsertedObjectsKey, UpdatedObjectsKey, DeletedObjectsKey})
        for (const QVariant& v : notice.userInfo.value(QString::fromLatin1(key)).toList())
            if (objectFromValue<Group>(v)) return true;
    return false;
}

// Rows are compared position by position, so a list that only moved counts as a change. Lists are
// compared by address, which needs no access to a record that may be gone.
bool sameRows(const QVector<SourceListRow>& a, const QVector<SourceListRow>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].group != b[i].group || a[i].title != b[i].title ||
            a[i].iconName != b[i].iconName)
            return false;
    return true;
}

}  // namespace

VLMSourceListManager::VLMSourceListManager(GroupArrayController& groups, QObject* parent)
    : QAbstractItemModel(parent),
      groups_(groups),
      selection_(std::make_unique<QItemSelectionModel>(this)),
      root_(std::make_unique<SourceListItem>()) {
    connect(selection_.get(), &QItemSelectionModel::selectionChanged, this, [this] { selectionDidChange(); });
    connect(&groups_, &ArrayController::arrangedObjectsChanged, this, [this] { scheduleReload(); });
    observers_.add(QString::fromLatin1(ManagedObjectContextObjectsDidChangeNotification), &groups_.context(),
                   [this](const Notification& notice) {
                       if (mentionsGroup(notice)) scheduleReload();
                   });
    // The first build is done directly, not scheduled, so the tree is filled when the constructor
    // returns.
    reloadGroups();
}

VLMSourceListManager::~VLMSourceListManager() = default;

// ---------------------------------------------------------------------------
// The tree

void VLMSourceListManager::scheduleReload() {
    // Many changes in one turn collapse into a single rebuild. A direct reloadGroups() in the
    // meantime clears the flag, and the timer then finds nothing to do.
    if (reloadPending_) return;
    reloadPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (reloadPending_) reloadGroups();
    });
}

void VLMSourceListManager::reloadGroups() {
    reloadPending_ = false;
    const QVector<SourceListRow> before = rows_;
    // Asked before the rebuild: null here with shownRow at 0 or above means that the record has
    // died while its old row is still known.
    Group* shown = shownGroup();
    // Found by address only: the record may be gone already.
    const int shownRow = SourceListSections::rowOfGroup(before, shown_);

    // A renamed list takes its new place.
    groups_.rearrangeObjects();
    QVector<SourceListRow> rows = SourceListSections::rows(groups_.arrangedGroups());
    // Nothing shown changed (a list's layout was stored, the library saved):
    // the tree stays, and so does a name being edited.
    if (sameRows(rows, before) && !before.isEmpty()) return;

    // The reset must begin before the old items are freed, because every index handed out carries
    // a raw pointer to its item. The items and rows_ are replaced together inside the reset, so
    // the view never sees one without the other.
    beginResetModel();
    editing_ = nullptr;
    root_ = std::make_unique<SourceListItem>();
    rows_ = std::move(rows);
    // Lists are hung under the heading seen last, so the rows must start with a heading; a list
    // row ahead of it would have no parent to go to.
    SourceListItem* heading = nullptr;
    for (const SourceListRow& row : rows_) {
        if (row.isHeading()) {
            root_->appendChild(SourceListItem::itemWithTitle(row.title, row.identifier));
            heading = root_->childAt(root_->childCount() - 1);
            continue;
        }
        auto item = SourceListItem::itemWithTitle(row.title, row.identifier, Group::imageNamed(row.iconName));
        item->setRepresentedObject(row.group);
        heading->appendChild(std::move(item));
    }
    endResetModel();

    // A model reset empties the selection model without a selectionChanged signal, so the row has
    // to be selected again here. It is done silently because the shown list is still the same one.
    if (shown && indexOfGroup(shown) >= 0) {
        selectRowSilently(modelIndexOfGroup(shown));
    } else if (shownRow >= 0) {
        // The shown list is gone: its nearest neighbour takes its place.
        Group* next = SourceListSections::groupToSelectAfterDeleting(before, shownRow);
        // Forgetting the old list first keeps selectionDidChange() from storing the window's
        // selected comics in a list that has left the tree. The selection of the neighbour is then
        // posted as usual.
        setShown(nullptr);
        if (next && indexOfGroup(next) >= 0) selectGroup(next);
    }
}

SourceListItem* VLMSourceListManager::itemAt(const QModelIndex& index) const {
    // The model check keeps a foreign index from having its pointer cast to an item. An index of
    // this model is good only until the next rebuild frees the items.
    return index.isValid() && index.model() == this ? static_cast<SourceListItem*>(index.internalPointer()) : nullptr;
}

Group* VLMSourceListManager::groupAt(const QModelIndex& index) const {
    SourceListItem* item = itemAt(index);
    return item ? item->representedObject() : nullptr;
}

bool VLMSourceListManager::isHeading(const QModelIndex& index) const {
    SourceListItem* item = itemAt(index);
    return item && item->parent() == root_.get();
}

// Counts each heading as one row, then its lists. With two lists under the first heading and three
// under the second, the second list of the second section is 1 + 2 + 1 + 1 = row 5.
int VLMSourceListManager::flatRowOf(const QModelIndex& index) const {
    SourceListItem* item = itemAt(index);
    if (!item) return -1;
    int row = 0;
    for (int h = 0; h < root_->childCount(); ++h) {
        const SourceListItem* heading = root_->childAt(h);
        if (heading == item) return row;
        ++row;
        if (item->parent() == heading) return row + item->row();
        row += heading->childCount();
    }
    return -1;
}

// The inverse of flatRowOf(). With sections of two and three lists, row 5 becomes 4 after the
// first heading and 2 after its lists, then 1 after the second heading: that section's second
// list. A row of -1, which stands for a list without a node, gives an invalid index.
QModelIndex VLMSourceListManager::indexOfFlatRow(int row) const {
    for (int h = 0; h < root_->childCount(); ++h) {
        SourceListItem* heading = root_->childAt(h);
        if (row < 0) break;
        if (row == 0) return createIndex(heading->row(), 0, heading);
        --row;
        if (row < heading->childCount()) return createIndex(row, 0, heading->childAt(row));
        row -= heading->childCount();
    }
    return {};
}

int VLMSourceListManager::indexOfGroup(const Group* group) const {
    return group ? SourceListSections::rowOfGroup(rows_, group) : -1;
}

QModelIndex VLMSourceListManager::modelIndexOfGroup(const Group* group) const {
    return indexOfFlatRow(indexOfGroup(group));
}

SourceListItem* VLMSourceListManager::itemForGroup(const Group* group) const {
    return itemAt(modelIndexOfGroup(group));
}

void VLMSourceListManager::reloadItemForGroup(Group* group) {
    const QModelIndex index = modelIndexOfGroup(group);
    SourceListItem* item = itemAt(index);
    // A null list has no item, so the test for the item must come before the list is asked for its
    // priority. The library's row keeps the title it was built with.
    if (!item || group->priority() == Group::kLibraryPriority) return;
    item->setTitle(group->name());
    // The title changes in both rows_ and the item, or the next sameRows() would compare against a
    // stale name. The node keeps its position until a rebuild sorts it.
    rows_[indexOfGroup(group)].title = group->name();
    emit dataChanged(index, index);
}

// ---------------------------------------------------------------------------
// Selection

Group* VLMSourceListManager::shownGroup() const { return shownHold_.expired() ? nullptr : shown_; }

// The raw address outlives the record on purpose: reloadGroups() uses it to look up the old row.
// The weak pointer tells whether the address may still be dereferenced, so other code goes through
// shownGroup().
void VLMSourceListManager::setShown(Group* group) {
    shown_ = group;
    shownHold_ = group ? group->weak_from_this() : std::weak_ptr<KeyValueCoding>();
}

Group* VLMSourceListManager::selectedGroup() const {
    const QModelIndexList selected = selection_->selectedIndexes();
    return selected.isEmpty() ? nullptr : groupAt(selected.front());
}

// setCurrentIndex() emits selectionChanged before it returns, so selectionDidChange() runs while
// the counter is raised and does nothing. The view still receives the signal and redraws.
void VLMSourceListManager::selectRowSilently(const QModelIndex& index) {
    ++silent_;
    selection_->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    --silent_;
}

void VLMSourceListManager::selectGroup(Group* group) {
    const QModelIndex index = modelIndexOfGroup(group);
    if (!index.isValid() || selection_->isSelected(index)) return;
    selection_->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void VLMSourceListManager::selectGroupQuietly(Group* group) {
    const QModelIndex index = modelIndexOfGroup(group);
    if (!index.isValid()) return;
    // The shown list is set by hand because the silent selection skips selectionDidChange(). For
    // the same reason the list left does not store its selected comics here.
    setShown(group);
    selectRowSilently(index);
}

void VLMSourceListManager::selectAndEditGroup(Group* group) {
    // A rebuild still waiting would reset the model under the editor about to open, so it is done
    // now. The index is taken afterwards, since a rebuild invalidates earlier ones.
    if (reloadPending_ || indexOfGroup(group) < 0) reloadGroups();
    const QModelIndex index = modelIndexOfGroup(group);
    if (!index.isValid()) return;
    editing_ = itemAt(index);
    edited_ = group;
    selectGroup(group);
    emit editRequested(index);
}

void VLMSourceListManager::selectionDidChange() {
    if (silent_) return;
    Group* now = selectedGroup();
    Group* shown = shownGroup();
    if (!now) {
        // Nothing selected by a click: the shown list stays selected.
        if (shown && indexOfGroup(shown) >= 0) selectRowSilently(modelIndexOfGroup(shown));
        return;
    }
    if (now == shown) return;
    // The hook is asked before the notification goes out, while the window has not yet been told
    // of the new list and its selected comics still belong to the old one.
    if (shown && hooks_.selectedComics) shown->setSelectedMembers(hooks_.selectedComics());
    // Set before posting, so that an observer that selects the same list again causes no second
    // notification.
    setShown(now);
    GroupArrayController::postGroupNotification(QString::fromLatin1(ZEPHGroupSelectionDidChangeNotification), now);
}

// ---------------------------------------------------------------------------
// Editing, deleting, the context menu

bool VLMSourceListManager::sourceListShouldEndEditing(const QModelIndex& index, const QString& text) {
    Group* group = groupAt(index);
    // False means that the row has no list or a built-in one. A text that renameGroup() does not
    // take still ends the editing with true, and the old title stays.
    if (!group || group->isDefault()) return false;
    if (GroupCommands(groups_.context()).renameGroup(*group, text)) reloadItemForGroup(group);
    return true;
}

void VLMSourceListManager::sourceListDidEndEditing() {
    // The list is copied out and both fields are cleared before the rebuild. Afterwards the
    // pointer is looked up in the new rows before it is selected, as the list may have disappeared
    // while its name was edited.
    Group* group = edited_;
    edited_ = nullptr;
    editing_ = nullptr;
    // The list may have moved with its new name.
    reloadGroups();
    if (group && indexOfGroup(group) >= 0) selectGroup(group);
}

bool VLMSourceListManager::deleteGroupAt(const QModelIndex& index) {
    Group* group = groupAt(index);
    // Tree rows include the headings, so the index row cannot be passed on; the controller needs
    // the list's position in its own order. The list is not touched after the deletion.
    if (!group || !groups_.deleteRows(IndexSet{groups_.positionOfGroup(group)})) return false;
    reloadGroups();
    return true;
}

QVector<SourceListMenuItem> VLMSourceListManager::contextMenuItems(const QModelIndex& index) const {
    Group* group = groupAt(index);
    return group ? groups_.contextualMenuForRow(groups_.positionOfGroup(group)) : QVector<SourceListMenuItem>();
}

void VLMSourceListManager::editSmartGroupAt(const QModelIndex& index) {
    Group* group = groupAt(index);
    if (group && !group->isDefault()) groups_.editSmartGroup(group);
}

// ---------------------------------------------------------------------------
// The item model

QModelIndex VLMSourceListManager::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    // An invalid parent stands for the hidden root, whose children are the headings. The item's
    // address goes into the index, and itemAt() reads it back.
    SourceListItem* item = parent.isValid() ? itemAt(parent) : root_.get();
    SourceListItem* child = item ? item->childAt(row) : nullptr;
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex VLMSourceListManager::parent(const QModelIndex& child) const {
    SourceListItem* item = itemAt(child);
    SourceListItem* parent = item ? item->parent() : nullptr;
    // The root has no index of its own, so a heading reports an invalid parent, matching what
    // index() expects for the top level.
    return parent && parent != root_.get() ? createIndex(parent->row(), 0, parent) : QModelIndex();
}

int VLMSourceListManager::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return root_->childCount();
    if (parent.column() != 0) return 0;
    SourceListItem* item = itemAt(parent);
    return item ? item->childCount() : 0;
}

int VLMSourceListManager::columnCount(const QModelIndex&) const { return 1; }

QVariant VLMSourceListManager::data(const QModelIndex& index, int role) const {
    SourceListItem* item = itemAt(index);
    if (!item) return {};
    switch (role) {
    case Qt::DisplayRole: return item->title();
    case Qt::EditRole: {
        Group* group = item->representedObject();
        return group ? group->name() : item->title();
    }
    case Qt::DecorationRole: return item->hasIcon() ? QVariant(item->icon()) : QVariant();
    case Qt::ToolTipRole: return item->parent() != root_.get() ? QVariant(item->title()) : QVariant();
    case IsHeadingRole: return item->parent() == root_.get();
    case BadgeRole: return item->badgeValue();
    default: return {};
    }
}

bool VLMSourceListManager::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    // No dataChanged is emitted here; reloadItemForGroup() does that when the rename took effect.
    return sourceListShouldEndEditing(index, value.toString());
}

Qt::ItemFlags VLMSourceListManager::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::ItemIsDropEnabled;  // empty space
    SourceListItem* item = itemAt(index);
    // A heading takes nothing, and the arrow keys pass over it.
    if (!item || item->parent() == root_.get()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    Group* group = item->representedObject();
    if (group && !group->isDefault()) flags |= Qt::ItemIsEditable;
    // What takes a drop at all; the drop's contents decide the rest.
    if (group && group->allowsMembers() && (!group->isDefault() || group->priority() == Group::kLibraryPriority))
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

QStringList VLMSourceListManager::mimeTypes() const {
    return {QString::fromLatin1(ComicDragPayload::kComicBookDragType), kUriList};
}

QStringList VLMSourceListManager::localPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

bool VLMSourceListManager::takesFiles() const { return bool(hooks_.importPathsLater); }

VLMSourceListManager::Target VLMSourceListManager::dropTarget(int row, const QModelIndex& parent) const {
    Target target;
    if (!parent.isValid()) {
        // Between the headings is no place; the empty space below them is.
        target.valid = row == -1;
        return target;
    }
    const int flat = flatRowOf(parent);
    if (flat < 0) return target;
    target.valid = true;
    // Points into rows_, so a target must not be used after a rebuild. Headings come through as
    // valid too; SourceListDrops judges them by their row.
    target.row = &rows_[flat];
    target.onRow = row == -1;
    return target;
}

bool VLMSourceListManager::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                           const QModelIndex& parent) const {
    if (!data || !(action & Qt::CopyAction)) return false;
    const Target target = dropTarget(row, parent);
    if (!target.valid) return false;
    // A drag that carries comics is judged as comics alone, even when it also holds file URLs.
    if (data->hasFormat(QString::fromLatin1(ComicDragPayload::kComicBookDragType)))
        return SourceListDrops::validateComicDrop(target.row, target.onRow, shownGroup()) == DropOperation::Copy;
    if (localPaths(data).isEmpty() || !takesFiles()) return false;
    const bool importRunning = hooks_.importRunning && hooks_.importRunning();
    return SourceListDrops::validateFileDrop(target.row, target.onRow, importRunning) == DropOperation::Copy;
}

bool VLMSourceListManager::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                        const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    const Target target = dropTarget(row, parent);
    // The list is read out now because the rebuild further down replaces rows_ and leaves
    // target.row dangling. It stays null for empty space.
    Group* group = target.row ? target.row->group : nullptr;
    const GroupCommands::Columns columns = hooks_.tableColumns ? hooks_.tableColumns() : GroupCommands::Columns();
    GroupCommands commands(groups_.context());

    if (data->hasFormat(QString::fromLatin1(ComicDragPayload::kComicBookDragType))) {
        const auto comics = ComicDragPayload::comicsFromMimeData(data, groups_.context());
        if (!comics) return false;
        QVector<ManagedObjectID> ids;
        for (ManagedObject* comic : *comics) ids.push_back(comic->objectID());
        const GroupCommands::DropResult result = commands.acceptComicDrop(group, ids, columns);
        if (!result.accepted) return false;
        // The rebuild comes before the notification, so observers already find a newly made list
        // in the tree. Selecting and editing it come last, on the fresh rows.
        reloadGroups();
        GroupArrayController::postGroupNotification(
            QString::fromLatin1(ZEPHGroupAcceptedDropNotification), result.group,
            {{QStringLiteral("willCreateNewList"), result.createdList}, {QStringLiteral("added"), result.added}});
        if (result.createdList) selectAndEditGroup(result.group);
        return true;
    }

    const QStringList paths = localPaths(data);
    const GroupCommands::DropResult result = commands.acceptFileDrop(group, paths, columns);
    if (!result.accepted) return false;
    if (result.createdList) selectAndEditGroup(result.group);
    // The hook is known to be set: canDropMimeData() has refused files without it. A drop on an
    // existing list needs no rebuild here, and a newly made one got its row in
    // selectAndEditGroup().
    hooks_.importPathsLater(paths, result.group, GroupCommands::kFileImportDelayMs);
    return true;
}

}  // namespace vlm
