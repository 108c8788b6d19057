// The rule area of the smart-list editor: "match all" or "match any" above
// one RuleRowWidget per row of a RuleEditorModel, in a scroll area.
//
// The view turns what the user does in a row into edits of the model and
// follows the model's signals: a change of rows rebuilds the rows, a change
// of a row's attribute or operator rebuilds that row, a value change
// rebuilds nothing (the field being typed in keeps its focus). The remove
// button of the only row is disabled.
#pragma once

#include <QPointer>
#include <QVector>
#include <QWidget>

#include "librarywindow/logic/RuleCatalogue.h"

class QComboBox;
class QScrollArea;
class QVBoxLayout;

namespace vlm {

class RuleEditorModel;
class RuleRowWidget;

class RuleEditorView : public QWidget {
    Q_OBJECT
public:
    explicit RuleEditorView(RuleEditorModel* model, RuleValueChoices choices = {}, QWidget* parent = nullptr);

    RuleEditorModel* model() const { return model_; }
    int rowCount() const { return int(rows_.size()); }
    RuleRowWidget* rowWidget(int index) const { return rows_.value(index); }
    QComboBox* matchBox() const { return match_; }
    // Scrolls to the row and gives its first value field the focus.
    void focusRow(int index);

private:
    void rebuildRows();
    void refreshRow(int index);
    void updateRemovable();
    int indexOf(const RuleRowWidget* row) const { return int(rows_.indexOf(const_cast<RuleRowWidget*>(row))); }

    QPointer<RuleEditorModel> model_;
    RuleValueChoices choices_;
    QComboBox* match_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVector<RuleRowWidget*> rows_;
};

}  // namespace vlm
