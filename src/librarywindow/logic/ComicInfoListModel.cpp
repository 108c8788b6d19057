#include "librarywindow/logic/ComicInfoListModel.h"

#include "platform/KeyValue.h"

namespace vlm {

ComicInfoListModel::ComicInfoListModel(QVector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

ComicInfoListModel::~ComicInfoListModel() { stopObserving(); }

void ComicInfoListModel::stopObserving() {
    if (std::shared_ptr<KeyValueCoding> owner = owner_.lock()) owner->removeObserver(this);
    owner_.reset();
}

void ComicInfoListModel::setContent(KeyValueCoding* owner, const QString& listKey) {
    stopObserving();
    listKey_ = listKey;
    if (owner && !listKey.isEmpty()) {
        owner_ = owner->weak_from_this();
        owner->addObserver(this, listKey, [this](const KeyValueChange&) { reload(); });
        for (const Column& column : columns_)
            owner->addObserver(this, listKey + QLatin1Char('.') + column.keyPath, [this](const KeyValueChange&) {
                if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, columnCount() - 1));
            });
    }
    reload();
}

void ComicInfoListModel::reload() {
    beginResetModel();
    rows_.clear();
    if (std::shared_ptr<KeyValueCoding> owner = owner_.lock())
        for (const QVariant& value : owner->valueForKey(listKey_).toList())
            if (KeyValueCoding* element = objectFromValue(value)) rows_ << element;
    endResetModel();
}

KeyValueCoding* ComicInfoListModel::elementAt(int row) const {
    return row >= 0 && row < rows_.size() ? rows_.at(row) : nullptr;
}

int ComicInfoListModel::rowOf(const KeyValueCoding* element) const {
    return int(rows_.indexOf(const_cast<KeyValueCoding*>(element)));
}

int ComicInfoListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int ComicInfoListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant ComicInfoListModel::data(const QModelIndex& index, int role) const {
    KeyValueCoding* element = elementAt(index.row());
    if (!element || index.column() < 0 || index.column() >= columns_.size()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const QVariant value = element->valueForKeyPath(columns_[index.column()].keyPath);
        return value.typeId() == QMetaType::QString ? value : QVariant(QString());
    }
    case ObjectRole: return objectValue(element);
    default: return {};
    }
}

bool ComicInfoListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    KeyValueCoding* element = elementAt(index.row());
    if (role != Qt::EditRole || !element || index.column() < 0 || index.column() >= columns_.size()) return false;
    const Column& column = columns_[index.column()];
    if (!column.setText) return false;
    if (data(index, Qt::EditRole).toString() == value.toString()) return true;  // an edit that changes nothing
    column.setText(element, value.toString());
    return true;
}

Qt::ItemFlags ComicInfoListModel::flags(const QModelIndex& index) const {
    if (!elementAt(index.row()) || index.column() < 0 || index.column() >= columns_.size()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (columns_[index.column()].setText) flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant ComicInfoListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns_.size()) return {};
    return columns_[section].title;
}

}  // namespace vlm
