// The library window's comics table: one row per comic of the filter
// chain's comics controller, over the comics model (ComicsTableModel) and
// its selection model, which the cover grid shares.
//
// What it does by itself:
// - columns: the column table (ComicTableColumns) with its permanent and
//   hidden-by-default columns; column 0 (status) never moves and no column
//   takes its place; the rating column draws stars (FiveStarRatingCell);
//   the status column draws the status image and, in a reading list, the
//   place in the list (DisplayOrderStatusImageAndTextCell, set per list
//   through setStatusColumnLayout); the other columns draw their text
//   through ComicTextCell, which keeps the texts it laid out;
// - keys: Return and Space ask to open the selection; Delete, Backspace and
//   Forward Delete ask for the removal the rule gives (removalCommand over
//   the two queries the window sets); keypad Enter on one selected row edits
//   its title at once;
// - the rating: a press on a selected row's stars rates every row selected
//   at the press, as one undo step, and keeps the selection while held;
// - the delayed rename of a title, volume or issue (DelayedCellEdit): the
//   comic is remembered, and only a changed value is stored, stamped and
//   written into the file (ComicMetadataEdit, one undo step), after which
//   the chain sorts again;
// - header clicks: the clicked column's order and its tail
//   (sortDescriptorsForHeaderClick) on the comics controller;
// - drags: the selected comics' identifiers and, when asked, their files
//   (ComicDragPayload), copy only; a drop from this table into a reading
//   list ordered by hand re-orders the list (ComicDisplayOrders);
// - painting: the cells of the rows in view, told which of them are
//   selected from the selection ranges that reach those rows, found once
//   per paint from a copy of the selection made once per change (Qt's own
//   painting walks every range for every cell, which took half a second a
//   frame with 50,000 scattered rows selected);
// - the context menu, with "Copy to Folder..." and the rating items.
//
// What it asks the window for, by signal: opening (openComicsRequested; a
// double click on a row: rowDoubleClicked), removal (removeComicsRequested),
// storing the list's sort order (sortClicked, after the new order is set)
// and layout (columnMoved and columnResized of CTXTableView); and, through
// setCommandHooks, the comic commands of its context menu.
#pragma once

#include <QPointer>
#include <functional>

#include "librarywindow/logic/ComicTableRules.h"
#include "librarywindow/logic/DelayedCellEdit.h"
#include "librarywindow/logic/LibraryComicRules.h"
#include "librarywindow/logic/RatingPressState.h"
#include "librarywindow/views/CTXTableView.h"
#include "librarywindow/views/FiveStarRatingCell.h"

class QMenu;

namespace vlm {

class ComicFilterChain;
class ComicsTableModel;
class DisplayOrderStatusImageAndTextCell;
class LinedHeaderCell;
class ManagedObject;
struct StatusColumnLayout;

class TSRAppWindowTableView : public CTXTableView, public FiveStarRatingProtocol {
    Q_OBJECT
public:
    static constexpr char kAutosaveName[] = "ComicsTable";

    explicit TSRAppWindowTableView(QWidget* parent = nullptr);
    ~TSRAppWindowTableView() override;

    // Set-up: the model (not owned) and its selection model, then the
    // columns (awakeFromNib with the column table). Call once, after the
    // settings controller and the autosave name are set, if any.
    void setComicsModel(ComicsTableModel* model, ComicFilterChain* chain);
    ComicsTableModel* comicsModel() const { return model_; }

    QStringList defaultHiddenTableColumnIdentifiers() const override;
    QStringList permanentTableColumnIdentifiers() const override;

    // The status column for the list being shown (its width, limits, sort
    // prototype and whether it shows the display order).
    void setStatusColumnLayout(const StatusColumnLayout& layout);

