/*
 * Presents one object's rating as a table cell that can be edited. Reads go straight to the object
 * by key, so the model keeps no copy of the rating. A write goes to the object too, and the
 * observer set in setContent then tells the views to read the cell again.
 */
#include "librarywindow/logic/SingleRatingModel.h"

#include "librarywindow/logic/FiveStarRating.h"
#include "librarywindow/logic/TableColumnConfiguration.h"
#include "platform/KeyValue.h"

namespace vlm {

SingleRatingModel::SingleRatingModel(QObject* parent) : QAbstractTableModel(parent) {}

// The observer's callback captures this model, so it must be removed before the model is gone.
SingleRatingModel::~SingleRatingModel() {
    if (content_) content_->removeObserver(this);
}

void SingleRatingModel::setContent(KeyValueCoding* object) {
    if (object == content_) return;
    // The row count depends on whether there is an object, so the swap happens inside a model
    // reset and views drop their old indexes.
    beginResetModel();
    if (content_) content_->removeObserver(this);
    content_ = object;
    if (content_) {
        content_->addObserver(this, kRatingKey, [this](const KeyValueChange&) {
            const QModelIndex cell = index(0, 0);
            emit dataChanged(cell, cell);
        });
    }
    endResetModel();
}

int SingleRatingModel::rowCount(const QModelIndex& parent) const { return parent.isValid() || !content_ ? 0 : 1; }

int SingleRatingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant SingleRatingModel::data(const QModelIndex& index, int role) const {
    if (!content_ || !checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return FiveStarRating::ratingFromValue(content_->valueForKey(kRatingKey));
}

bool SingleRatingModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!content_ || role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
    const int rating = FiveStarRating::ratingFromValue(value);
    const QVariant stored = content_->valueForKey(kRatingKey);
    // Equal clamped ratings are not enough to skip the write. With 7 stored and 5 set, both clamp
    // to 5, but the raw 7 differs and 5 is written. A stored null converts to 0, so the null test
    // lets a rating of 0 still be stored.
    if (FiveStarRating::ratingFromValue(stored) == rating && stored.toLongLong() == rating && !stored.isNull())
        return true;
    // The observer announces the change.
    return content_->setValueForKey(kRatingKey, qint64(rating));
}

Qt::ItemFlags SingleRatingModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

QVariant SingleRatingModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section != 0) return {};
    if (role == ColumnIdentifierRole) return kRatingKey;
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace vlm
