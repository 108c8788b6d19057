/*
 * Lists page thumbnails and lets the user select, drag and reorder them. startDrag() packs the
 * selected rows into mime data as an archived row set, promised files and page names. When the
 * drag moves over the table again, dragMoveEvent() keeps the insertion gap in dropGap_, and
 * dropEvent() passes the rows and that gap to the delegate, which decides on the drop. Drops are
 * taken only from this same table; other targets can use the files or the names.
 */
#include "reader/views/TSRThumbnailTableView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "library/TSRUtilities.h"
#include "platform/Archiver.h"
#include "platform/ManagedObject.h"
#include "platform/PromisedFilesMimeData.h"
#include "reader/logic/ComicPagesTableModel.h"

namespace vlm {

namespace {

const QString kPlainText = QStringLiteral("text/plain");

// Each row shows its label image centred, on the selection colour when selected.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The style is left to draw just the row background and selection; with icon and text
        // cleared it cannot paint the label a second time under the centred one.
        opt.icon = QIcon();
        opt.text.clear();
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const QImage label = index.data(Qt::DecorationRole).value<QImage>();
        if (label.isNull()) return;
        const QRect target = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, label.size(), option.rect);
        painter->drawImage(target.topLeft(), label);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize hint = index.data(Qt::SizeHintRole).toSize();
        // A model that gives no size yields an invalid QSize, and the default measurement takes
        // over.
        return hint.isValid() ? hint : QStyledItemDelegate::sizeHint(option, index);
    }
};

}  // namespace

TSRThumbnailTableView::TSRThumbnailTableView(QWidget* parent) : QListView(parent) {
    model_ = new ComicPagesTableModel(this);
    setModel(model_);
    setItemDelegate(new ThumbnailDelegate(this));
    setViewMode(QListView::ListMode);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // setMovement(Static) switches dragging and dropping off, so these calls have to come after
    // it.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

TSRThumbnailTableView::~TSRThumbnailTableView() = default;

IndexSet TSRThumbnailTableView::selectedRows() const {
    IndexSet rows;
    if (!selectionModel()) return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.add(index.row());
    return rows;
}

void TSRThumbnailTableView::selectRows(const IndexSet& rows, std::optional<int> current) {
    QItemSelection selection;
    for (const auto& [first, length] : rows.runs()) {
        // A run is cut at the end of the model: first 8 with length 5 in a 10-row model gives last
        // 9. A run starting at row 10 or later is dropped by the next test.
        const int last = int(std::min<qint64>(first + length, model_->rowCount()) - 1);
        if (first < model_->rowCount() && last >= first)
            selection.select(model_->index(int(first)), model_->index(last));
    }
    // selectionChanged() runs inside select(), so the flag has to be up before the call; a
    // selection made by the program then sends no rowsSelected. An empty row set clears the
    // selection.
    selectingProgrammatically_ = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (current && *current >= 0 && *current < model_->rowCount()) {
        // NoUpdate moves the current row without touching the selection just made.
        selectionModel()->setCurrentIndex(model_->index(*current), QItemSelectionModel::NoUpdate);
        scrollTo(model_->index(*current));
    }
    selectingProgrammatically_ = false;
}

void TSRThumbnailTableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    if (!selectingProgrammatically_) emit rowsSelected();
}

void TSRThumbnailTableView::setPlacard(QWidget* placard) {
    // Without this test, setting the same placard again would delete it and then store the dead
    // pointer.
    if (placard_ == placard) return;
    // The table owns its placard; the one replaced goes.
    delete placard_.data();
    placard_ = placard;
    placePlacard();
}

// Side 0 is the top of the scroll bar column; any other value means the bottom.
void TSRThumbnailTableView::setPlacardSide(int side) {
    placardSide_ = side;
    placePlacard();
}

void TSRThumbnailTableView::placePlacard() {
    if (!placard_) return;
    // The scroll bar's own column holds the placard at the chosen end.
    addScrollBarWidget(placard_, placardSide_ == 0 ? Qt::AlignTop : Qt::AlignBottom);
    placard_->show();
}

QMimeData* TSRThumbnailTableView::mimeDataForRows(const IndexSet& rows) const {
    Delegate* delegate = delegate_;
    // The promise can be called in after the table is gone, so it holds the table weakly and then
    // yields no files.
    QPointer<const TSRThumbnailTableView> self(this);
    auto* data = new PromisedFilesMimeData([self, delegate, rows]() -> QList<QUrl> {
        return self && delegate ? delegate->promisedFilesForRows(rows) : QList<QUrl>();
    });
    // If archiving fails, the pages type is left out: validateDrop() then refuses the drag here,
    // while files and names still travel with it.
    if (const auto archived = Archiver::archivedData(QVariant::fromValue(rows)))
        data->setData(QString::fromLatin1(kPagesDragType), *archived);
    QStringList names;
    // Rows without a page are skipped, so the text can have fewer lines than there are rows.
    for (qint64 row : rows.toList())
        if (ManagedObject* page = model_->pageAt(int(row))) names << page->valueForKey(QStringLiteral("name")).toString();
    data->setData(kPlainText, names.join(QLatin1Char('\n')).toUtf8());
    return data;
}

