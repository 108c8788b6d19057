/*
 * Applies the user's edits to a RuleSet, checking attributes, operators and value keys against
 * RuleCatalogue before anything changes and signalling once the change is complete. Edits inside a
 * row go through ruleRow(), which turns away bad indexes and read-only rows. A change of attribute
 * or operator starts from defaultValues() and lays the old values that still fit over it, so the
 * new operator has a value under each of its keys.
 */
#include "librarywindow/logic/RuleEditorModel.h"

#include <QDate>
#include <algorithm>
#include <QDateTime>

#include "librarywindow/logic/RuleCatalogue.h"

namespace vlm {

namespace {
QString s(const char* text) { return QString::fromLatin1(text); }
}  // namespace

RuleEditorModel::RuleEditorModel(QObject* parent) : QObject(parent), rules_(RuleSet::defaultRules()) {}

void RuleEditorModel::load(const PredicatePtr& predicate) {
    rules_ = RuleSet::fromPredicate(predicate);
    // Both signals follow the complete replacement of rules_, so a slot of either one sees the new
    // state. matchAllChanged is sent even when the flag is the same, unlike in setMatchAll().
    emit rowsChanged();
    emit matchAllChanged(rules_.matchAll);
}

void RuleEditorModel::setMatchAll(bool all) {
    if (rules_.matchAll == all) return;
    rules_.matchAll = all;
    emit matchAllChanged(all);
}

QVariantMap RuleEditorModel::defaultValues(const QString& keyPath, const QString& op) {
    const RuleAttribute* attribute = RuleCatalogue::attribute(keyPath);
    const RuleOperator* o = attribute ? attribute->op(op) : nullptr;
    // An unknown attribute or operator gives an empty map; past this point the keys come from
    // valueKeys(), so keys[0] and keys[1] exist for the kinds that use them.
    if (!o) return {};
    const QStringList keys = RuleCatalogue::valueKeys(*attribute, *o);
    const QDateTime today = QDate::currentDate().startOfDay();
    QVariantMap values;
    switch (o->kind) {
    case RuleValueKind::Text:
    case RuleValueKind::Language:
    case RuleValueKind::Country:
    // The text is empty but not null, the same form RuleSet gives to its default rule and to text
    // read from a pattern.
    case RuleValueKind::ArchiveType: values.insert(keys[0], QString(0, QChar())); break;
    case RuleValueKind::Number:
    case RuleValueKind::NumberRange:
        for (const QString& key : keys) values.insert(key, 0);
        break;
    case RuleValueKind::Date:
    case RuleValueKind::DateRange:
        for (const QString& key : keys) values.insert(key, today);
        break;
    case RuleValueKind::DateInTheLast:
        values.insert(keys[0], 2);
        values.insert(keys[1], 1);  // weeks
        break;
    }
    return values;
}

int RuleEditorModel::insertRow(int after) {
    // With three rows, -1 inserts at 0 and 2 inserts at 3; a larger value such as 9 is clamped to
    // 3 and appends.
    const int index = std::clamp(after + 1, 0, rowCount());
    rules_.rows.insert(index, RuleRow{s("title"), s("contains"), defaultValues(s("title"), s("contains")), nullptr});
    emit rowsChanged();
    return index;
}

bool RuleEditorModel::removeRow(int index) {
    if (!canRemoveRow(index)) return false;
    rules_.rows.removeAt(index);
    emit rowsChanged();
    return true;
}

// The pointer leads into rules_.rows, so it must be used before anything inserts, removes or
// reloads rows.
RuleRow* RuleEditorModel::ruleRow(int index) {
    if (index < 0 || index >= rowCount() || rules_.rows[index].isReadOnly()) return nullptr;
    return &rules_.rows[index];
}

bool RuleEditorModel::setAttribute(int index, const QString& keyPath) {
    RuleRow* row = ruleRow(index);
    const RuleAttribute* to = RuleCatalogue::attribute(keyPath);
    if (!row || !to || to->operators.isEmpty()) return false;
    // Choosing the current attribute again succeeds without a signal and leaves the entered values
    // alone.
    if (row->attribute == keyPath) return true;
    const RuleAttribute* from = RuleCatalogue::attribute(row->attribute);
    const RuleOperator* fromOp = from ? from->op(row->op) : nullptr;
    // Taking the first operator as a fallback relies on the check above that the new attribute has
    // operators.
    const RuleOperator* toOp = to->op(row->op) ? to->op(row->op) : &to->operators.front();

    QVariantMap values = defaultValues(keyPath, toOp->name);
    if (fromOp && fromOp->kind == toOp->kind) {
        // Entered the same way: carry the values over, key by key in order.
        const QStringList oldKeys = RuleCatalogue::valueKeys(*from, *fromOp);
        // Keys are paired by position because their names can differ: from a rating range to a
        // plain number range, rating1 goes to number1 and rating2 to number2.
        const QStringList newKeys = RuleCatalogue::valueKeys(*to, *toOp);
        for (int i = 0; i < newKeys.size() && i < oldKeys.size(); ++i)
            if (row->params.contains(oldKeys[i])) values.insert(newKeys[i], row->params.value(oldKeys[i]));
    }
    row->attribute = keyPath;
    row->op = toOp->name;
    row->params = values;
    emit rowChanged(index);
    return true;
}

bool RuleEditorModel::setOperator(int index, const QString& name) {
    RuleRow* row = ruleRow(index);
    const RuleAttribute* attribute = row ? RuleCatalogue::attribute(row->attribute) : nullptr;
    const RuleOperator* to = attribute ? attribute->op(name) : nullptr;
    if (!to) return false;
    if (row->op == name) return true;
    // Values under the same key carry over (a number into a range, a date
    // into a date range, text between text operators).
    QVariantMap values = defaultValues(row->attribute, name);
    // Only keys of the new operator are looked up. Going from a range to a single number keeps
    // number1 and drops number2; going back keeps number1 and starts number2 at 0.
    for (const QString& key : RuleCatalogue::valueKeys(*attribute, *to))
        if (row->params.contains(key)) values.insert(key, row->params.value(key));
    row->op = name;
    row->params = values;
    emit rowChanged(index);
    return true;
}

bool RuleEditorModel::setValue(int index, const QString& key, const QVariant& value) {
    RuleRow* row = ruleRow(index);
    if (!row) return false;
    const RuleAttribute* attribute = RuleCatalogue::attribute(row->attribute);
    const RuleOperator* o = attribute ? attribute->op(row->op) : nullptr;
    if (!o || !RuleCatalogue::valueKeys(*attribute, *o).contains(key)) return false;
    if (value.isValid()) row->params.insert(key, value);
    else row->params.remove(key);
    // This is sent even when the same value is set again, so a slot must not answer it by calling
    // setValue() unconditionally.
    emit valueChanged(index);
    return true;
}

}  // namespace vlm
