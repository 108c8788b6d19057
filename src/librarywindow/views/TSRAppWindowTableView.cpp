/*
 * Shows the arranged comics as a table and turns input into ratings, renames, sorts, drags and
 * menu commands. A press may select, start tracking the stars, arm a delayed rename or become a
 * drag, and the later handlers depend on what it stored in pressPos_, pressInRating_, ratingPress_
 * and delayedEdit_. A rename runs through openEditor, commitData and closeEditor, with
 * delayedEdit_ holding the comic and the column. Sorting goes through the array controller, whose
 * signal brings the header arrow up to date. Painting uses a cached list of selected ranges that
 * must be marked stale when rows or the selection change.
 */
#include "librarywindow/views/TSRAppWindowTableView.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaProperty>
#include <QMimeData>
#include <QMouseEvent>
#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include "library/ManualGroup.h"
#include "library/TSRUtilities.h"
#include "librarywindow/logic/ComicCopyToFolder.h"
#include "librarywindow/logic/ComicDisplayOrders.h"
#include "librarywindow/logic/ComicDragPayload.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/ComicMetadataEdit.h"
#include "librarywindow/logic/ComicTableColumns.h"
#include "librarywindow/logic/ComicsTableModel.h"
#include "librarywindow/logic/StatusColumnLayout.h"
#include "librarywindow/views/CConfigurableTableHeaderView.h"
#include "librarywindow/views/ComicTextCell.h"
#include "librarywindow/views/DisplayOrderStatusImageAndTextCell.h"
#include "librarywindow/views/LinedHeaderCell.h"
#include "platform/DelayedCall.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/UndoManager.h"

namespace vlm {

namespace {

// The name under which the delayed rename is scheduled; cancelling works by the same name.
const QString kDelayedEditCall = QStringLiteral("delayedEditToAvoidDoubleClick");
const QString kRating = QStringLiteral("rating");
const QString kStatus = QStringLiteral("status");

// Removes the item and a separator just before it.
void removeItem(QMenu* menu, QAction* item) {
    const QList<QAction*> items = menu->actions();
    const qsizetype at = items.indexOf(item);
    if (at > 0 && items[at - 1]->isSeparator()) menu->removeAction(items[at - 1]);
    menu->removeAction(item);
    item->deleteLater();
}

// An edited text as the value the column's key stores.
std::optional<QVariant> storedValue(const QString& identifier, const QVariant& edited) {
    // Three outcomes for a volume: " 12 " gives 12, empty text an invalid value, which stands for
    // none, and "abc" nullopt, on which commitData drops the edit. Text of the other columns is
    // kept untrimmed.
    if (identifier != QLatin1String("volume")) return edited.toString();
    const QString text = edited.toString().trimmed();
    if (text.isEmpty()) return QVariant();
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok) return std::nullopt;
    return number;
}

}  // namespace

TSRAppWindowTableView::TSRAppWindowTableView(QWidget* parent) : CTXTableView(parent) {
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    // Fixed row heights: nothing is measured per row.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setHighlightSections(false);
    headerStyle_ = new LinedHeaderCell();
    // setStyle does not take the style over, so the table becomes its parent and frees it.
    headerStyle_->setParent(this);
    horizontalHeader()->setStyle(headerStyle_);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TSRAppWindowTableView::didClickTableColumn);
    ratingCell_ = new FiveStarRatingCell(this, this, this);
    ratingCell_->setRatingColumnIdentifier(kRating);
    statusCell_ = new DisplayOrderStatusImageAndTextCell(this);
    setItemDelegate(new ComicTextCell(this));
    canEdit_ = [](const QList<ManagedObject*>& comics) { return canEditComic(comics); };
}

// A delayed call still waiting would run with a deleted view.
TSRAppWindowTableView::~TSRAppWindowTableView() { DelayedCall::cancelAll(this); }

