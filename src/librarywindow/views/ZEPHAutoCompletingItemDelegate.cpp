/*
 * Gives each edited cell a completing text field and carries the text between it and the model.
 * The column's source is called once as the field is made, and current_ remembers that field so
 * that commitCurrentEditor can end the edit from outside the view.
 */
#include "librarywindow/views/ZEPHAutoCompletingItemDelegate.h"

#include "librarywindow/views/ZEPHAutoCompletingTextView.h"

namespace vlm {

ZEPHAutoCompletingItemDelegate::ZEPHAutoCompletingItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ZEPHAutoCompletingItemDelegate::setCompletionSource(int column, std::function<QStringList()> source) {
    sources_.insert(column, std::move(source));
}

QWidget* ZEPHAutoCompletingItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                      const QModelIndex& index) const {
    auto* editor = new ZEPHAutoCompletingTextView(parent);
    editor->setFrame(false);
    // A column without a source yields an empty function, and its field gets no candidates.
    if (const auto source = sources_.value(index.column())) {
        const QStringList texts = source();
        editor->setCompletionArray(QVariantList(texts.cbegin(), texts.cend()));
    }
    current_ = editor;
    return editor;
}

// setText clears the modified flag, so an untouched field goes on following the model until the
// user types.
void ZEPHAutoCompletingItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* field = qobject_cast<ZEPHAutoCompletingTextView*>(editor)) {
        // An edit already under way keeps its text when the row refreshes.
        if (!field->isModified()) field->setText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void ZEPHAutoCompletingItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                                  const QModelIndex& index) const {
    if (auto* field = qobject_cast<ZEPHAutoCompletingTextView*>(editor)) {
        model->setData(index, field->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void ZEPHAutoCompletingItemDelegate::commitCurrentEditor() {
    if (!current_) return;
    ZEPHAutoCompletingTextView* editor = current_;
    // Cleared before the signals, so a call made again while the commit runs finds nothing to
    // commit twice. The commit goes before the close, which gives up the editor and its text.
    current_ = nullptr;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace vlm
