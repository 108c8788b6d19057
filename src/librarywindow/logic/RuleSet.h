// The smart-list editor's rules without widgets: a predicate read into rows
// of the rule catalogue, and the predicate made from rows.
//
// A rule row is a SmartRule (attribute, operator, values) and its predicate
// is the rule translation's, with one exception: a size row converts
// megabytes to bytes as floor(MB x 2^20) in double precision, so 1.5 MB is
// 1,572,864 bytes and every stored byte count reads back exactly.
//
// Reading: a predicate (or a part of one) becomes a rule row only when the
// row's own predicate prints exactly like it, so a row never stands for
// something it would not save. A few equivalent forms are first written the
// way the translation writes them: CONTAINS[c] as LIKE[c] "*text*", an
// equality with the empty string as LIKE[c] "", a rating BETWEEN in order as
// its two bounds, and a to-many key path compared without ANY gets ANY (it
// could match nothing otherwise). Any part no row can show becomes a
// read-only row that keeps that part and is saved unchanged.
//
// The top of the rules is "all of" or "any of" the rows. Nothing stored (or
// the always-false predicate a list gets when it has no rules) reads as the
// default rule, "Title is empty"; any other predicate reads into at least
// one row.
#pragma once

#include <QString>
#include <QVariantMap>
#include <QVector>
#include <optional>

#include "library/SmartRule.h"
#include "platform/Predicate.h"

namespace vlm {

struct RuleRow {
    QString attribute;  // catalogue key path
    QString op;         // operator name in the attribute's set
    QVariantMap params;  // SmartRule params; "number1"/"number2" of a size are megabytes
    PredicatePtr kept;   // set for a read-only row

    bool isReadOnly() const { return kept != nullptr; }
    SmartRule rule() const { return SmartRule(attribute, op, params); }

    // The row's predicate; null when a value is missing or not usable.
    PredicatePtr predicate() const;
    // A rule row that shows exactly `p`, if there is one.
    static std::optional<RuleRow> fromPredicate(const PredicatePtr& p);
    static RuleRow readOnly(PredicatePtr p) { return RuleRow{{}, {}, {}, std::move(p)}; }
};

struct RuleSet {
    bool matchAll = true;
    QVector<RuleRow> rows;

    // The rows of `p` (see above).
    static RuleSet fromPredicate(const PredicatePtr& p);
    // All of: Title is "".
    static RuleSet defaultRules();

    // The compound of the rows' predicates; null (and *failedRow set to the
    // first row without a predicate) when a row has none or there are no rows.
    PredicatePtr predicate(int* failedRow = nullptr) const;
};

// Megabytes to bytes as a size row stores them; none when the result is not
// a finite 64-bit number.
std::optional<qint64> megabytesToStoredBytes(double megabytes);

}  // namespace vlm
