// The smart-list editor: a modal dialog in which the user names a smart list
// and builds its rules. The caller gives it a name and a predicate, runs it
// and, after OK, takes both back; the editor reads and writes no records.
//
// The rules come from RuleSet: none, or the always-false predicate a list
// gets when it has no rules, loads as the default rule ("Title is" empty,
// inside "match all"); parts no row can show stay as read-only rows. OK
// keeps the window open while a row is incomplete (its field gets the
// focus); Cancel leaves the predicate as it was. Emptying the name field
// and leaving it brings back the name it had when editing began.
#pragma once

#include <QDialog>

#include "librarywindow/logic/RuleCatalogue.h"
#include "platform/Predicate.h"

class QLineEdit;

namespace vlm {

class RuleEditorModel;
class RuleEditorView;

class SmartGroupEditor : public QDialog {
    Q_OBJECT
public:
    explicit SmartGroupEditor(RuleValueChoices choices = {}, QWidget* parent = nullptr);
    ~SmartGroupEditor() override;

    QString name() const;
    void setName(const QString& name);
    PredicatePtr predicate() const { return predicate_; }
    void setPredicate(const PredicatePtr& predicate) { predicate_ = predicate; }

    // Loads the predicate into the rows, runs the dialog modally and answers
    // 1 after OK, 0 after Cancel.
    int showEditorWindow();
    // Loads the predicate (none: the default rule) into the rows.
    void initEditorWindow();
    // OK: when every row is complete, the rows' predicate becomes the
    // predicate and the dialog ends with 1.
    void doCloseOkay();
    void doCloseCancel();
    // False, with the incomplete row's field focused, when a row has no predicate.
    bool commitEditing();

    RuleEditorModel* rules() const { return model_; }
    RuleEditorView* rulesView() const { return view_; }
    QLineEdit* nameField() const { return nameField_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PredicatePtr predicate_;
    RuleEditorModel* model_ = nullptr;
    RuleEditorView* view_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QString nameBeforeEditing_;
};

}  // namespace vlm
