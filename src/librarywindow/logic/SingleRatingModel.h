// The one-row, one-column model of a RatingTableView: the "rating" of one
// object (a comic the info editor shows), or no row without an object.
//
// The cell's value is the object's rating as an integer; setting it stores
// the value clamped to 0..5 through key-value access, and only when it
// differs. The model observes the object's "rating", so a change made
// elsewhere (undo, another window) is shown. The caller keeps the object
// alive while it is the content and sets another (or none) before it goes.
#pragma once

#include <QAbstractTableModel>

namespace vlm {

class KeyValueCoding;

class SingleRatingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static inline const QString kRatingKey = QStringLiteral("rating");

    explicit SingleRatingModel(QObject* parent = nullptr);
    ~SingleRatingModel() override;

    KeyValueCoding* content() const { return content_; }
    void setContent(KeyValueCoding* object);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    KeyValueCoding* content_ = nullptr;
};

}  // namespace vlm