void TSRAppWindowTableView::setComicsModel(ComicsTableModel* model, ComicFilterChain* chain) {
    model_ = model;
    chain_ = chain;
    // setModel installs a fresh selection model of its own, so the one the comics model keeps is
    // set after it.
    setModel(model);
    setSelectionModel(model->selectionModel());
    // Rows that move or go take the selection's rows with them; the model
    // re-selects after a re-sort with the selection model's signals held back.
    const auto stale = [this] { selectedCellsStale_ = true; };
    connect(model, &QAbstractItemModel::layoutChanged, this, stale);
    connect(model, &QAbstractItemModel::modelReset, this, stale);
    connect(model, &QAbstractItemModel::rowsInserted, this, stale);
    connect(model, &QAbstractItemModel::rowsRemoved, this, stale);
    // The cell's text margins, as the item delegate lays its text out.
    const int textMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    awakeFromNib(vlm::tableColumns(fontMetrics(), textMargin, locale()));
    applyColumnSetUp();
    // A sort changed elsewhere only has to move the header arrow, which the section -1 asks for.
    connect(&chain->oComicsController(), &ArrayController::sortDescriptorsChanged, this,
            [this] { didClickTableColumn(-1); });
    didClickTableColumn(-1);
}

void TSRAppWindowTableView::applyColumnSetUp() {
    setItemDelegateForColumn(model_->columnOf(kRating), ratingCell_);
    setItemDelegateForColumn(model_->columnOf(kStatus), statusCell_);
    headerStyle_->setDrawSortIndicator(model_->columnOf(kStatus), false);
}

QStringList TSRAppWindowTableView::defaultHiddenTableColumnIdentifiers() const {
    return vlm::defaultHiddenTableColumnIdentifiers();
}

QStringList TSRAppWindowTableView::permanentTableColumnIdentifiers() const {
    return vlm::permanentTableColumnIdentifiers();
}

// Equal lower and upper limits fix the column's width. Whether the layout has a sort prototype
// decides what a click on the status header sorts by, in didClickTableColumn.
void TSRAppWindowTableView::setStatusColumnLayout(const StatusColumnLayout& layout) {
    statusSortsByDisplayOrder_ = layout.sortPrototype.has_value();
    statusCell_->setImageAlignment(layout.showsDisplayOrder ? 0 : DisplayOrderStatusImageAndTextCell::kAlignLeft);
    statusCell_->setImageMarginReserved(layout.imageMargin);
    setColumnLimits(kStatus, layout.width, layout.width);
    viewport()->update();
}

void TSRAppWindowTableView::setRemovalQueries(std::function<bool()> canClearComics,
                                              std::function<bool()> canRemoveComicsFromList) {
    canClear_ = std::move(canClearComics);
    canRemove_ = std::move(canRemoveComicsFromList);
}

void TSRAppWindowTableView::setCommandHooks(std::function<bool(LibraryComicCommand)> enabled,
                                            std::function<void(LibraryComicCommand, int)> perform) {
    commandEnabled_ = std::move(enabled);
    performCommand_ = std::move(perform);
}

ComicRemoval TSRAppWindowTableView::removalForKeys() const {
    return removalCommand([this] { return canClear_ && canClear_(); }, [this] { return canRemove_ && canRemove_(); });
}

// ---------------------------------------------------------------------------
// Rows and selection

ManagedObject* TSRAppWindowTableView::comicAtRow(int row) const { return model_ ? model_->comicAt(row) : nullptr; }

IndexSet TSRAppWindowTableView::selectedRows() const {
    return selectionModel() ? ComicsTableModel::rowsOf(selectionModel()->selection()) : IndexSet();
}

QList<ManagedObject*> TSRAppWindowTableView::selectedComics() const {
    QList<ManagedObject*> out;
    const IndexSet rows = selectedRows();
    // A run is a first row and a length: {3, 2} stands for rows 3 and 4. Rows without a comic are
    // left out.
    for (const auto& [first, length] : rows.runs())
        for (qint64 row = first; row < first + length; ++row)
            if (ManagedObject* comic = comicAtRow(int(row))) out.append(comic);
    return out;
}

