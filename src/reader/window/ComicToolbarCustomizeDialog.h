// The reading window's toolbar customisation sheet: the toolbar's items in
// order on the left, the allowed items on the right; items are added,
// removed, moved, or the default set restored. The caller reads
// itemIdentifiers() once the dialog is accepted; nothing is saved here.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace vlm {

class ComicToolbarCustomizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit ComicToolbarCustomizeDialog(const QStringList& itemIdentifiers, QWidget* parent = nullptr);

    QStringList itemIdentifiers() const;

    // Adds an allowed item after the current row (at the end when none); an
    // item that may appear once and is already there is not added again.
    bool addItem(const QString& identifier);
    void removeItemAt(int row);
    void moveItem(int from, int to);
    void restoreDefaultSet();

    QListWidget* currentItemsList() const { return current_; }
    QListWidget* allowedItemsList() const { return allowed_; }

private:
    void setItems(const QStringList& identifiers);
    void insertRow(int row, const QString& identifier);

    QListWidget* current_ = nullptr;
    QListWidget* allowed_ = nullptr;
};

}  // namespace vlm
