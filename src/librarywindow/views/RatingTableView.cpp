/*
 * Shows the rating of a single object as a table of one cell that fills the viewport. Mouse events
 * go to the cell while it tracks and to QTableView otherwise; on release the rating is written
 * through the model and then announced.
 */
#include "librarywindow/views/RatingTableView.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "librarywindow/logic/SingleRatingModel.h"

namespace vlm {

RatingTableView::RatingTableView(QWidget* parent) : QTableView(parent) {
    model_ = new SingleRatingModel(this);
    setModel(model_);
    // The view is at once the cell's table, its host, which is asked before a press may change the
    // rating, and its parent, which deletes it.
    cell_ = new FiveStarRatingCell(this, this, this);
    cell_->setDisallowHighlighting(true);
    cell_->setRatingColumnIdentifier(SingleRatingModel::kRatingKey);
    setItemDelegate(cell_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A reset makes the header build its sections anew, so the cell is fitted again.
    connect(model_, &QAbstractItemModel::modelReset, this, &RatingTableView::fitCell);
}

RatingTableView::~RatingTableView() = default;

void RatingTableView::setContent(KeyValueCoding* object) {
    // Tracking ends before the content changes; otherwise the release of a press begun on the old
    // object could write its rating to the new one.
    cell_->cancelTracking();
    model_->setContent(object);
}

KeyValueCoding* RatingTableView::content() const { return model_->content(); }

void RatingTableView::fitCell() {
    // At least 1, as the viewport may have no height before it is laid out.
    verticalHeader()->setDefaultSectionSize(std::max(1, viewport()->height()));
    horizontalHeader()->resizeSection(0, viewport()->width());
}

void RatingTableView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitCell();
}

void RatingTableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && cell_->startTracking(event->position().toPoint())) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void RatingTableView::mouseMoveEvent(QMouseEvent* event) {
    if (cell_->isTracking()) {
        cell_->continueTracking(event->position().toPoint());
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void RatingTableView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && cell_->isTracking()) {
        // No rating comes back if the pressed cell has vanished; the release is still accepted,
        // since its press was taken here.
        if (const auto tracked = cell_->stopTracking(event->position().toPoint())) {
            model_->setData(tracked->index, tracked->rating, Qt::EditRole);
            // Emitted after the write, so a listener that reads the model sees its state after
            // setData, and also when the chosen rating equals the old one.
            emit ratingChosen(tracked->rating);
        }
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

}  // namespace vlm
