// The library window's source list: the outline of the library's lists
// over VLMSourceListManager (its model and its selection model), drawn by
// GroupImageAndTextCell. Sections are always expanded; headings take no
// clicks. A list's name is edited in place (F2, or a click on the selected
// list) and, when the manager asks, right after a list was made. Delete or
// Backspace deletes the selected list, a double click on a smart list the
// user made opens its rules, and the context menu offers what the manager
// gives for the list under the pointer. Comics and files are dropped on
// lists and on the empty space below them (the manager decides).
#pragma once

#include <QTreeView>

namespace vlm {

class GroupImageAndTextCell;
class VLMSourceListManager;

class VLMSourceList : public QTreeView {
    Q_OBJECT
public:
    explicit VLMSourceList(QWidget* parent = nullptr);

    // Set once; the manager outlives the view.
    void setManager(VLMSourceListManager* manager);
    VLMSourceListManager* manager() const { return manager_; }

    // Selects the view row alone (-1: nothing).
    void selectRowIndex(int row);
    // Selects the view row alone and edits its name, all of it selected.
    void selectAndEditRowIndex(int row);

    // The menu for the row at `index` (null: none); the caller owns it.
    QMenu* menuForIndex(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    VLMSourceListManager* manager_ = nullptr;
    GroupImageAndTextCell* cell_ = nullptr;
};

}  // namespace vlm
