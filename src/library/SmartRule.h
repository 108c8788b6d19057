// One rule of an older smart list's rule collection (attribute, operator and
// the values the user entered) and its translation into a predicate over
// comics, driven by the rule catalogue (SmartGroupRules).
//
// Every value of a rule enters the predicate as a bound argument, never as
// format text; only the "ANY" prefix and the operator come from the catalogue
// and the key path goes in through %K. Text compared with a LIKE operator has
// its own "*", "?" and "\" escaped, so a user's wildcard character is matched
// literally. Day and month bounds are calendar dates of the user's time zone;
// the month of a publication date, which is stored at 00:00 UTC, is bounded
// in UTC. Ranges the translation computes end before the start of the next
// day or month rather than one second earlier, so no instant falls between.
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "platform/Predicate.h"

namespace vlm {

class SmartRule {
public:
    SmartRule() = default;
    SmartRule(QString attributeName, QString operatorName, QVariantMap params);

    // A null attribute or operator name counts as missing.
    const QString& attributeName() const { return attributeName_; }
    void setAttributeName(const QString& name) { attributeName_ = name; }
    const QString& operatorName() const { return operatorName_; }
    void setOperatorName(const QString& name) { operatorName_ = name; }
    // "string1"; "rating1"/"rating2"; "number1"/"number2" (megabytes for
    // "archiveSize"); "date1"/"date2", "last1" (a count) and "last2" (0 days,
    // 1 weeks, 2 months).
    const QVariantMap& params() const { return params_; }
    void setParams(const QVariantMap& params) { params_ = params; }

    // The translated predicate, or null for a rule whose attribute or
    // operator is not in the catalogue or that lacks its values.
    PredicatePtr predicate() const;

    // "0x%lx : attributeName=%@, operatorName=%@, params=%@", for logs.
    QString description() const;

    bool operator==(const SmartRule& other) const {
        return attributeName_ == other.attributeName_ && operatorName_ == other.operatorName_ &&
               params_ == other.params_;
    }

    // "Now" for the relative date rules; tests fix it. An empty function
    // restores the system clock.
    static void setClock(std::function<QDateTime()> clock);
    static QDateTime now();

    // Registers "SmartRule" and "SmartRuleCollection" with the keyed archive.
    // Runs at start-up by itself; repeating it does nothing.
    static void registerArchiveClasses();

private:
    QString attributeName_;
    QString operatorName_;
    QVariantMap params_;
};

}  // namespace vlm

Q_DECLARE_METATYPE(vlm::SmartRule)
