// The rows of an info editor's credits or tags table: the arranged objects
// of an array controller whose content is one to-many key of the edited
// object (a comic's "credits" or "tags", the key itself, so adding and
// removing go to the relationship; the multi-comic template's list of
// detached elements), in the list's order, one column per key path shown.
//
// The model follows its content by observing the owner alone (the key
// itself and the shown key paths through it), never each row, and the
// controller's arranged objects (a member deleted elsewhere leaves them); a
// change of membership resets the rows, an edit of a shown value refreshes
// them. The controller holds the table's selection. Editing a cell hands
// the typed text to the column's setter, which decides what it means (a
// person's name, a role found or made by name).
// Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

namespace vlm {

class ArrayController;
class KeyValueCoding;

class ComicInfoListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The row's element, as an object reference (platform/KeyValue.h).
    static constexpr int ObjectRole = Qt::UserRole + 1;

    struct Column {
        QString title;
        QString keyPath;  // of the element: what the cell shows and edits
        // Takes an edited text; none leaves the column read-only.
        std::function<void(KeyValueCoding* element, const QString& text)> setText;
    };

    explicit ComicInfoListModel(QVector<Column> columns, QObject* parent = nullptr);
    ~ComicInfoListModel() override;

    // Shows the elements of `owner`'s `listKey` (none: no rows).
    void setContent(KeyValueCoding* owner, const QString& listKey);
    KeyValueCoding* elementAt(int row) const;
    int rowOf(const KeyValueCoding* element) const;
    const QList<KeyValueCoding*>& elements() const { return rows_; }
    // The array controller of the list (oCreditsArrayController, oTagsArrayController).
    ArrayController& controller() const { return *controller_; }
    // The selected elements, in row order, and the rows selected.
    QList<KeyValueCoding*> selectedElements() const;
    void setSelectedRows(const QList<int>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void stopObserving();
    // Takes the owner's list again (into the controller), then the rows.
    void contentChanged();
    void reload();

    QVector<Column> columns_;
    ArrayController* controller_;
    bool reloading_ = false;
    std::weak_ptr<KeyValueCoding> owner_;
    QString listKey_;
    QList<KeyValueCoding*> rows_;
};

}  // namespace vlm