    // The window's answers for the removal rule and the "Copy to Folder..."
    // and edit checks; unset queries answer false (canEdit: canEditComic).
    void setRemovalQueries(std::function<bool()> canClearComics, std::function<bool()> canRemoveComicsFromList);
    void setCanEditComic(std::function<bool(const QList<ManagedObject*>&)> canEdit) { canEdit_ = std::move(canEdit); }
    // The window's comic commands for the context menu's items: whether one
    // is enabled now, and running it (`tag`: the rating of SetMyRating, which
    // also writes it into the files). Unset: those items are disabled, and
    // the rating items rate as a press on the stars does.
    void setCommandHooks(std::function<bool(LibraryComicCommand)> enabled,
                         std::function<void(LibraryComicCommand, int tag)> perform);

    // The selected comics, in row order.
    QList<ManagedObject*> selectedComics() const;

    // The rating of the rows, as one undo step; only changed values are set.
    void setRatingOfRows(const IndexSet& rows, int rating);
    // The rating press state of the press under way (for the rating cell).
    const RatingPressState& ratingPress() const { return ratingPress_; }
    bool canEditFiveStarRatingAtPoint(const QPoint& point) override;
    FiveStarRatingCell* ratingCell() const { return ratingCell_; }

    // Delayed rename. The state, the scheduled call, and keypad Enter's edit.
    const DelayedCellEdit& delayedEdit() const { return delayedEdit_; }
    void delayedEditToAvoidDoubleClick();
    bool editTitleOfSelectedComic();
    // A rename still waiting for its delay is dropped (an open editor stays).
    void cancelDelayedEdit();

    // A click on the header of the column at model section `section`.
    void didClickTableColumn(int section);

    // Re-ordering a reading list: whether a drag's contents from `source`
    // may be dropped into the gap before `row`, and the drop itself.
    bool validateDrop(const QMimeData* data, const QObject* source, int row) const;
    bool acceptDrop(const QMimeData* data, int row);

    // The context menu for the selection; null without one. The caller owns it.
    QMenu* contextualMenu();

    // The removal the Delete keys would send now (asks the queries once each).
    ComicRemoval removalForKeys() const;

signals:
    void openComicsRequested();
    void rowDoubleClicked(int row);
    void removeComicsRequested(vlm::ComicRemoval removal);
    // After a header click set the comics controller's new order.
    void sortClicked(const QString& identifier);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    bool columnCanMove(int from, int to) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void commitData(QWidget* editor) override;
    void paintEvent(QPaintEvent* event) override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    // The part of the selection in view (what a selection change repaints).
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    ManagedObject* comicAtRow(int row) const;
    IndexSet selectedRows() const;
    void selectOnlyRow(int row);
    int dropRowAt(const QPoint& point) const;
    bool openEditor(ManagedObject* comic, const QString& identifier);
    void applyColumnSetUp();

    // The selection as plain rectangles of cells, for painting; remade from
    // the selection model after any change of the selection or the rows.
    struct SelectedCells {
        int top, bottom, left, right;
    };
    const std::vector<SelectedCells>& selectedCells();
    std::vector<SelectedCells> selectedCells_;
    bool selectedCellsStale_ = true;
    // The headers' own empty selection: they show no selection (no section
    // highlighting), and a header that follows a large one asks it about
    // every section at each paint and about every range at each change.
    QPointer<QItemSelectionModel> headerSelection_;

    ComicsTableModel* model_ = nullptr;
    ComicFilterChain* chain_ = nullptr;
    FiveStarRatingCell* ratingCell_ = nullptr;
    DisplayOrderStatusImageAndTextCell* statusCell_ = nullptr;
    LinedHeaderCell* headerStyle_ = nullptr;
    RatingPressState ratingPress_;
    DelayedCellEdit delayedEdit_;
    std::function<bool()> canClear_, canRemove_;
    std::function<bool(const QList<ManagedObject*>&)> canEdit_;
    std::function<bool(LibraryComicCommand)> commandEnabled_;
    std::function<void(LibraryComicCommand, int)> performCommand_;
    bool statusSortsByDisplayOrder_ = false;
    int sortSection_ = -1;
    bool sortAscending_ = true;
    QPoint pressPos_;
    bool pressInRating_ = false;
};

}  // namespace vlm
