// The source list's tree and everything the outline view asks of it, as an
// item model (the view is VLMSourceList): three section headings, LIBRARY,
// SMART LISTS and READING LISTS, each holding the nodes of its lists in the
// list controller's order (SourceListSections). Headings are neither
// selectable nor editable nor drop targets; a list's node is editable unless
// the list is built in.
//
// Selection. The manager owns the selection model the view uses; one list
// row at most is selected. When another list becomes selected, the list
// left keeps the comics selected in the window (hook selectedComics) as its
// remembered selection, and "ZEPHGroupSelectionDidChangeNotification" is
// posted with the new list (GroupArrayController::postGroupNotification).
// Selecting the list already shown posts nothing, nor does the rebuild of
// the tree, which keeps the selected list selected. The selection never
// becomes empty by a click: the shown list stays selected.
//
// Rebuilding. The tree is rebuilt whenever the lists change (made, renamed,
// deleted, brought back by undo), on a later turn, and at once after the
// manager's own commands. When the selected list is gone after a rebuild,
// whatever deleted it, the nearest list is selected (never a heading) and
// that selection is posted like any other.
//
// Renaming: an empty text keeps the old name; names need not be unique.
// Deleting goes through GroupCommands (its confirmation). Drops: comics
// dragged in the program (their object identifiers, ComicDragPayload) and
// files, validated by SourceListDrops and accepted through GroupCommands; a
// drop on empty space makes a reading list and starts editing its name;
// files are handed to the hook importPathsLater, 0.3 s later (without that
// hook files are refused). Main thread only.
#pragma once

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QStringList>
#include <functional>
#include <memory>

#include "librarywindow/logic/GroupCommands.h"
#include "librarywindow/logic/SourceListItem.h"
#include "librarywindow/logic/SourceListSections.h"
#include "platform/ManagedObjectID.h"
#include "platform/NotificationCenter.h"

namespace vlm {

class GroupArrayController;
class KeyValueCoding;
class ManualGroup;

class VLMSourceListManager : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { IsHeadingRole = Qt::UserRole + 1, BadgeRole };

    struct Hooks {
        // The comics selected in the library window (remembered by the list left).
        std::function<QVector<ManagedObjectID>()> selectedComics;
        // The columns a list made by a drop starts with.
        std::function<GroupCommands::Columns()> tableColumns;
        // Whether an import runs (files are refused meanwhile).
        std::function<bool()> importRunning;
        // Imports the paths, into the list when one is given, `delayMs` later.
        std::function<void(const QStringList& paths, ManualGroup* group, int delayMs)> importPathsLater;
    };

    explicit VLMSourceListManager(GroupArrayController& groups, QObject* parent = nullptr);
    ~VLMSourceListManager() override;

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    Hooks& hooks() { return hooks_; }
    GroupArrayController& groupController() const { return groups_; }
    QItemSelectionModel* selectionModel() const { return selection_.get(); }

    // --- The tree -------------------------------------------------------------
    void reloadGroups();
    // The section headings are the root's children.
    const SourceListItem& sourceListItems() const { return *root_; }
    // The rows as the view shows them, top to bottom.
    const QVector<SourceListRow>& rows() const { return rows_; }
    SourceListItem* itemAt(const QModelIndex& index) const;
    Group* groupAt(const QModelIndex& index) const;
    bool isHeading(const QModelIndex& index) const;
    // The view row of the list's node (depth first); -1 when it has none.
    int indexOfGroup(const Group* group) const;
    QModelIndex modelIndexOfGroup(const Group* group) const;
    SourceListItem* itemForGroup(const Group* group) const;
    // The node takes the list's current name.
    void reloadItemForGroup(Group* group);

    // --- Selection ------------------------------------------------------------
    // The list of the selected row; null when none is selected.
    Group* selectedGroup() const;
    // Selects the list's row alone (nothing when it has none or is selected).
    void selectGroup(Group* group);
    // Selects the list's row as the shown list without posting (the window
    // shows it already).
    void selectGroupQuietly(Group* group);
    // Selects the list's row and asks the view to edit its name.
    void selectAndEditGroup(Group* group);
    SourceListItem* itemBeingEdited() const { return editing_; }

    // --- Editing, deleting, the context menu ------------------------------------
    // The view's editor ends with `text`: the list takes it unless it is empty.
    bool sourceListShouldEndEditing(const QModelIndex& index, const QString& text);
    // After the editor closed: the tree is rebuilt and the list selected again.
    void sourceListDidEndEditing();
    // The list at the row, after the confirmation it needs; false when nothing was deleted.
    bool deleteGroupAt(const QModelIndex& index);
    QVector<SourceListMenuItem> contextMenuItems(const QModelIndex& index) const;
    // "Edit Smart List": posts the edit request for a smart list the user made.
    void editSmartGroupAt(const QModelIndex& index);

    // --- The item model ---------------------------------------------------------
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // The local paths of a drag's file URLs; none when it carries none.
    static QStringList localPaths(const QMimeData* data);

signals:
    // The view starts editing the title at `index`.
    void editRequested(const QModelIndex& index);

private:
    struct Target {
        bool valid = false;
        const SourceListRow* row = nullptr;  // null: empty space
        bool onRow = true;
    };
    Target dropTarget(int row, const QModelIndex& parent) const;
    bool takesFiles() const;
    int flatRowOf(const QModelIndex& index) const;
    QModelIndex indexOfFlatRow(int row) const;
    void scheduleReload();
    void selectionDidChange();
    void selectRowSilently(const QModelIndex& index);
    void setShown(Group* group);
    Group* shownGroup() const;

    GroupArrayController& groups_;
    std::unique_ptr<QItemSelectionModel> selection_;
    Hooks hooks_;
    std::unique_ptr<SourceListItem> root_;
    QVector<SourceListRow> rows_;
    ScopedObservers observers_;
    Group* shown_ = nullptr;  // the list whose selection was posted last
    std::weak_ptr<KeyValueCoding> shownHold_;
    SourceListItem* editing_ = nullptr;
    Group* edited_ = nullptr;
    bool reloadPending_ = false;
    int silent_ = 0;
};

}  // namespace vlm
