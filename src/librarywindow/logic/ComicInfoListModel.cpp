/*
 * Presents an owner's list as table rows and keeps them in step with it. setContent() observes the
 * owner and fills the array controller; a change of membership reaches contentChanged(), which
 * refreshes the controller and calls reload(), where the rows are rebuilt and the view is reset if
 * they differ. An edited value skips that path and emits dataChanged. reloading_ is set while the
 * model fills or reads the controller, so that the controller's own signal does not start a nested
 * reload.
 */
#include "librarywindow/logic/ComicInfoListModel.h"

#include "platform/ArrayController.h"
#include "platform/IndexSet.h"
#include "platform/KeyValue.h"
#include "platform/ManagedObject.h"

namespace vlm {

ComicInfoListModel::ComicInfoListModel(QVector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), controller_(new ArrayController(this)) {
    // What the controller learns by itself (a member deleted elsewhere).
    connect(controller_, &ArrayController::arrangedObjectsChanged, this, [this] {
        if (!reloading_) reload();
    });
}

// The observers capture this, so they must be off the owner before the model goes.
ComicInfoListModel::~ComicInfoListModel() { stopObserving(); }

void ComicInfoListModel::stopObserving() {
    if (std::shared_ptr<KeyValueCoding> owner = owner_.lock()) owner->removeObserver(this);
    owner_.reset();
}

void ComicInfoListModel::setContent(KeyValueCoding* owner, const QString& listKey) {
    stopObserving();
    listKey_ = listKey;
    // Decides the controller's source: a managed record is followed through its relationship,
    // while another owner's list is handed over as a value and has to be fetched again on a
    // change.
    auto* record = dynamic_cast<ManagedObject*>(owner);
    if (owner && !listKey.isEmpty()) {
        owner_ = owner->weak_from_this();
        owner->addObserver(this, listKey, [this](const KeyValueChange&) { contentChanged(); });
        for (const Column& column : columns_)
            owner->addObserver(this, listKey + QLatin1Char('.') + column.keyPath, [this](const KeyValueChange&) {
                // The handler does not work out which row changed, so it refreshes the whole
                // table; with no rows there would be no valid index to name.
                if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, columnCount() - 1));
            });
    }
    reloading_ = true;
    if (record && !listKey.isEmpty()) {
        controller_->setContentObject(record, listKey);
    } else {
        controller_->setManagedObjectContext(nullptr);  // no record: no context to follow
        controller_->setContent(owner && !listKey.isEmpty() ? owner->valueForKey(listKey).toList() : QVariantList());
    }
    reloading_ = false;
    reload();
}

void ComicInfoListModel::contentChanged() {
    reloading_ = true;
    if (controller_->contentSource() == ArrayController::ContentSource::ToManyKey)
        controller_->rearrangeObjects();  // reads the relationship again
    else if (std::shared_ptr<KeyValueCoding> owner = owner_.lock())
        controller_->setContent(owner->valueForKey(listKey_).toList());
    reloading_ = false;
    reload();
}

void ComicInfoListModel::reload() {
    reloading_ = true;
    QList<KeyValueCoding*> rows;
    // Once the owner is gone the rows are empty, whatever the controller still holds.
    if (!owner_.expired())
        for (const QVariant& value : controller_->arrangedObjects())
            if (KeyValueCoding* element = objectFromValue(value)) rows << element;
    reloading_ = false;
    // Compares pointers in order: the same elements in the same order leave the view and its
    // selection alone, while a mere reordering resets them.
    if (rows == rows_) return;
    beginResetModel();
    rows_ = rows;
    endResetModel();
    // A reset table shows nothing selected; neither does the controller.
    controller_->setSelectionIndexes(IndexSet());
}

QList<KeyValueCoding*> ComicInfoListModel::selectedElements() const {
    QList<KeyValueCoding*> elements;
    for (const QVariant& value : controller_->selectedObjects())
        if (KeyValueCoding* element = objectFromValue(value)) elements << element;
    return elements;
}

void ComicInfoListModel::setSelectedRows(const QList<int>& rows) {
    // Rows serve directly as controller indexes, which holds as long as reload() skipped no
    // arranged value.
    IndexSet selection;
    for (int row : rows) selection.add(row);
    controller_->setSelectionIndexes(selection);
}

KeyValueCoding* ComicInfoListModel::elementAt(int row) const {
    // An invalid QModelIndex has row -1, so data(), setData() and flags() get null here and turn
    // it away without a check of their own.
    return row >= 0 && row < rows_.size() ? rows_.at(row) : nullptr;
}

int ComicInfoListModel::rowOf(const KeyValueCoding* element) const {
    return int(rows_.indexOf(const_cast<KeyValueCoding*>(element)));
}

// Table rows have no children, so a valid parent must give 0.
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
        // A value that is not a string, a number for instance, shows as empty text.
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
    // No dataChanged is emitted here: the observation of this column's key path through the owner
    // brings the refresh once the setter has changed the value.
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
