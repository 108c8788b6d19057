/*
 * Edits a working copy of the toolbar's item list and gives it back as identifiers. The rows of
 * the left list are the working state: each carries its identifier as item data, and the buttons,
 * a double-click or dragging change the rows. itemIdentifiers() reads them back in order. Both the
 * starting list and the result pass through ComicDocumentToolbar's sanitising, so the same rules
 * hold on the way in and on the way out.
 */
#include "reader/window/ComicToolbarCustomizeDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Localized.h"
#include "reader/window/ComicDocumentToolbar.h"

namespace vlm {

namespace {

constexpr int kIdentifierRole = Qt::UserRole;

// An identifier without item info still gets a row, showing the raw identifier and no icon. The
// other methods read the identifier from the item data, as the visible label is translated.
QListWidgetItem* makeItem(const QString& identifier) {
    const ComicDocumentToolbar::ItemInfo* info = ComicDocumentToolbar::itemInfo(identifier);
    auto* item = new QListWidgetItem(info ? L(info->label) : identifier);
    if (info) item->setIcon(ComicDocumentToolbar::toolbarImage(info->image));
    item->setData(kIdentifierRole, identifier);
    return item;
}

}  // namespace

ComicToolbarCustomizeDialog::ComicToolbarCustomizeDialog(const QStringList& itemIdentifiers, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(L("Customize Toolbar"));
    current_ = new QListWidget(this);
    // InternalMove with a move as the default drop lets rows be reordered by dragging without
    // leaving a copy behind.
    current_->setDragDropMode(QAbstractItemView::InternalMove);
    current_->setDefaultDropAction(Qt::MoveAction);
    allowed_ = new QListWidget(this);
    for (const QString& id : ComicDocumentToolbar::allowedItemIdentifiers()) allowed_->addItem(makeItem(id));

    auto* add = new QPushButton(L("Add"), this);
    auto* remove = new QPushButton(L("Remove"), this);
    auto* up = new QPushButton(L("Move Up"), this);
    auto* down = new QPushButton(L("Move Down"), this);
    auto* defaults = new QPushButton(L("Default Set"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(L("Toolbar items:"), this), 0, 0);
    grid->addWidget(new QLabel(L("Available items:"), this), 0, 2);
    grid->addWidget(current_, 1, 0);
    auto* middle = new QVBoxLayout;
    for (QPushButton* b : {add, remove, up, down, defaults}) middle->addWidget(b);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(allowed_, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    connect(add, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* item = allowed_->currentItem()) addItem(item->data(kIdentifierRole).toString());
    });
    connect(allowed_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { addItem(item->data(kIdentifierRole).toString()); });
    connect(remove, &QPushButton::clicked, this, [this] { removeItemAt(current_->currentRow()); });
    connect(up, &QPushButton::clicked, this, [this] {
        const int row = current_->currentRow();
        moveItem(row, row - 1);
    });
    connect(down, &QPushButton::clicked, this, [this] {
        const int row = current_->currentRow();
        moveItem(row, row + 1);
    });
    connect(defaults, &QPushButton::clicked, this, &ComicToolbarCustomizeDialog::restoreDefaultSet);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setItems(ComicDocumentToolbar::sanitizedItemIdentifiers(itemIdentifiers));
}

QStringList ComicToolbarCustomizeDialog::itemIdentifiers() const {
    QStringList out;
    for (int i = 0; i < current_->count(); ++i) out.append(current_->item(i)->data(kIdentifierRole).toString());
    return ComicDocumentToolbar::sanitizedItemIdentifiers(out);
}

bool ComicToolbarCustomizeDialog::addItem(const QString& identifier) {
    const ComicDocumentToolbar::ItemInfo* info = ComicDocumentToolbar::itemInfo(identifier);
    if (!info || !ComicDocumentToolbar::allowedItemIdentifiers().contains(identifier)) return false;
    if (!info->repeatable && itemIdentifiers().contains(identifier)) return false;
    // With row 1 of 4 current, the new item goes to row 2; with no current row (-1) it goes to row
    // 4, the end. The new row then becomes current, so repeated adds follow one another in order.
    const int row = current_->currentRow() >= 0 ? current_->currentRow() + 1 : current_->count();
    insertRow(row, identifier);
    current_->setCurrentRow(row);
    return true;
}

void ComicToolbarCustomizeDialog::removeItemAt(int row) {
    if (row < 0 || row >= current_->count()) return;
    // takeItem() hands ownership to the caller, so the item must be deleted here.
    delete current_->takeItem(row);
}

// The target is the row the item ends up in, because takeItem() closes the gap first: moving row 1
// to 2 in A B C gives A C, then A C B. Move Up on row 0 asks for -1 and is refused, as is a move
// with no current row.
void ComicToolbarCustomizeDialog::moveItem(int from, int to) {
    if (from < 0 || from >= current_->count() || to < 0 || to >= current_->count() || from == to) return;
    QListWidgetItem* item = current_->takeItem(from);
    current_->insertItem(to, item);
    current_->setCurrentRow(to);
}

void ComicToolbarCustomizeDialog::restoreDefaultSet() { setItems(ComicDocumentToolbar::defaultItemIdentifiers()); }

void ComicToolbarCustomizeDialog::setItems(const QStringList& identifiers) {
    current_->clear();
    for (const QString& id : identifiers) insertRow(current_->count(), id);
}

void ComicToolbarCustomizeDialog::insertRow(int row, const QString& identifier) {
    current_->insertItem(row, makeItem(identifier));
}

}  // namespace vlm
