// The rule collection of a smart list made by an earlier version: simple
// rules joined by one logical operator, found in a list's stored predicate
// data under the archive class names "SmartRuleCollection" and "SmartRule".
//
// A rule that yields no predicate is left out; a collection all of whose
// rules drop out yields no predicate at all (rather than an empty compound,
// which would match the whole library).
#pragma once

#include <QMetaType>
#include <QVector>

#include "library/SmartRule.h"
#include "platform/Predicate.h"

namespace vlm {

class SmartRuleCollection {
public:
    SmartRuleCollection() = default;
    // `predicateType`: 0 not, 1 and, 2 or.
    SmartRuleCollection(quint32 predicateType, QVector<SmartRule> rules)
        : predicateType_(predicateType), smartRules_(std::move(rules)) {}

    quint32 predicateType() const { return predicateType_; }
    void setPredicateType(quint32 type) { predicateType_ = type; }
    const QVector<SmartRule>& smartRules() const { return smartRules_; }
    void setSmartRules(const QVector<SmartRule>& rules) { smartRules_ = rules; }

    // The compound of the rules' predicates in order; null when no rule gives
    // one or the type is not 0, 1 or 2.
    PredicatePtr predicate() const;

    bool operator==(const SmartRuleCollection& other) const {
        return predicateType_ == other.predicateType_ && smartRules_ == other.smartRules_;
    }

private:
    quint32 predicateType_ = 1;
    QVector<SmartRule> smartRules_;
};

}  // namespace vlm

Q_DECLARE_METATYPE(vlm::SmartRuleCollection)
