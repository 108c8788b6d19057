// The rows of the smart-list editor while the user edits them: a RuleSet with
// the edits a row offers, announced to the views.
//
// Invariants: there is always at least one row (the last row cannot be
// removed, so the rules never become an empty set, which would match the
// whole library); a rule row's operator is one of its attribute's; a
// read-only row changes only by being removed. Choosing another attribute
// keeps the operator when the new attribute has one of that name and the
// values when they are entered the same way; otherwise the row starts from
// the operator's default values. Values are kept exactly as loaded until the
// user changes them (a size is never rounded or capped).
#pragma once

#include <QObject>
#include <QVariant>

#include "librarywindow/logic/RuleSet.h"

namespace vlm {

class RuleEditorModel : public QObject {
    Q_OBJECT
public:
    explicit RuleEditorModel(QObject* parent = nullptr);

    // Loads the rows of `predicate` (none: the default rule).
    void load(const PredicatePtr& predicate);
    const RuleSet& rules() const { return rules_; }
    // The predicate of the rows; null with *failedRow when a row is incomplete.
    PredicatePtr predicate(int* failedRow = nullptr) const { return rules_.predicate(failedRow); }

    bool matchAll() const { return rules_.matchAll; }
    void setMatchAll(bool all);

    int rowCount() const { return int(rules_.rows.size()); }
    const RuleRow& row(int index) const { return rules_.rows.at(index); }

    // Inserts a new rule row ("Title contains") after `index` (-1: first); answers its index.
    int insertRow(int after);
    bool canRemoveRow(int index) const { return index >= 0 && index < rowCount() && rowCount() > 1; }
    bool removeRow(int index);

    // Rule rows only; false (and nothing changes) for a read-only row, an
    // unknown attribute or operator.
    bool setAttribute(int index, const QString& keyPath);
    bool setOperator(int index, const QString& name);
    // A value under one of the row's value keys (RuleCatalogue::valueKeys);
    // an invalid QVariant removes it (the row is then incomplete).
    bool setValue(int index, const QString& key, const QVariant& value);

    // The values a new row of this attribute and operator starts with.
    static QVariantMap defaultValues(const QString& keyPath, const QString& op);

signals:
    // Rows were added, removed or replaced as a whole (after load).
    void rowsChanged();
    // A row's attribute or operator changed: its value editors change.
    void rowChanged(int index);
    // Only a value changed.
    void valueChanged(int index);
    void matchAllChanged(bool all);

private:
    RuleRow* ruleRow(int index);

    RuleSet rules_;
};

}  // namespace vlm
