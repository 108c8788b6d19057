// The cell editor of the info editors' tables: a completing text field
// (ZEPHAutoCompletingTextView) whose candidates each column names (the
// persons word list for a credit's person, the role names for its role).
// The edit in progress can be committed from outside, as the editors do
// before OK, a step to another comic or a close.
#pragma once

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

namespace vlm {

class ZEPHAutoCompletingTextView;

class ZEPHAutoCompletingItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ZEPHAutoCompletingItemDelegate(QObject* parent = nullptr);

    // The candidates of a column's cells, asked for when an edit begins.
    void setCompletionSource(int column, std::function<QStringList()> source);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // The open editor, if any; committing hands its text to the model and closes it.
    ZEPHAutoCompletingTextView* currentEditor() const { return current_; }
    void commitCurrentEditor();

private:
    QHash<int, std::function<QStringList()>> sources_;
    mutable QPointer<ZEPHAutoCompletingTextView> current_;
};

}  // namespace vlm
