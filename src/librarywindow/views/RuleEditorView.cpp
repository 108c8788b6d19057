/*
 * Keeps a column of row widgets in step with a rule model, in both directions. A user's choice in
 * a row or in the match box becomes one call on the model, and the model's signals then bring the
 * widgets up to date. rows_ links the two sides: the place of a widget in it is the index of its
 * row in the model.
 */
#include "librarywindow/views/RuleEditorView.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "librarywindow/logic/RuleEditorModel.h"
#include "librarywindow/views/RuleRowWidget.h"
#include "platform/Localized.h"

namespace vlm {

RuleEditorView::RuleEditorView(RuleEditorModel* model, RuleValueChoices choices, QWidget* parent)
    : QWidget(parent), model_(model), choices_(std::move(choices)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    match_ = new QComboBox;
    match_->setObjectName(QStringLiteral("match"));
    match_->addItem(L("Match all of the following rules"), true);
    match_->addItem(L("Match any of the following rules"), false);
    match_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* top = new QHBoxLayout;
    top->addWidget(match_);
    top->addStretch(1);
    layout->addLayout(top);

    auto* inner = new QWidget;
    rowsLayout_ = new QVBoxLayout(inner);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // The stretch stays last and holds the rows at the top; rebuildRows inserts row i at place i,
    // which is before it.
    rowsLayout_->addStretch(1);
    scroll_ = new QScrollArea;
    scroll_->setWidget(inner);
    scroll_->setWidgetResizable(true);
    scroll_->setMinimumHeight(160);
    layout->addWidget(scroll_, 1);

    // activated comes from the user alone, so the setCurrentIndex below does not write the model's
    // own value back to it.
    connect(match_, &QComboBox::activated, this, [this](int index) {
        if (model_) model_->setMatchAll(match_->itemData(index).toBool());
    });
    connect(model_, &RuleEditorModel::matchAllChanged, this,
            [this](bool all) { match_->setCurrentIndex(match_->findData(all)); });
    connect(model_, &RuleEditorModel::rowsChanged, this, &RuleEditorView::rebuildRows);
    connect(model_, &RuleEditorModel::rowChanged, this, &RuleEditorView::refreshRow);
    match_->setCurrentIndex(match_->findData(model_->matchAll()));
    rebuildRows();
}

void RuleEditorView::rebuildRows() {
    for (RuleRowWidget* row : rows_) {
        rowsLayout_->removeWidget(row);
        row->hide();
        // The rebuild can start from a click in one of these rows, so a row is hidden now and
        // deleted once control is back in the event loop.
        row->deleteLater();
    }
    rows_.clear();
    for (int i = 0; i < model_->rowCount(); ++i) {
        auto* row = new RuleRowWidget(choices_);
        row->setRow(model_->row(i));
        // The slots keep the widget and look its index up when they run; a widget no longer in
        // rows_ gives -1.
        connect(row, &RuleRowWidget::attributeChosen, this,
                [this, row](const QString& keyPath) { model_->setAttribute(indexOf(row), keyPath); });
        connect(row, &RuleRowWidget::operatorChosen, this,
                [this, row](const QString& name) { model_->setOperator(indexOf(row), name); });
        connect(row, &RuleRowWidget::valueEdited, this,
                [this, row](const QString& key, const QVariant& value) { model_->setValue(indexOf(row), key, value); });
        connect(row, &RuleRowWidget::addClicked, this, [this, row] { model_->insertRow(indexOf(row)); });
        connect(row, &RuleRowWidget::removeClicked, this, [this, row] { model_->removeRow(indexOf(row)); });
        rowsLayout_->insertWidget(i, row);
        rows_.push_back(row);
    }
    updateRemovable();
}

void RuleEditorView::refreshRow(int index) {
    if (RuleRowWidget* row = rows_.value(index)) row->setRow(model_->row(index));
}

void RuleEditorView::updateRemovable() {
    for (int i = 0; i < rows_.size(); ++i) rows_[i]->setRemovable(model_->canRemoveRow(i));
}

void RuleEditorView::focusRow(int index) {
    RuleRowWidget* row = rows_.value(index);
    if (!row) return;
    scroll_->ensureWidgetVisible(row);
    // A row without a child named value1, such as a read-only one, is only scrolled to.
    if (auto* field = row->findChild<QWidget*>(QStringLiteral("value1"))) field->setFocus(Qt::OtherFocusReason);
}

}  // namespace vlm
