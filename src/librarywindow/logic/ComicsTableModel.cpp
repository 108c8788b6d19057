// Invariants:
// - rows_ is the controller's arranged objects as last announced to the
//   views; rowCount() and data() read it and nothing else.
// - While following_ the model brings rows_ and the selection model in line
//   with the controller, and the selection model's changes are not sent
//   back; while fromView_ a view's selection goes to the controller, and the
//   controller's announcement of it is not sent back.
#include "librarywindow/logic/ComicsTableModel.h"

#include <QTimer>
#include <algorithm>

#include "library/ComicBook.h"
#include "librarywindow/logic/ComicFilterChain.h"
#include "librarywindow/logic/ComicTableColumns.h"
#include "librarywindow/logic/ComicTableValues.h"
#include "librarywindow/logic/DelayedCellEdit.h"
#include "platform/ArrayController.h"
#include "platform/CompiledKeyPath.h"
#include "platform/ManagedObjectContext.h"

namespace vlm {

namespace {

// Up to this many ranges on both sides, Qt compares an old selection with a
// new one quickly enough.
constexpr qsizetype kRangesToCompare = 64;

// Up to this many persistent indexes are found in one look through the new rows.
constexpr size_t kFewPersistentRows = 16;

}  // namespace

ComicsTableModel::ComicsTableModel(ComicFilterChain& chain, QObject* parent)
    : QAbstractTableModel(parent), chain_(chain), comics_(chain.oComicsController()), selection_(this) {
    rows_ = comics_.arrangedObjects();
    connect(&comics_, &ArrayController::arrangedObjectsChanged, this, &ComicsTableModel::arrangedObjectsChanged);
    connect(&comics_, &ArrayController::selectionIndexesChanged, this,
            &ComicsTableModel::controllerSelectionChanged);
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, &ComicsTableModel::viewSelectionChanged);
    connect(&chain_, &ComicFilterChain::displayOrdersChanged, this, &ComicsTableModel::displayOrdersChanged);
    observers_.add(ManagedObjectContextObjectsDidChangeNotification, &chain_.managedObjectContext(),
                   [this](const Notification& notice) { contextChanged(notice); });
    follow(false);
}

ComicsTableModel::~ComicsTableModel() = default;

ManagedObject* ComicsTableModel::comicAt(int row) const {
    return row >= 0 && row < rows_.size() ? objectFromValue<ManagedObject>(rows_[row]) : nullptr;
}

const ComicTableColumn& ComicsTableModel::columnAt(int column) const {
    const auto& columns = comicTableColumns();
    return columns[size_t(std::clamp(column, 0, int(columns.size()) - 1))];
}

int ComicsTableModel::columnOf(const QString& identifier) const {
    const auto& columns = comicTableColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].identifier == identifier) return int(i);
    return -1;
}

int ComicsTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int ComicsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(comicTableColumns().size());
}

QVariant ComicsTableModel::valueAt(const QVariant& comic, int column) const {
    // Painting asks for every cell in view: the columns' key paths are split once.
    if (columnPaths_.empty())
        for (const ComicTableColumn& c : comicTableColumns()) columnPaths_.emplace_back(c.keyPath);
    return columnPaths_[size_t(std::clamp(column, 0, int(columnPaths_.size()) - 1))].valueFrom(comic);
}

QVariant ComicsTableModel::displayValue(const QVariant& comic, int c) const {
    const ComicTableColumn& column = columnAt(c);
    if (column.identifier == QLatin1String("status")) {
        // A reading list's status column shows the place in the list.
        return chain_.isShowingReadingList() ? valueForKeyPath(comic, QString::fromLatin1(kDisplayOrderKey))
                                             : QVariant();
    }
    const QVariant value = valueAt(comic, c);
    if (value.typeId() == QMetaType::QDateTime)
        return column.identifier == QLatin1String("publishDate") ? ComicDateFormatters::monthAndYear(value)
                                                                 : ComicDateFormatters::shortDateAndTime(value);
    return value;
}

QVariant ComicsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columnCount()) return {};
    const QVariant& comic = rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole: return displayValue(comic, index.column());
    case Qt::EditRole:
        return columnAt(index.column()).identifier == QLatin1String("status") ? displayValue(comic, index.column())
                                                                              : valueAt(comic, index.column());
    case ComicRole: return comic;
    case StatusImageNameRole: return valueForKeyPath(comic, QStringLiteral("statusImage"));
    default: return {};
    }
}

QVariant ComicsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return columnAt(section).title;
    if (role == ColumnIdentifierRole) return columnAt(section).identifier;
    return {};
}

Qt::ItemFlags ComicsTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // The table edits these in place (TSRAppWindowTableView), storing the
    // value itself: the model takes no setData.
    return DelayedCellEdit::isDelayedEditColumn(columnAt(index.column()).identifier) ? flags | Qt::ItemIsEditable
                                                                                     : flags;
}

// ---------------------------------------------------------------------------
// Arrangements and selections

void ComicsTableModel::arrangedObjectsChanged() { follow(true); }

void ComicsTableModel::controllerSelectionChanged() {
    if (!fromView_) follow(false);
}

void ComicsTableModel::follow(bool arrangement) {
    // Reading the controller may run a pass that announces again; the loop
    // below reads its latest state in any case.
    if (following_) {
        again_ = true;
        arrangementAgain_ = arrangementAgain_ || arrangement;
        return;
    }
    following_ = true;
    do {
        again_ = false;
        const QVariantList now = comics_.arrangedObjects();
        if (arrangement) relayout(now);
        selectControllerSelection(arrangement);
        arrangement = std::exchange(arrangementAgain_, false);
    } while (again_);
    following_ = false;
}