void TSRAppWindowTableView::selectOnlyRow(int row) {
    const QModelIndex index = model_->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QItemSelectionModel::SelectionFlags TSRAppWindowTableView::selectionCommand(const QModelIndex& index,
                                                                            const QEvent* event) const {
    // While the rating press says so, clicks leave the selection as it is; otherwise the base
    // class would reduce several selected rows to the pressed one.
    if (ratingPress_.keepsSelection()) return QItemSelectionModel::NoUpdate;
    return CTXTableView::selectionCommand(index, event);
}

// The first column stays first: it cannot move, and no other can take its place.
bool TSRAppWindowTableView::columnCanMove(int from, int to) const { return from != 0 && to != 0; }

// ---------------------------------------------------------------------------
// Rating

bool TSRAppWindowTableView::canEditFiveStarRatingAtPoint(const QPoint& point) {
    return ratingPress_.canEditRow(rowAt(point.y()));
}

void TSRAppWindowTableView::setRatingOfRows(const IndexSet& rows, int rating) {
    if (!chain_ || rows.isEmpty()) return;
    UndoManager* undo = chain_->managedObjectContext().undoManager();
    if (undo) undo->beginUndoGrouping();
    const QVariant value(rating);
    for (const auto& [first, length] : rows.runs())
        for (qint64 row = first; row < first + length; ++row) {
            // Comics that already have the rating are not written. The writes share one undo
            // group, so they are undone together rather than comic by comic.
            ManagedObject* comic = comicAtRow(int(row));
            if (comic && comic->valueForKey(kRating).toInt() != rating) comic->setValueForKey(kRating, value);
        }
    if (undo) {
        undo->setActionName(tr("Set Rating"));
        undo->endUndoGrouping();
    }
}

// ---------------------------------------------------------------------------
// Keys

void TSRAppWindowTableView::keyPressEvent(QKeyEvent* event) {
    // Return ends a cell edit and comes on here, left alone by the editor:
    // it is no command of the table then.
    if (state() == EditingState && !hasFocus()) {
        event->ignore();
        return;
    }
    // Return on the main keyboard opens comics while Enter on the keypad renames. These cases
    // return even when there is nothing to do, so the base class does not see the keys.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Space:
        if (!selectedRows().isEmpty()) emit openComicsRequested();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (const ComicRemoval removal = removalForKeys(); removal != ComicRemoval::None)
            emit removeComicsRequested(removal);
        return;
    case Qt::Key_Enter:
        editTitleOfSelectedComic();
        return;
    default: CTXTableView::keyPressEvent(event);
    }
}

// ---------------------------------------------------------------------------
// Mouse and the delayed rename

void TSRAppWindowTableView::mousePressEvent(QMouseEvent* event) {
    if (!model_ || event->button() != Qt::LeftButton) {
        CTXTableView::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    pressPos_ = pos;
    const int row = rowAt(pos.y());
    const QString identifier = identifierOfColumnAt(pos.x());
    pressInRating_ = identifier == kRating;
    if (row < 0) {
        clearSelection();
        return;
    }
    // Read before anything below changes it: the rating press gets the selection as it was at the
    // press.
    const IndexSet selected = selectedRows();
    const bool rowSelected = selected.contains(row);
    ratingPress_.pressBegan(row, pressInRating_ && rowSelected, selected);
    if (!rowSelected) {
        // Selecting at once makes the row selected before the stars or a drag are handled. With
        // Shift or Control the row is not selected here, since those extend or toggle the
        // selection.
        if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) selectOnlyRow(row);
    } else if (DelayedCellEdit::isDelayedEditColumn(identifier)) {
        // Only a press on a row that was already selected can lead to a rename; the first press on
        // a row just selects it. The call waits so that a second press can still make it a double
        // click, and a newer call replaces one that is pending.
        if (delayedEdit_.mouseDownOnSelectedRow(comicAtRow(row), identifier, 1, selected.count() == 1))
            DelayedCall::performCoalesced(this, kDelayedEditCall, {}, DelayedCellEdit::kDelaySeconds,
                                          [this] { delayedEditToAvoidDoubleClick(); });
    }
    // Once the stars track the mouse the base class must not see the press, or it could change the
    // selection and start a drag.
    if (pressInRating_ && ratingCell_->startTracking(pos)) {
        event->accept();
        return;
    }
    CTXTableView::mousePressEvent(event);
}

void TSRAppWindowTableView::mouseMoveEvent(QMouseEvent* event) {
    if (ratingCell_->isTracking()) {
        ratingCell_->continueTracking(event->position().toPoint());
        event->accept();
        return;
    }
    CTXTableView::mouseMoveEvent(event);
}

