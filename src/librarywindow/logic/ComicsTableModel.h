// The rows of the comics table and the cover grid: one per comic the filter
// chain arranges (oComicsController), one column per entry of the column
// table, and the one selection model that both views share.
//
// Built for a library of 100,000 comics:
// - data() reads a cell's value when a view asks for it (only painted cells
//   are asked); nothing is read ahead and no proxy model stands between;
// - no comic is observed: changed values come from the context's change
//   notices, gathered over the turn and announced as one dataChanged per run
//   of rows; a comic's display order is kept in memory only and never
//   reaches the notices, so whoever sets it calls displayOrdersChanged()
//   (the chain's signal of that name is connected);
// - a new arrangement (a sort, a search, a list) is one layout change, with
//   the few persistent indexes the views keep (the current row, editors)
//   moved to their records' new rows; the selection model is emptied first,
//   with its signals blocked, and the controller's selection is selected
//   after it as merged runs of rows, since remapping a scattered selection
//   through a layout change costs Qt seconds for tens of thousands of rows.
// The selection model and the controller's selection follow each other; a
// view's click reaches the controller at once. Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QVariantList>

#include "librarywindow/logic/CoverGridRoles.h"
#include "platform/CompiledKeyPath.h"
#include "platform/IndexSet.h"
#include "platform/NotificationCenter.h"

namespace vlm {

class ArrayController;
class ComicFilterChain;
class ManagedObject;
struct ComicTableColumn;

class ComicsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        // The comic record (an ObjectRef), also what the cover grid reads.
        ComicRole = ComicRecordRole,
        // The name of the comic's status image ("badurl", "visible" or empty).
        StatusImageNameRole,
    };
    // A header section answers its column's identifier under
    // vlm::ColumnIdentifierRole (TableColumnConfiguration.h).

    explicit ComicsTableModel(ComicFilterChain& chain, QObject* parent = nullptr);
    ~ComicsTableModel() override;

    QItemSelectionModel* selectionModel() { return &selection_; }
    ManagedObject* comicAt(int row) const;
    const ComicTableColumn& columnAt(int column) const;
    // The column of that identifier, or -1.
    int columnOf(const QString& identifier) const;

    // The display orders of the shown comics changed (in memory).
    void displayOrdersChanged();

    // The rows of a selection as an index set (ranges merged).
    static IndexSet rowsOf(const QItemSelection& selection);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void arrangedObjectsChanged();
    void controllerSelectionChanged();
    void viewSelectionChanged();
    // Brings the rows (after a new arrangement) and the selection model in line with the controller.
    void follow(bool arrangement);
    void relayout(const QVariantList& now);
    void selectControllerSelection(bool fromEmpty);
    void contextChanged(const Notification& notice);
    void announceChangedRows();
    QVariant displayValue(const QVariant& comic, int column) const;
    // The comic's value at the column's key path.
    QVariant valueAt(const QVariant& comic, int column) const;

    ComicFilterChain& chain_;
    ArrayController& comics_;
    QItemSelectionModel selection_;
    QVariantList rows_;
    QVariantList changed_;  // comics whose values changed this turn
    bool announcePosted_ = false;
    bool following_ = false;
    bool again_ = false;
    bool arrangementAgain_ = false;
    bool fromView_ = false;
    ScopedObservers observers_;
    mutable std::vector<CompiledKeyPath> columnPaths_;  // by column, made at the first read
};

}  // namespace vlm