// Missing data, a missing format, bytes that do not unarchive and a value of another type all give
// nullopt, so acceptDrop() needs a single test.
std::optional<IndexSet> TSRThumbnailTableView::draggedRows(const QMimeData* data) {
    const QString type = QString::fromLatin1(kPagesDragType);
    if (!data || !data->hasFormat(type)) return std::nullopt;
    const auto value = Archiver::unarchiveObject(data->data(type));
    if (!value || !value->canConvert<IndexSet>()) return std::nullopt;
    return value->value<IndexSet>();
}

bool TSRThumbnailTableView::validateDrop(const QObject* source, const QMimeData* data) const {
    // The source is null for a drag from another program and a different object for one from
    // another table, so both fail here even if they carry the pages type.
    return source == this && data && data->hasFormat(QString::fromLatin1(kPagesDragType));
}

bool TSRThumbnailTableView::acceptDrop(const QMimeData* data, int row) {
    const std::optional<IndexSet> rows = draggedRows(data);
    if (!rows || !delegate_) return false;
    return delegate_->acceptDrop(*rows, row);
}

void TSRThumbnailTableView::startDrag(Qt::DropActions supportedActions) {
    const IndexSet rows = selectedRows();
    if (rows.isEmpty()) return;
    auto* drag = new QDrag(this);
    // The drag object takes ownership of the mime data, and Qt deletes the drag itself once it is
    // over.
    drag->setMimeData(mimeDataForRows(rows));
    QImage picture;
    // The first selected row supplies the picture, and the row count goes along with it; without a
    // valid row or label the picture stays null.
    if (const QModelIndex first = model_->index(int(rows.first())); first.isValid())
        picture = first.data(Qt::DecorationRole).value<QImage>();
    drag->setPixmap(QPixmap::fromImage(TSRUtilities::dragImage(picture, unsigned(rows.count()))));
    // Rows are never taken out by the drag itself: a drop in the drawer
    // reorders the pages, a drop elsewhere copies files.
    drag->exec(supportedActions | Qt::CopyAction, Qt::MoveAction);
}

// Turns the base class's drop indicator into a gap between rows. Over row 4, an indicator above
// gives 4 and one below gives 5; empty space gives the row count, which is the gap after the last
// page. Directly on an item there is no gap, so the drop is refused.
std::optional<int> TSRThumbnailTableView::gapForIndicator(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    switch (dropIndicatorPosition()) {
        case AboveItem:
            return index.isValid() ? std::optional<int>(index.row()) : std::nullopt;
        case BelowItem:
            return index.isValid() ? std::optional<int>(index.row() + 1) : std::nullopt;
        case OnViewport:
            return model_->rowCount();
        case OnItem:
            break;
    }
    return std::nullopt;
}

void TSRThumbnailTableView::dragEnterEvent(QDragEnterEvent* event) {
    setInDragState(true);
    dropGap_.reset();
    if (!validateDrop(event->source(), event->mimeData())) {
        event->ignore();
        return;
    }
    QListView::dragEnterEvent(event);
}

void TSRThumbnailTableView::dragMoveEvent(QDragMoveEvent* event) {
    // Cleared first, so that a refused move cannot leave an earlier gap behind for dropEvent().
    dropGap_.reset();
    if (!validateDrop(event->source(), event->mimeData())) {
        event->ignore();
        return;
    }
    // The base class places the drop indicator and scrolls near the edges.
    QListView::dragMoveEvent(event);
    // The indicator position is up to date only after the base class has handled this move, so the
    // gap is read afterwards.
    dropGap_ = gapForIndicator(event->position().toPoint());
    if (!dropGap_) {
        event->ignore();
        return;
    }
    // startDrag() offers copying too, so the move is chosen explicitly.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TSRThumbnailTableView::dragLeaveEvent(QDragLeaveEvent* event) {
    setInDragState(false);
    dropGap_.reset();
    QListView::dragLeaveEvent(event);
}

void TSRThumbnailTableView::dropEvent(QDropEvent* event) {
    setInDragState(false);
    // The gap is copied and cleared up front, so every way out of the drop leaves none behind for
    // the next drag.
    const std::optional<int> gap = dropGap_;
    dropGap_.reset();
    // The drop is ours; the base class only has to end its drag state
    // (indicator, auto-scroll), as it does when a drag leaves.
    QDragLeaveEvent leave;
    QListView::dragLeaveEvent(&leave);
    if (!gap || !validateDrop(event->source(), event->mimeData()) || !acceptDrop(event->mimeData(), *gap)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TSRThumbnailTableView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    // A right-click on an unselected row adds it to the selection instead of replacing it, and a
    // click on a selected row leaves the selection alone. The programmatic flag is not raised
    // here, so adding a row sends rowsSelected.
    if (index.isValid() && !selectionModel()->isSelected(index)) {
        selectionModel()->select(index, QItemSelectionModel::Select);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    if (menu_) menu_->popup(event->globalPos());
    event->accept();
}

}  // namespace vlm