void ComicsTableModel::relayout(const QVariantList& now) {
    {
        // Selected again after the change; Qt need not carry it through.
        const QSignalBlocker quiet(&selection_);
        selection_.clearSelection();
    }
    emit layoutAboutToBeChanged();
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    // The views keep a few (the current row, the row under the pointer, an
    // editor): one look through the new rows for their comics costs less
    // than the controller's table of every row.
    std::vector<const KeyValueCoding*> comics;
    comics.reserve(size_t(from.size()));
    for (const QModelIndex& index : from)
        comics.push_back(index.row() < rows_.size() ? objectFromValue(rows_[index.row()]) : nullptr);
    std::vector<int> rows(comics.size(), -1);
    if (comics.size() <= kFewPersistentRows) {
        qsizetype missing = 0;
        for (const KeyValueCoding* comic : comics) missing += comic != nullptr;
        for (qsizetype i = 0; i < now.size() && missing > 0; ++i) {
            const KeyValueCoding* o = objectFromValue(now[i]);
            for (size_t j = 0; j < comics.size(); ++j)
                if (comics[j] && comics[j] == o && rows[j] < 0) {
                    rows[j] = int(i);
                    --missing;
                }
        }
    } else {
        for (size_t j = 0; j < comics.size(); ++j)
            if (comics[j]) rows[j] = comics_.rowOfObject(comics[j]);
    }
    for (qsizetype j = 0; j < from.size(); ++j)
        to.append(rows[size_t(j)] < 0 ? QModelIndex() : createIndex(rows[size_t(j)], from[j].column()));
    rows_ = now;
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

void ComicsTableModel::selectControllerSelection(bool fromEmpty) {
    const IndexSet rows = comics_.selectionIndexes();
    QItemSelection wanted;
    wanted.reserve(qsizetype(rows.runs().size()));
    const int last = columnCount() - 1;
    for (const auto& [first, length] : rows.runs()) {
        if (first >= rows_.size()) break;
        const qint64 end = std::min<qint64>(first + length, rows_.size());
        wanted.append(QItemSelectionRange(index(int(first), 0), index(int(end - 1), last)));
    }
    if (fromEmpty) {
        selection_.select(wanted, QItemSelectionModel::ClearAndSelect);
        return;
    }
    const IndexSet old = rowsOf(selection_.selection());
    if (old == rows) return;
    if (qsizetype(old.runs().size()) <= kRangesToCompare && wanted.size() <= kRangesToCompare) {
        selection_.select(wanted, QItemSelectionModel::ClearAndSelect);
        return;
    }
    // Qt splits the old ranges by every new one to tell the views what was
    // deselected, which takes minutes for tens of thousands of ranges:
    // select from empty instead, and repaint the rows that lost their
    // selection in one go.
    {
        const QSignalBlocker quiet(&selection_);
        selection_.clearSelection();
    }
    selection_.select(wanted, QItemSelectionModel::Select);
    qint64 firstLost = -1, lastLost = -1;
    for (const auto& [first, length] : old.runs())
        for (qint64 row = first; row < first + length && row < rows_.size(); ++row)
            if (!rows.contains(row)) {
                if (firstLost < 0) firstLost = row;
                lastLost = row;
            }
    if (firstLost >= 0) emit dataChanged(index(int(firstLost), 0), index(int(lastLost), last));
}

void ComicsTableModel::viewSelectionChanged() {
    if (following_) return;
    fromView_ = true;
    comics_.setSelectionIndexes(rowsOf(selection_.selection()));
    fromView_ = false;
}

IndexSet ComicsTableModel::rowsOf(const QItemSelection& selection) {
    std::vector<std::pair<int, int>> ranges;
    ranges.reserve(size_t(selection.size()));
    for (const QItemSelectionRange& range : selection)
        if (range.isValid()) ranges.emplace_back(range.top(), range.bottom());
    std::sort(ranges.begin(), ranges.end());
    IndexSet rows;
    for (const auto& [top, bottom] : ranges) rows.addRange(top, bottom - top + 1);
    return rows;
}

// ---------------------------------------------------------------------------
// Changed values

void ComicsTableModel::contextChanged(const Notification& notice) {
    const QVariantList updated = notice.userInfo.value(UpdatedObjectsKey).toList();
    if (updated.isEmpty()) return;
    changed_ += updated;
    if (announcePosted_) return;
    announcePosted_ = true;
    QTimer::singleShot(0, this, [this] {
        announcePosted_ = false;
        announceChangedRows();
    });
}

void ComicsTableModel::announceChangedRows() {
    const QVariantList changed = std::exchange(changed_, {});
    std::vector<int> rows;
    for (const QVariant& v : changed) {
        const int row = comics_.rowOfObject(objectFromValue(v));
        if (row >= 0 && row < rows_.size() && objectFromValue(rows_[row]) == objectFromValue(v)) rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int last = columnCount() - 1;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        emit dataChanged(index(rows[i], 0), index(rows[j], last));
        i = j + 1;
    }
}

void ComicsTableModel::displayOrdersChanged() {
    const int status = columnOf(QStringLiteral("status"));
    if (!rows_.isEmpty() && status >= 0) emit dataChanged(index(0, status), index(int(rows_.size()) - 1, status));
}

}  // namespace vlm
