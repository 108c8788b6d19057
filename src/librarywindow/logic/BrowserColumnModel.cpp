/*
 * Keeps a copy of one chain column's titles and serves it as a flat list; rowCount() and data()
 * read only that copy, so reload() has to follow each change of the chain.
 */
#include "librarywindow/logic/BrowserColumnModel.h"

#include "librarywindow/logic/ComicFilterChain.h"

namespace vlm {

BrowserColumnModel::BrowserColumnModel(ComicFilterChain& chain, int column, QObject* parent)
    : QAbstractListModel(parent), chain_(chain), column_(column) {
    reload();
}

void BrowserColumnModel::reload() {
    QStringList titles;
    const int rows = chain_.browserNumberOfRowsInColumn(column_);
    titles.reserve(rows);
    for (int row = 0; row < rows; ++row) titles.append(chain_.browserTitleOfRow(column_, row));
    // Unchanged titles skip the reset, which would make attached views lose their selection.
    if (titles == titles_) return;
    beginResetModel();
    titles_ = std::move(titles);
    endResetModel();
}

int BrowserColumnModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children.
    return parent.isValid() ? 0 : int(titles_.size());
}

QVariant BrowserColumnModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= titles_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return titles_.at(index.row());
    return {};
}

}  // namespace vlm
