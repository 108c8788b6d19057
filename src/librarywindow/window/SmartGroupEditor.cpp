/*
 * Joins a name field and the rule rows of a RuleEditorModel into one modal dialog. predicate_ is
 * the value handed in and out, while the model holds the rows being edited: initEditorWindow()
 * copies the first into the second, and doCloseOkay() copies back once commitEditing() finds every
 * row complete.
 */
#include "librarywindow/window/SmartGroupEditor.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "librarywindow/logic/RuleEditorModel.h"
#include "librarywindow/views/RuleEditorView.h"
#include "platform/Localized.h"

namespace vlm {

SmartGroupEditor::SmartGroupEditor(RuleValueChoices choices, QWidget* parent) : QDialog(parent) {
    setWindowTitle(L("Smart List"));
    setModal(true);
    model_ = new RuleEditorModel(this);

    nameField_ = new QLineEdit;
    nameField_->setObjectName(QStringLiteral("name"));
    nameField_->installEventFilter(this);
    connect(nameField_, &QLineEdit::editingFinished, this, [this] {
        // Qt sends this signal on Return or when the field loses the focus. With "Manga" noted at
        // focus-in, an emptied field shows "Manga" again; if nothing was noted, it stays empty.
        if (nameField_->text().isEmpty() && !nameBeforeEditing_.isEmpty()) nameField_->setText(nameBeforeEditing_);
    });

    view_ = new RuleEditorView(model_, std::move(choices));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &SmartGroupEditor::doCloseOkay);
    connect(buttons, &QDialogButtonBox::rejected, this, &SmartGroupEditor::doCloseCancel);

    auto* form = new QFormLayout;
    form->addRow(L("Smart list name:"), nameField_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(view_, 1);
    layout->addWidget(buttons);
    resize(760, 360);
}

SmartGroupEditor::~SmartGroupEditor() = default;

QString SmartGroupEditor::name() const { return nameField_->text(); }

void SmartGroupEditor::setName(const QString& name) { nameField_->setText(name.isNull() ? QStringLiteral("") : name); }

bool SmartGroupEditor::eventFilter(QObject* watched, QEvent* event) {
    // Only notes the text; the event still goes on to the field through the base class.
    if (watched == nameField_ && event->type() == QEvent::FocusIn) nameBeforeEditing_ = nameField_->text();
    return QDialog::eventFilter(watched, event);
}

void SmartGroupEditor::initEditorWindow() { model_->load(predicate_); }

int SmartGroupEditor::showEditorWindow() {
    initEditorWindow();
    const int code = exec();
    close();
    return code == QDialog::Accepted ? 1 : 0;
}

bool SmartGroupEditor::commitEditing() {
    int failed = -1;
    // The model answers no predicate for incomplete rows and puts the row to blame in `failed`,
    // which focusRow() then uses.
    if (model_->predicate(&failed)) return true;
    view_->focusRow(failed);
    return false;
}

void SmartGroupEditor::doCloseOkay() {
    // Returning without accept() keeps exec() running, and predicate_ still holds its earlier
    // value.
    if (!commitEditing()) return;
    predicate_ = model_->predicate();
    accept();
}

void SmartGroupEditor::doCloseCancel() { reject(); }

}  // namespace vlm
