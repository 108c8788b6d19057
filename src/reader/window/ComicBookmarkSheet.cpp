/*
 * Builds a small window-modal dialog around one text field; the caller reads the name back once
 * the dialog has been accepted.
 */
#include "reader/window/ComicBookmarkSheet.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Localized.h"

namespace vlm {

ComicBookmarkSheet::ComicBookmarkSheet(QWidget* window, const QString& name) : QDialog(window) {
    setWindowTitle(L("Bookmark"));
    setWindowModality(Qt::WindowModal);
    field_ = new QLineEdit(name, this);
    // The whole name starts selected, so typing replaces it.
    field_->selectAll();
    auto* form = new QFormLayout;
    form->addRow(L("Bookmark name:"), field_);
    auto* buttons = new QDialogButtonBox(this);
    okay_ = buttons->addButton(QDialogButtonBox::Ok);
    // As the default button, it lets Return in the field accept the dialog.
    okay_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString ComicBookmarkSheet::name() const {
    return field_->text();
}

}  // namespace vlm
