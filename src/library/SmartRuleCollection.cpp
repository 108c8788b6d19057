/*
 * Translates each rule in turn and joins the results; the type is checked first because it is cast
 * straight to the compound type.
 */
#include "library/SmartRuleCollection.h"

namespace vlm {

PredicatePtr SmartRuleCollection::predicate() const {
    if (predicateType_ > 2) return nullptr;
    QVector<PredicatePtr> subpredicates;
    for (const SmartRule& rule : smartRules_)
        if (PredicatePtr p = rule.predicate()) subpredicates.push_back(std::move(p));
    if (subpredicates.isEmpty()) return nullptr;
    return Predicate::compound(Predicate::CompoundType(predicateType_), std::move(subpredicates));
}

}  // namespace vlm
