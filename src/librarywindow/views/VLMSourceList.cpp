/*
 * Turns keys, clicks and menu choices into calls on manager_, which holds the lists and carries
 * out the changes. setManager gives the view its model and selection; before that, the handlers
 * here do nothing or fall back to QTreeView. A requested edit runs from the manager's
 * editRequested signal through edit() to closeEditor, which reports its end back to the manager.
 */
#include "librarywindow/views/VLMSourceList.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include "library/Group.h"
#include "librarywindow/logic/VLMSourceListManager.h"
#include "librarywindow/views/GroupImageAndTextCell.h"
#include "platform/Localized.h"

namespace vlm {

VLMSourceList::VLMSourceList(QWidget* parent) : QTreeView(parent), cell_(new GroupImageAndTextCell(this)) {
    setObjectName(QStringLiteral("sourceList"));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    // Stops the user from collapsing a section; expandAll still works from code.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDefaultDropAction(Qt::CopyAction);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setItemDelegate(cell_);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void VLMSourceList::setManager(VLMSourceListManager* manager) {
    manager_ = manager;
    setModel(manager);
    // Has to follow setModel, which installs a fresh selection model of its own and would replace
    // the manager's.
    setSelectionModel(manager->selectionModel());
    // Sections are always open.
    connect(manager, &QAbstractItemModel::modelReset, this, &QTreeView::expandAll);
    connect(manager, &VLMSourceListManager::editRequested, this, [this](const QModelIndex& index) {
        scrollTo(index);
        // The focus moves before the editor opens; taking it afterwards would pull it out of the
        // new editor and end the edit.
        setFocus(Qt::OtherFocusReason);
        edit(index);
    });
    // Rows the manager already holds bring no reset signal, so they are opened here.
    expandAll();
}

void VLMSourceList::selectRowIndex(int row) {
    if (row < 0 || !manager_) return;
    const QModelIndex index = manager_->modelIndexOfGroup(manager_->rows().value(row).group);
    // A row without a valid index leaves the selection as it was.
    if (index.isValid()) selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void VLMSourceList::selectAndEditRowIndex(int row) {
    if (row < 0 || !manager_) return;
    if (Group* group = manager_->rows().value(row).group) manager_->selectAndEditGroup(group);
}

QMenu* VLMSourceList::menuForIndex(const QModelIndex& index) {
    if (!manager_) return nullptr;
    const QVector<SourceListMenuItem> items = manager_->contextMenuItems(index);
    if (items.isEmpty()) return nullptr;
    // The view is also the parent, so a menu the caller has not deleted goes with the view.
    auto* menu = new QMenu(this);
    // Rows can move while the menu is open; a persistent index follows its row, or turns invalid
    // if the row goes.
    const QPersistentModelIndex at(index);
    for (SourceListMenuItem item : items) {
        switch (item) {
        case SourceListMenuItem::EditSmartList:
            connect(menu->addAction(L("Edit Smart List")), &QAction::triggered, this,
                    [this, at] { manager_->editSmartGroupAt(at); });
            break;
        case SourceListMenuItem::Separator: menu->addSeparator(); break;
        case SourceListMenuItem::Delete:
            connect(menu->addAction(L("Delete")), &QAction::triggered, this,
                    [this, at] { manager_->deleteGroupAt(at); });
            break;
        }
    }
    return menu;
}

void VLMSourceList::keyPressEvent(QKeyEvent* event) {
    // Not during a name edit, when a Backspace the editor passes up would otherwise delete the
    // whole list.
    if (manager_ && state() != EditingState &&
        (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        event->modifiers() == Qt::NoModifier) {
        manager_->deleteGroupAt(currentIndex());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void VLMSourceList::mousePressEvent(QMouseEvent* event) {
    // A right click opens the list's menu without showing the list.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void VLMSourceList::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    Group* group = manager_ ? manager_->groupAt(index) : nullptr;
    // A group is found only through manager_, so manager_ needs no test of its own inside.
    if (group && group->isSmartGroup() && !group->isDefault()) {
        manager_->editSmartGroupAt(index);
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void VLMSourceList::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard: the menu of the current list.
    const QModelIndex index =
        event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    // exec() returns after the chosen action has run, so the menu and its connections last long
    // enough and are deleted on the way out.
    std::unique_ptr<QMenu> menu(menuForIndex(index));
    if (!menu) return;
    menu->exec(event->globalPos());
    event->accept();
}

// Qt calls this for a committed edit and a cancelled one alike. The base class closes the editor
// first, so the manager is told when the edit is over.
void VLMSourceList::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTreeView::closeEditor(editor, hint);
    setFocus(Qt::OtherFocusReason);
    if (manager_) manager_->sourceListDidEndEditing();
}

}  // namespace vlm