void TSRAppWindowTableView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && ratingCell_->isTracking()) {
        // No result from stopTracking means that no rating is stored. Otherwise the rating goes to
        // the rows ratingPress_ names, whichever row the pointer is over now.
        if (const auto tracked = ratingCell_->stopTracking(event->position().toPoint()))
            setRatingOfRows(ratingPress_.editableRatingSet(), tracked->rating);
        ratingPress_.pressEnded();
        event->accept();
        return;
    }
    CTXTableView::mouseReleaseEvent(event);
    // The press ends after the base class is done, since its release handling may still ask
    // selectionCommand, which reads ratingPress_.
    ratingPress_.pressEnded();
}

void TSRAppWindowTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The first click of a double click may have armed a rename; it is cancelled before anything
    // else, or an editor would open after the double click.
    cancelDelayedEdit();
    if (event->button() != Qt::LeftButton || rowAt(event->position().toPoint().y()) < 0) return;
    if (identifierOfColumnAt(event->position().toPoint().x()) == kRating) {
        // A quick second press on the stars rates again.
        mousePressEvent(event);
        return;
    }
    emit rowDoubleClicked(rowAt(event->position().toPoint().y()));
}

void TSRAppWindowTableView::delayedEditToAvoidDoubleClick() {
    if (!chain_) return;
    ArrayController& comics = chain_->oComicsController();
    // The delay gave time for changes, so the two tests are made now: the comic must still be
    // among the arranged ones and must be editable. No target means no editor.
    const auto target = delayedEdit_.delayElapsed(
        [&comics](ManagedObject* comic) { return comics.rowOfObject(comic) >= 0; },
        [this](ManagedObject* comic) { return canEdit_({comic}); });
    if (target) openEditor(target->comic, target->column);
}

void TSRAppWindowTableView::cancelDelayedEdit() {
    delayedEdit_.cancel();
    DelayedCall::cancel(this, kDelayedEditCall);
}

bool TSRAppWindowTableView::editTitleOfSelectedComic() {
    const IndexSet rows = selectedRows();
    if (rows.count() != 1 || state() == EditingState) return false;
    cancelDelayedEdit();
    return openEditor(comicAtRow(int(rows.first())), QStringLiteral("title"));
}

bool TSRAppWindowTableView::openEditor(ManagedObject* comic, const QString& identifier) {
    // The row is looked up from the comic at this moment, as a sort or filter may have moved it
    // since the press. A missing comic gives -1 and, like a hidden column, refuses the edit.
    const int row = comic ? chain_->oComicsController().rowOfObject(comic) : -1;
    const int column = model_->columnOf(identifier);
    if (row < 0 || column < 0 || isColumnHidden(column)) return false;
    const QModelIndex index = model_->index(row, column);
    scrollTo(index);
    // The state is set before the editor opens because commitData and closeEditor act on it. The
    // value passed is the one the model has now, for the later test whether the edit changed
    // anything.
    delayedEdit_.beginEditing(comic, identifier, index.data(Qt::EditRole));
    // AllEditTriggers forces the edit although the view's own triggers are off. If no editor
    // opens, the state set above is taken back.
    if (!edit(index, AllEditTriggers, nullptr)) {
        delayedEdit_.abandonEditing();
        return false;
    }
    return true;
}

void TSRAppWindowTableView::commitData(QWidget* editor) {
    // The base class is not called, so the delegate does not write to the model; the value goes to
    // the comic below instead. Outside an edit begun by openEditor nothing is committed.
    if (delayedEdit_.state() != DelayedCellEdit::State::Editing || !chain_) return;
    const QVariant edited = editor->property(editor->metaObject()->userProperty().name());
    ManagedObject* comic = delayedEdit_.comic();
    const QString identifier = delayedEdit_.column();
    const auto value = storedValue(identifier, edited);
    if (!value) {
        delayedEdit_.abandonEditing();
        return;
    }
    const auto outcome = delayedEdit_.endEditing(*value);
    // The comic may have left the library while the editor was open.
    if (!outcome || !outcome->changed || chain_->oComicsController().rowOfObject(comic) < 0) return;
    // Reached only with a changed value and a comic still in the table. The key written comes from
    // the column's description, as it need not equal the identifier.
    const QString keyPath = comicTableColumn(identifier)->keyPath;
    ComicMetadataEdit::perform(chain_->managedObjectContext(), {comic},
                               [&] { comic->setValueForKey(keyPath, *value); });
    // The edited value may be a sort key, which moves the row.
    chain_->sortComics();
}

void TSRAppWindowTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    CTXTableView::closeEditor(editor, hint);
    // On Return the commit has come first and the state is past Editing; if it is still Editing,
    // as after Escape, the edit is dropped.
    if (delayedEdit_.state() == DelayedCellEdit::State::Editing) delayedEdit_.abandonEditing();
    setFocus();
}

// ---------------------------------------------------------------------------
// Painting

void TSRAppWindowTableView::paintEvent(QPaintEvent* event) {
    // What Qt's own painting does for a table without grid or spans, with
    // the selection test made on the few ranges that reach the rows in view.
    if (!model_ || isRightToLeft() || showGrid()) {
        // Grid lines and right-to-left layout are left to Qt, as the loop below handles neither.
        CTXTableView::paintEvent(event);
        return;
    }
    const int rows = model_->rowCount();
    const QRect area = event->rect();
    const int firstRow = rowAt(area.top());
    if (rows == 0 || firstRow < 0) return;
    int lastRow = rowAt(area.bottom());
    if (lastRow < 0) lastRow = rows - 1;
    QHeaderView* header = horizontalHeader();
    int firstVisual = header->visualIndexAt(area.left());
    int lastVisual = header->visualIndexAt(area.right());
    if (firstVisual < 0) firstVisual = 0;
    if (lastVisual < 0) lastVisual = header->count() - 1;

    // With rows 8 to 40 in view and selected ranges 0-2, 10-12 and 500-900, only 10-12 is kept,
    // and the test for each cell runs over this short list instead of the whole selection.
    std::vector<SelectedCells> reaching;
    for (const SelectedCells& cells : selectedCells())
        if (cells.bottom >= firstRow && cells.top <= lastRow) reaching.push_back(cells);
    auto isSelected = [&](int row, int column) {
        for (const SelectedCells& cells : reaching)
            if (row >= cells.top && row <= cells.bottom && column >= cells.left && column <= cells.right) return true;
        return false;
    };

    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QModelIndex current = currentIndex();
    const bool focused = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QModelIndex hover = underMouse() ? indexAt(viewport()->mapFromGlobal(QCursor::pos())) : QModelIndex();
    for (int row = firstRow; row <= lastRow; ++row) {
        if (isRowHidden(row)) continue;
        const int y = rowViewportPosition(row);
        const int height = rowHeight(row);
        // base is carried from row to row, so the flag has to be cleared for even rows as well as
        // set for odd ones.
        if (alternatingRowColors()) {
            if (row & 1)
                base.features |= QStyleOptionViewItem::Alternate;
            else
                base.features &= ~QStyleOptionViewItem::Alternate;
        }
        for (int visual = firstVisual; visual <= lastVisual; ++visual) {
            const int column = header->logicalIndex(visual);
            if (column < 0 || header->isSectionHidden(column)) continue;
            const QModelIndex index = model_->index(row, column);
            QStyleOptionViewItem option = base;
            option.rect = QRect(columnViewportPosition(column), y, columnWidth(column), height);
            if (isSelected(row, column)) option.state |= QStyle::State_Selected;
            if (index == hover) option.state |= QStyle::State_MouseOver;
            if (option.state & QStyle::State_Enabled) {
                const bool enabled = model_->flags(index) & Qt::ItemIsEnabled;
                if (!enabled) option.state &= ~QStyle::State_Enabled;
                option.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
            }
            if (focused && index == current) option.state |= QStyle::State_HasFocus;
            // The row background goes under the cell, so it is painted before the delegate draws.
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
}

void TSRAppWindowTableView::setSelectionModel(QItemSelectionModel* selectionModel) {
    // The base class gives its selection model to both headers, so theirs is set afterwards. The
    // headers get a separate one and do not follow the selection of the rows, however many ranges
    // it has.
    CTXTableView::setSelectionModel(selectionModel);
    if (!model()) return;
    if (!headerSelection_ || headerSelection_->model() != model()) {
        delete headerSelection_;
        headerSelection_ = new QItemSelectionModel(model(), this);
    }
    horizontalHeader()->setSelectionModel(headerSelection_);
    verticalHeader()->setSelectionModel(headerSelection_);
}

const std::vector<TSRAppWindowTableView::SelectedCells>& TSRAppWindowTableView::selectedCells() {
    // The ranges are copied from the selection model once and reused until something sets the flag
    // again. Without the flag a paint would use rows from before a sort or a selection change.
    if (!selectedCellsStale_) return selectedCells_;
    selectedCells_.clear();
    if (selectionModel()) {
        const QItemSelection selection = selectionModel()->selection();
        selectedCells_.reserve(size_t(selection.size()));
        for (const QItemSelectionRange& range : selection)
            if (range.isValid()) selectedCells_.push_back({range.top(), range.bottom(), range.left(), range.right()});
    }
    selectedCellsStale_ = false;
    return selectedCells_;
}

QRegion TSRAppWindowTableView::visualRegionForSelection(const QItemSelection& selection) const {
    // Qt's answer measures every range, also the thousands out of view.
    const QAbstractItemModel* m = model();
    const int first = m ? rowAt(0) : -1;
    if (first < 0) return {};
    int last = rowAt(viewport()->height() - 1);
    if (last < 0) last = m->rowCount() - 1;
    // Ranges are cut to the visible rows before Qt measures them: with rows 20 to 50 in view, a
    // range 0-1000 becomes 20-50 and one at 60-70 is dropped.
    QItemSelection inView;
    for (const QItemSelectionRange& range : selection)
        if (range.isValid() && range.bottom() >= first && range.top() <= last)
            inView.append(QItemSelectionRange(m->index(std::max(range.top(), first), range.left(), range.parent()),
                                              m->index(std::min(range.bottom(), last), range.right(), range.parent())));
    return CTXTableView::visualRegionForSelection(inView);
}

void TSRAppWindowTableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    selectedCellsStale_ = true;
    CTXTableView::selectionChanged(selected, deselected);
}

// ---------------------------------------------------------------------------
// Header clicks

void TSRAppWindowTableView::didClickTableColumn(int section) {
    // Does two jobs: a section from 0 up is a click that sorts, and -1 only sets the arrow from
    // the present sort.
    if (!chain_) return;
    ArrayController& comics = chain_->oComicsController();
    const QVector<SortDescriptor> current = comics.sortDescriptors();
    if (section >= 0) {
        const QString identifier = identifierOfColumn(section);
        const ComicTableColumn* column = comicTableColumn(identifier);
        // A click on the column that already leads the sort turns its direction round; another
        // column starts ascending. So a first click gives ascending and a second on the same
        // column descending.
        const bool sameKey = column && !current.isEmpty() && !column->sortKey.isEmpty() &&
                             current.first().keyPath() == column->sortKey;
        const bool ascending = sameKey ? !current.first().ascending() : true;
        if (const auto descriptors = sortDescriptorsForHeaderClick(identifier, ascending, statusSortsByDisplayOrder_)) {
            {
                const QSignalBlocker quiet(&comics);  // the indicator follows below, once
                comics.setSortDescriptors(*descriptors);
            }
            // current is a copy from before the change, so the arrow is set by a new call that
            // reads the controller again.
            didClickTableColumn(-1);
            emit sortClicked(identifier);
            return;
        }
    }
    // The indicator shows the controller's first sort key.
    QHeaderView* header = horizontalHeader();
    // Also reached when the clicked column has no sort of its own: Qt has already moved the arrow
    // at the click, and this puts it back. With no sort key the loop is skipped and -1 shows no
    // arrow.
    const QString key = current.isEmpty() ? QString() : current.first().keyPath();
    int shown = -1;
    for (int c = 0; c < model_->columnCount() && !key.isEmpty(); ++c) {
        const ComicTableColumn& column = model_->columnAt(c);
        if (column.sortKey == key || (column.identifier == kStatus && key == QLatin1String(kDisplayOrderKey))) {
            shown = c;
            break;
        }
    }
    header->setSortIndicator(shown, shown >= 0 && !current.first().ascending() ? Qt::DescendingOrder
                                                                                : Qt::AscendingOrder);
}

// ---------------------------------------------------------------------------
// Drags and drops

void TSRAppWindowTableView::startDrag(Qt::DropActions) {
    // A press that turns into a drag must not open an editor later.
    delayedEdit_.cancel();
    DelayedCall::cancel(this, kDelayedEditCall);
    if (pressInRating_ || !chain_) return;  // a drag over the stars sets ratings
    const QList<ManagedObject*> comics = selectedComics();
    if (comics.isEmpty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(ComicDragPayload::mimeData(comics, &chain_->managedObjectContext()));
    QPixmap image;
    const int row = rowAt(pressPos_.y());
    if (comics.size() == 1 && row >= 0) {
        // For one comic the picture is its row as the viewport shows it, from the first to the
        // last column and cut to the visible part. Several comics get a picture made from their
        // number.
        const QRect rowRect = visualRect(model_->index(row, 0)).united(visualRect(model_->index(row, model_->columnCount() - 1)));
        image = viewport()->grab(rowRect.intersected(viewport()->rect()));
        QPainter p(&image);
        p.fillRect(QRect(QPoint(), image.deviceIndependentSize().toSize()), QColor(255, 255, 255, 25));
        p.setPen(QPen(QColor(0, 0, 0, 77), 1.0));
        p.drawRect(QRectF(0.5, 0.5, image.deviceIndependentSize().width() - 1, image.deviceIndependentSize().height() - 1));
        drag->setHotSpot(pressPos_ - rowRect.topLeft());
    } else {
        image = QPixmap::fromImage(TSRUtilities::dragImage(QImage(), unsigned(comics.size())));
        drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    }
    drag->setPixmap(image);
    drag->exec(ComicDragPayload::dragActionsOutside(), Qt::CopyAction);
}

// The result is a place between rows, from 0 to the row count. If row 2 covers heights 40 to 59, a
// point at 45 gives 2, before it, and one at 55 gives 3, after it. Below the last row the place is
// the end.
int TSRAppWindowTableView::dropRowAt(const QPoint& point) const {
    const int row = rowAt(point.y());
    if (row < 0) return model_ ? model_->rowCount() : 0;
    const QRect rect = visualRect(model_->index(row, 0));
    return point.y() > rect.center().y() ? row + 1 : row;
}

bool TSRAppWindowTableView::validateDrop(const QMimeData* data, const QObject* source, int row) const {
    if (!chain_ || source != this || !data || !data->hasFormat(QLatin1String(ComicDragPayload::kComicBookDragType)))
        return false;
    // A place between rows means something only while the table is sorted by display order, and
    // only an editable manual list has an order to change.
    const QVector<SortDescriptor>& order = chain_->oComicsController().sortDescriptors();
    if (order.isEmpty() || order.first().keyPath() != QLatin1String(kDisplayOrderKey)) return false;
    auto* list = dynamic_cast<ManualGroup*>(chain_->selectedGroup());
    return list && list->isEditable() && row >= 0 && row <= model_->rowCount();
}

bool TSRAppWindowTableView::acceptDrop(const QMimeData* data, int row) {
    if (!chain_) return false;
    const auto dragged = ComicDragPayload::comicsFromMimeData(data, chain_->managedObjectContext());
    if (!dragged) return false;
    auto* list = dynamic_cast<ManualGroup*>(chain_->selectedGroup());
    if (!list) return false;
    QList<ManagedObject*> arranged;
    for (const QVariant& v : chain_->oComicsController().arrangedObjects())
        if (auto* comic = objectFromValue<ManagedObject>(v)) arranged.append(comic);
    // The new order is worked out from the rows as they stand and written to the list first; the
    // controller can then rearrange by it, and the model is told last, when the rows are in their
    // new places.
    ComicDisplayOrders::updateDisplayOrderForGroupFromComics(list, ComicDisplayOrders::comicsAfterDrop(arranged, *dragged, row));
    chain_->oComicsController().rearrangeObjects();
    model_->displayOrdersChanged();
    return true;
}

void TSRAppWindowTableView::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TSRAppWindowTableView::dragMoveEvent(QDragMoveEvent* event) {
    if (validateDrop(event->mimeData(), event->source(), dropRowAt(event->position().toPoint()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TSRAppWindowTableView::dropEvent(QDropEvent* event) {
    const int row = dropRowAt(event->position().toPoint());
    if (validateDrop(event->mimeData(), event->source(), row) && acceptDrop(event->mimeData(), row)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// ---------------------------------------------------------------------------
// Context menu

void TSRAppWindowTableView::contextMenuEvent(QContextMenuEvent* event) {
    if (!model_ || selectedRows().isEmpty()) return;
    const int row = rowAt(event->pos().y());
    // A click outside the selection moves the selection to that row, so that the commands act on
    // the row pointed at.
    if (row >= 0 && !selectedRows().contains(row)) selectOnlyRow(row);
    QMenu* menu = contextualMenu();
    if (!menu) return;
    menu->exec(event->globalPos());
    delete menu;
}

// The caller owns the menu and deletes it; an empty selection gives none.
QMenu* TSRAppWindowTableView::contextualMenu() {
    const IndexSet rows = selectedRows();
    if (rows.isEmpty()) return nullptr;
    const bool one = rows.count() == 1;
    auto* menu = new QMenu(this);
    // An item of the window's comic commands, enabled as the window says.
    const auto command = [this, menu](const QString& title, LibraryComicCommand c) {
        QAction* item = menu->addAction(title);
        item->setData(libraryComicCommandIdentifier(c));
        item->setEnabled(commandEnabled_ && commandEnabled_(c));
        connect(item, &QAction::triggered, this, [this, c] {
            if (performCommand_) performCommand_(c, 0);
        });
        return item;
    };
    if (performCommand_)
        command(tr("Open"), LibraryComicCommand::OpenComics);
    else
        connect(menu->addAction(tr("Open")), &QAction::triggered, this, &TSRAppWindowTableView::openComicsRequested);
    menu->addSeparator();
    QMenu* rating = menu->addMenu(tr("My Rating"));
    // Rating also works without command hooks, through setRatingOfRows, so the submenu is disabled
    // only when hooks are set and do not allow it.
    rating->menuAction()->setEnabled(!performCommand_ ||
                                     (commandEnabled_ && commandEnabled_(LibraryComicCommand::SetMyRating)));
    // -1 matches no tag, so with several comics none is checked; one comic rated 3 checks the item
    // of three stars.
    const int current = one ? comicAtRow(int(rows.first()))->valueForKey(kRating).toInt() : -1;
    for (int tag = 0; tag <= 5; ++tag) {
        QAction* item = rating->addAction(tag == 0 ? tr("None") : QString(tag, QChar(0x2605)));
        item->setData(tag);
        item->setCheckable(true);
        item->setChecked(tag == current);
        connect(item, &QAction::triggered, this, [this, tag] {
            if (performCommand_)
                performCommand_(LibraryComicCommand::SetMyRating, tag);
            else
                setRatingOfRows(selectedRows(), tag);
        });
    }
    command(tr("Mark as Unread"), LibraryComicCommand::MarkComicsAsUnread);
    menu->addSeparator();
    command(tr("Get Info"), LibraryComicCommand::ShowComicInfoPanel);
    command(tr("Show in Folder"), LibraryComicCommand::ShowComicFile);
    // Only for one RAR comic.
    if (one && commandEnabled_ && commandEnabled_(LibraryComicCommand::ConvertComicToCBZ))
        command(tr("Convert to CBZ..."), LibraryComicCommand::ConvertComicToCBZ);
    command(tr("Sync Tags"), LibraryComicCommand::SyncComicTags);
    command(tr("Import ComicInfo.xml"), LibraryComicCommand::ImportComicInfoXMLTags);
    connect(menu->addAction(tr("Copy to Folder...")), &QAction::triggered, this,
            [this] { ComicCopyToFolder::copyComicsToFolder(selectedComics()); });
    menu->addSeparator();
    // removalForKeys also answers for the Delete key, so menu and keyboard ask for the same
    // removal. It is fixed when the menu is built.
    const ComicRemoval removal = removalForKeys();
    QAction* remove = menu->addAction(removal == ComicRemoval::RemoveComicsFromManualList ? tr("Remove from List")
                                                                                           : tr("Remove from Library..."));
    // With nothing to remove, the item and the separator added before it go again.
    if (removal == ComicRemoval::None)
        removeItem(menu, remove);
    else
        connect(remove, &QAction::triggered, this, [this, removal] { emit removeComicsRequested(removal); });
    return menu;
}

}  // namespace vlm
