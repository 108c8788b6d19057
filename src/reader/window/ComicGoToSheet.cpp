/*
 * Builds a window-modal form with one number field, and leaves moving to the page to the caller,
 * who reads the number once the dialog is accepted.
 */
#include "reader/window/ComicGoToSheet.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/Localized.h"

namespace vlm {

ComicGoToSheet::ComicGoToSheet(QWidget* window, int current, int count) : QDialog(window) {
    setWindowTitle(L("Go to Page"));
    setWindowModality(Qt::WindowModal);
    field_ = new QSpinBox(this);
    // Set before the value, because a spin box starts with 0 to 99 and would cut page 150 to 99; a
    // count of 0 still gives 1 to 1.
    field_->setRange(1, std::max(1, count));
    field_->setValue(current);
    field_->selectAll();
    auto* form = new QFormLayout;
    form->addRow(L("Page:"), field_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    okay_ = buttons->addButton(QDialogButtonBox::Ok);
    okay_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int ComicGoToSheet::pageNumber() const {
    return field_->value();
}

}  // namespace vlm
